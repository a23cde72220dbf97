/*
 * Implements the string and number operations in two layers. Plain helpers such as StrOf and
 * Replace work on kinds that are already known; the Value forms check the kinds first, raise an
 * argument failure on a mismatch and otherwise wrap the result in a Value. Except in Plus, a
 * CallGuard is opened before the check, so the failure is raised while that call level is still in
 * place.
 */
#include "value/string_ops.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "value/number_format.h"

namespace tambrix::value {
namespace {

constexpr int kStrWidthCap = 90;
constexpr std::uint16_t kLogDecimals = 2;

// SPACE of a huge count would only exhaust memory; a string this long is already far beyond any use.
constexpr double kSpaceLimit = 65535.0 * 1024.0;

// Each bound is moved to the side that cannot overflow: kMax - y for y >= 0, kMin - y for negative
// y. With x = kMax and y = 1 the test is kMax <= kMax - 1, false without the overflowing addition
// being tried.
bool FitsSum(std::int64_t x, std::int64_t y) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  return y >= 0 ? x <= kMax - y : x >= kMin - y;
}

}  // namespace

Value RaiseArgumentError(Faults& faults, int subcode, std::string operation, List args) {
  RunError error = MakeError("BASE", kGenArgument, subcode);
  error.operation = std::move(operation);
  error.can_substitute = true;
  error.args = std::move(args);
  return faults.Raise(std::move(error)).value;
}

std::string StrOf(const Number& number) {
  // The cap bears on the width alone and the decimals come on top: width 10 with 2 decimals gives
  // 13 characters, width 120 with 2 decimals gives 90 + 3 = 93.
  int size = std::min<int>(number.width, kStrWidthCap);
  if (number.decimals > 0) size += number.decimals + 1;
  return FixedWidth(number, size, number.decimals);
}

// A NaN fails the comparison with zero too, so it also ends as negative infinity.
Number LogOf(double x) {
  // The platform's log gives NaN below zero; every x <= 0 is negative infinity here.
  const double result = x > 0.0 ? std::log(x) : -std::numeric_limits<double>::infinity();
  return Number::Real(result, DefaultWidth(result), kLogDecimals);
}

// The result is a view into the caller's bytes and lasts only as long as they do; Trim copies it.
std::string_view TrimRight(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return text.substr(0, end);
}

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

std::string TrimLeft(std::string_view text) {
  // A plain loop: the search for the first byte outside a set looks the set up again for every byte, and
  // every coordinate and width of the map passes here.
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  std::size_t start = 0;
  while (start < text.size() && blank(text[start])) ++start;
  return std::string(text.substr(start));
}

std::string Replace(std::string_view text, std::string_view find, std::string_view repl) {
  // An empty `find` must leave here: it would match at `at` every time, `at` would never advance
  // and the loop would not end.
  if (find.empty() || find.size() > text.size()) return std::string(text);
  // The leftmost match from each start, then on after it: the same as trying every start position in turn.
  std::string result;
  result.reserve(text.size());
  std::size_t at = 0;
  for (std::size_t found = text.find(find); found != std::string_view::npos; found = text.find(find, at)) {
    result.append(text.substr(at, found - at));
    result.append(repl);
    // Stepping past the match in the source means inserted text is never searched again: "aaa"
    // with "aa" replaced by "b" gives "ba".
    at = found + find.size();
  }
  result.append(text.substr(at));
  return result;
}

Value Str(Faults& faults, const Value& number) {
  CallGuard level(faults.Calls(), "STR");
  if (!number.IsNumber()) return RaiseArgumentError(faults, kCodeStr, "STR", {number});
  return Value(StrOf(number.Num()));
}

Value Log(Faults& faults, const Value& number) {
  CallGuard level(faults.Calls(), "LOG");
  if (!number.IsNumber()) return RaiseArgumentError(faults, kCodeLog, "LOG", {number});
  return Value(LogOf(number.Num().AsDouble()));
}

Value Trim(Faults& faults, const Value& text) {
  CallGuard level(faults.Calls(), "TRIM");
  if (!text.IsString()) return RaiseArgumentError(faults, kCodeTrim, "TRIM", {text});
  return Value(std::string(TrimRight(text.Str())));
}

Value LTrim(Faults& faults, const Value& text) {
  CallGuard level(faults.Calls(), "LTRIM");
  if (!text.IsString()) return RaiseArgumentError(faults, kCodeLTrim, "LTRIM", {text});
  return Value(TrimLeft(text.Str()));
}

Value Space(Faults& faults, const Value& count) {
  CallGuard level(faults.Calls(), "SPACE");
  if (!count.IsNumber()) return RaiseArgumentError(faults, kCodeSpace, "SPACE", {count});
  // Through a double clamp, so that no count converts out of range.
  const double wanted = std::min(std::trunc(count.Num().AsDouble()), kSpaceLimit);
  // Written as a negation so that a NaN, which std::min passes through, also gives the empty
  // string. A count of 2.9 has become 2 by now.
  if (!(wanted > 0.0)) return Value(std::string());
  return Value(std::string(static_cast<std::size_t>(wanted), ' '));
}

Value Len(Faults& faults, const Value& text) {
  CallGuard level(faults.Calls(), "LEN");
  if (text.IsString()) return Value(Number::Integer(static_cast<std::int64_t>(text.Str().size())));
  if (text.IsList()) return Value(Number::Integer(static_cast<std::int64_t>(text.Items().size())));
  return RaiseArgumentError(faults, kCodeLen, "LEN", {text});
}

Value StrTran(Faults& faults, const Value& text, const Value& find, const Value& repl) {
  CallGuard level(faults.Calls(), "STRTRAN");
  if (!text.IsString() || !find.IsString()) {
    return RaiseArgumentError(faults, kCodeStrTran, "STRTRAN", {text, find, repl});
  }
  const std::string_view replacement = repl.IsString() ? std::string_view(repl.Str()) : std::string_view();
  return Value(Replace(text.Str(), find.Str(), replacement));
}

Value Plus(Faults& faults, const Value& a, const Value& b) {
  if (a.IsString() && b.IsString()) return Value(a.Str() + b.Str());
  if (a.IsNumber() && b.IsNumber()) {
    const Number& x = a.Num();
    const Number& y = b.Num();
    // Integers whose sum would overflow go on to the double branch instead of wrapping, at the
    // price of rounded low digits.
    if (x.is_integer && y.is_integer && FitsSum(x.integer, y.integer)) {
      return Value(Number::Integer(x.integer + y.integer));
    }
    const double total = x.AsDouble() + y.AsDouble();
    // The operands' widths are dropped and the width comes from the total; 1 decimal plus 2
    // decimals shows 2.
    return Value(Number::Real(total, DefaultWidth(total), std::max(x.decimals, y.decimals)));
  }
  return RaiseArgumentError(faults, kCodePlus, "+", {a, b});
}

}  // namespace tambrix::value
