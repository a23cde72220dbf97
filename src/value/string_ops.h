#pragma once
// The string and number operations of expressions: STR, LOG, TRIM, LTRIM, SPACE, LEN, STRTRAN and the `+`
// operator. Strings are byte strings with an explicit length; no byte, NUL included, ends one early.
//
// Each operation takes its arguments as Values. An argument of the wrong kind raises the argument failure
// of that operation ("BASE", generic code 1, the operation's specific code and name, only CANSUBSTITUTE
// set, so the only choice offered is Quit) and returns whatever value the handler substituted (nil when
// it gave none). The built-in functions run as a call level of their own name at line 0, so a failure
// inside them is traced from there; the `+` operator adds no level.

#include <string>
#include <string_view>

#include "value/faults.h"
#include "value/value.h"

namespace tambrix::value {

// Specific codes of the argument failures.
inline constexpr int kCodeLog = 1095;
inline constexpr int kCodeStr = 1099;
inline constexpr int kCodeTrim = 1100;
inline constexpr int kCodeLTrim = 1101;
inline constexpr int kCodeSpace = 1105;
inline constexpr int kCodeLen = 1111;
inline constexpr int kCodeStrTran = 1126;
inline constexpr int kCodePlus = 1081;

// Raises the argument failure described above with `args` attached; returns the substituted value.
Value RaiseArgumentError(Faults& faults, int subcode, std::string operation, List args);

// --- Plain forms, for callers that already hold the right kinds; they raise nothing. ---

// STR of a number: min(width, 90) characters, plus decimals + 1 when decimals > 0, by the fixed-width
// number conversion with the number's own decimals. "" when that size is 0.
std::string StrOf(const Number& number);
// The natural logarithm with width by magnitude and 2 decimals; negative infinity (width 20) for x <= 0.
Number LogOf(double x);
// Without trailing bytes 0x20 (a tab or any other byte stays).
std::string_view TrimRight(std::string_view text);
// `text` in upper case (ASCII letters only; other bytes unchanged): names compare without regard to case.
std::string UpperCase(std::string_view text);
// Without leading bytes 0x20, 0x09, 0x0A and 0x0D, in any mix.
std::string TrimLeft(std::string_view text);
// Every occurrence of `find` replaced by `repl`, searched left to right without overlap; `text` unchanged
// when `find` is empty or longer than `text`.
std::string Replace(std::string_view text, std::string_view find, std::string_view repl);

// --- Value forms. ---

Value Str(Faults& faults, const Value& number);                      // 1099 unless a number
Value Log(Faults& faults, const Value& number);                      // 1095 unless a number
Value Trim(Faults& faults, const Value& text);                       // 1100 unless a string
Value LTrim(Faults& faults, const Value& text);                      // 1101 unless a string
Value Space(Faults& faults, const Value& count);                     // 1105 unless a number; "" for n <= 0
Value Len(Faults& faults, const Value& text);                        // 1111 unless a string or a list
// 1126 unless `text` and `find` are strings; a nil or non-string `repl` counts as empty.
Value StrTran(Faults& faults, const Value& text, const Value& find, const Value& repl = Value());
// Two strings: the bytes of `a` then those of `b`, nothing trimmed. Two numbers: their sum, an integer when
// both are integers and the sum fits, else a double. Any other pair raises 1081 for "+".
Value Plus(Faults& faults, const Value& a, const Value& b);

}  // namespace tambrix::value
