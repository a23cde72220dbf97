#pragma once
// Comparison operators of expressions: `=`, `==`, `>`, `<` and `.AND.`. The rules are fixed for the run:
// numbers compare by value alone (an integer and a double are equal when their values are, with no
// tolerance; negative zero equals zero; width and decimals never take part), strings by their bytes taken
// as unsigned, with no collation and no trailing-space rule.
//
// Operands of the wrong kinds raise the argument failure of the operator ("BASE", generic code 1, the
// operator's specific code, its symbol as the operation, only CANSUBSTITUTE set) and the result is the
// handler's substituted value (nil when it gave none). Operators add no call level.

#include <compare>
#include <functional>
#include <string_view>

#include "value/faults.h"
#include "value/value.h"

namespace tambrix::value {

// Specific codes of the argument failures.
inline constexpr int kCodeExactlyEqual = 1070;
inline constexpr int kCodeEqual = 1071;
inline constexpr int kCodeLess = 1073;
inline constexpr int kCodeGreater = 1075;
inline constexpr int kCodeAnd = 1078;

// The prefix rule of string `=`: true exactly when `right` is a byte-for-byte prefix of `left` (so any
// string `=` the empty string is true, and the empty string `=` a non-empty one is false).
bool PrefixEqual(std::string_view left, std::string_view right);

// Numbers by value, exactly, also between an integer and a double; unordered when a NaN takes part.
std::partial_ordering CompareNumbers(const Number& a, const Number& b);

// a `=` b: two numbers by value, two strings by the prefix rule, two logicals or two nils by identity.
// Operands of different kinds (or lists and stored expressions) raise 1071 for "=".
Value Equal(Faults& faults, const Value& a, const Value& b);

// a `==` b: two strings equal in length and bytes; numbers, logicals and nils as `=`. Otherwise 1070 "==".
Value ExactlyEqual(Faults& faults, const Value& a, const Value& b);

// a `>` b and a `<` b: two numbers by value; anything else raises 1075 for ">" or 1073 for "<".
Value Greater(Faults& faults, const Value& a, const Value& b);
Value Less(Faults& faults, const Value& a, const Value& b);

// a `.AND.` b: `b` is evaluated only when `a` is true, and the result is then its value; false otherwise.
// A left operand, or an evaluated right operand, that is not logical raises 1078 for ".AND.".
Value And(Faults& faults, const Value& a, const std::function<Value()>& b);

}  // namespace tambrix::value
