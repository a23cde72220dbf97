/*
 * Compares values for the expression operators. Equal and ExactlyEqual differ only in their string
 * rule and error code, and share SameSimpleKind and SimpleEqual for the other kinds. Every numeric
 * comparison goes through CompareNumbers, and operands that fit no rule go to RaiseArgumentError,
 * whose result the operator returns.
 */
#include "value/compare.h"

#include <cmath>

#include "value/string_ops.h"

namespace tambrix::value {
namespace {

// 2^63 exactly: the first double above every 64-bit integer.
constexpr double kTwoTo63 = 9223372036854775808.0;

// An integer against a double without rounding the integer to a double first.
std::partial_ordering CompareIntegerWithReal(std::int64_t integer, double real) {
  // NaN is settled first, as it would pass both range checks and reach the integer cast, which is
  // undefined for it.
  if (std::isnan(real)) return std::partial_ordering::unordered;
  if (real >= kTwoTo63) return std::partial_ordering::less;
  if (real < -kTwoTo63) return std::partial_ordering::greater;
  const double whole = std::trunc(real);
  const auto real_whole = static_cast<std::int64_t>(whole);  // in range after the two checks
  // Two integers are compared here, so 9007199254740993 is greater than 9007199254740992.0,
  // although rounding it to a double would make them equal.
  if (integer != real_whole) return integer <=> real_whole;
  const double fraction = real - whole;
  // trunc rounds toward zero, so the fraction has the sign of real: 3 is less than 3.5, and -3 is
  // greater than -3.5.
  if (fraction > 0.0) return std::partial_ordering::less;
  if (fraction < 0.0) return std::partial_ordering::greater;
  return std::partial_ordering::equivalent;
}

// Both operands of kinds that `=` and `==` settle by identity, or by the number rule.
bool SameSimpleKind(const Value& a, const Value& b) {
  return (a.IsNumber() && b.IsNumber()) || (a.IsLogical() && b.IsLogical()) || (a.IsNil() && b.IsNil());
}

// Tests only the kind of a, so SameSimpleKind must have accepted the pair first. NaN is unordered
// and so equals no number, itself included.
bool SimpleEqual(const Value& a, const Value& b) {
  if (a.IsNumber()) return CompareNumbers(a.Num(), b.Num()) == 0;
  if (a.IsLogical()) return a.Logical() == b.Logical();
  return true;  // two nils
}

}  // namespace

bool PrefixEqual(std::string_view left, std::string_view right) {
  if (right.empty()) return true;
  if (left.empty()) return false;
  if (left.size() < right.size()) return false;
  return left.substr(0, right.size()) == right;
}

std::partial_ordering CompareNumbers(const Number& a, const Number& b) {
  if (a.is_integer && b.is_integer) return a.integer <=> b.integer;
  if (a.is_integer) return CompareIntegerWithReal(a.integer, b.real);
  // Comparing 0 with the ordering reverses it: for 2.5 against 2 the call gives less and the
  // result is greater. Unordered stays unordered.
  if (b.is_integer) return 0 <=> CompareIntegerWithReal(b.integer, a.real);
  return a.real <=> b.real;  // -0.0 and 0.0 are equivalent
}

Value Equal(Faults& faults, const Value& a, const Value& b) {
  if (a.IsString() && b.IsString()) return Value(PrefixEqual(a.Str(), b.Str()));
  if (SameSimpleKind(a, b)) return Value(SimpleEqual(a, b));
  return RaiseArgumentError(faults, kCodeEqual, "=", {a, b});
}

Value ExactlyEqual(Faults& faults, const Value& a, const Value& b) {
  if (a.IsString() && b.IsString()) return Value(a.Str() == b.Str());
  if (SameSimpleKind(a, b)) return Value(SimpleEqual(a, b));
  return RaiseArgumentError(faults, kCodeExactlyEqual, "==", {a, b});
}

Value Greater(Faults& faults, const Value& a, const Value& b) {
  if (a.IsNumber() && b.IsNumber()) return Value(CompareNumbers(a.Num(), b.Num()) > 0);
  return RaiseArgumentError(faults, kCodeGreater, ">", {a, b});
}

Value Less(Faults& faults, const Value& a, const Value& b) {
  if (a.IsNumber() && b.IsNumber()) return Value(CompareNumbers(a.Num(), b.Num()) < 0);
  return RaiseArgumentError(faults, kCodeLess, "<", {a, b});
}

Value And(Faults& faults, const Value& a, const std::function<Value()>& b) {
  if (!a.IsLogical()) return RaiseArgumentError(faults, kCodeAnd, ".AND.", {a});
  // Returns before b is called, so a right operand of the wrong kind raises nothing here.
  if (!a.Logical()) return Value(false);
  Value right = b();
  if (!right.IsLogical()) return RaiseArgumentError(faults, kCodeAnd, ".AND.", {a, right});
  return right;
}

}  // namespace tambrix::value
