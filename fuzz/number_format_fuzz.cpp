// Numbers to fixed-width text and text to numbers, over any bytes, any double (NaN, infinities, denormals,
// the largest), any 64-bit integer, sizes 0 to 100 and decimals -27 to 100. Stops on:
// - a numeric text reading that disagrees with the correctly rounded value of the same digits by more than
//   a few units in the last place (or is NaN), or that miscounts its digits;
// - a fixed-width text that is not exactly `size` bytes of either asterisks or blanks, an optional minus,
//   digits, and the point with exactly `decimals` digits after it;
// - asterisks for a value that plainly fits, or text for one that cannot;
// - text that reads back further from the value than half a unit of its last decimal, allowing for the
//   sixteen significant digits the conversion settles (and the rounding error of its own arithmetic);
// - an integer whose text is not its exact digits, or a whole double below 10^15 that renders unlike
//   the same integer.
//
// Input: byte 0 bit 0 takes the double from the text after byte 10 instead of bytes 3 to 10; byte 1 the
// size, byte 2 the decimals; bytes 3 to 10 the double's (and the integer's) bits; every byte from 3 on is
// also read as numeric text.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "value/number_format.h"

namespace {

using namespace tambrix::value;

void Check(bool condition) {
  if (!condition) std::abort();
}

// The digits the numeric text conversion should read, as a plain decimal for strtod, with their counts.
struct CleanText {
  std::string text;  // sign, digits, point, digits
  int digits = 0;
  bool had_point = false;
  bool negative = false;
  int integer_digits = 0;  // before the point, leading zeros not counted
};

CleanText Clean(std::string_view bytes) {
  CleanText clean;
  std::size_t at = 0;
  while (at < bytes.size() && (bytes[at] == ' ' || bytes[at] == '\t' || bytes[at] == '\n' || bytes[at] == '\r')) {
    ++at;
  }
  if (at < bytes.size() && (bytes[at] == '-' || bytes[at] == '+')) {
    clean.negative = bytes[at] == '-';
    ++at;
  }
  clean.text = clean.negative ? "-0" : "0";
  for (; at < bytes.size(); ++at) {
    const char byte = bytes[at];
    if (byte == '.' && !clean.had_point) {
      clean.had_point = true;
      clean.text.push_back('.');
      continue;
    }
    if (byte < '0' || byte > '9') break;
    ++clean.digits;
    if (!clean.had_point && (clean.integer_digits > 0 || byte != '0')) ++clean.integer_digits;
    clean.text.push_back(byte);
  }
  return clean;
}

double ReadBack(std::string_view bytes) {
  const NumericText read = ParseNumericText(bytes);
  const CleanText clean = Clean(bytes);
  Check(read.digits == clean.digits && read.had_point == clean.had_point);
  Check(!std::isnan(read.value));
  if (clean.digits == 0) Check(read.value == 0.0);
  const double exact = std::strtod(clean.text.c_str(), nullptr);
  if (std::isinf(exact)) {
    Check(read.value == exact);
  } else {
    // Below the normal range only the absolute difference means anything.
    Check(std::fabs(read.value - exact) <= 4e-16 * std::fabs(exact) + 1e-300);
  }
  if (read.fits_integer && !read.had_point && read.digits > 0) {
    Check(static_cast<double>(read.integer) == std::trunc(exact) || std::fabs(exact) > 9.2e18);
  }
  return read.value;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Blanks, an optional minus, at least one digit, and the point followed by exactly `places` digits.
void CheckShape(const std::string& text, int size, int places) {
  Check(static_cast<int>(text.size()) == size);
  if (IsOverflowText(text)) return;
  const std::size_t point = places > 0 ? static_cast<std::size_t>(size - places - 1) : text.size();
  std::size_t at = text.find_first_not_of(' ');
  Check(at != std::string::npos);
  if (text[at] == '-') ++at;
  Check(at < point);
  for (; at < point; ++at) Check(IsDigit(text[at]));
  if (places > 0) {
    Check(text[point] == '.');
    for (at = point + 1; at < text.size(); ++at) Check(IsDigit(text[at]));
  }
}

// Positions left for the integer digits (and a minus) of a value of this size and decimals.
int IntegerPositions(int size, int places) { return places > 0 ? size - places - 1 : size; }

void CheckReal(double value, int size, int decimals) {
  const std::string text = FixedWidthReal(value, size, decimals);
  if (size <= 0) {
    Check(text.empty());
    return;
  }
  const int places = decimals < 0 ? 0 : decimals;
  CheckShape(text, size, places);
  if (!std::isfinite(value)) {
    Check(IsOverflowText(text));
    return;
  }
  // Room for the digits (and the minus) with one to spare for a carry: it must fit.
  const int room = IntegerPositions(size, places) - (value < 0 ? 1 : 0);
  if (room >= 1 && room <= 300 && std::fabs(value) < 0.9 * std::pow(10.0, room)) Check(!IsOverflowText(text));
  if (IsOverflowText(text)) return;
  const double back = ReadBack(text);
  const double allowed = 0.5 * std::pow(10.0, -places) * (1 + 1e-9) + std::fabs(value) * 1e-13;
  Check(std::fabs(back - value) <= allowed);
  if (text.find('-') != std::string::npos) Check(value < 0);
}

void CheckInteger(std::int64_t value, int size, int decimals) {
  const std::string text = FixedWidthInteger(value, size, decimals);
  if (size <= 0) {
    Check(text.empty());
    return;
  }
  const int places = decimals < 0 ? 0 : decimals;
  CheckShape(text, size, places);
  const std::string digits = std::to_string(value);
  const bool fits = static_cast<int>(digits.size()) <= IntegerPositions(size, places);
  Check(IsOverflowText(text) == !fits);
  if (!fits) return;
  const std::size_t point = places > 0 ? static_cast<std::size_t>(size - places - 1) : text.size();
  const std::string_view whole = std::string_view(text).substr(0, point);
  Check(whole.substr(whole.size() - digits.size()) == digits);
  Check(whole.find_first_not_of(' ') == whole.size() - digits.size());
  if (places > 0) Check(text.substr(point + 1) == std::string(static_cast<std::size_t>(places), '0'));
  const Number number = Number::Integer(value);
  Check(FixedWidth(number, size, decimals) == text);
  // A whole double well inside the significant digits renders as the integer does.
  if (value > -1000000000000000 && value < 1000000000000000) {
    Check(FixedWidthReal(static_cast<double>(value), size, decimals) == text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 11) return 0;
  const int width = data[1] % 101;
  const int decimals = static_cast<std::int8_t>(data[2]) % 101;
  const std::string_view text(reinterpret_cast<const char*>(data + 3), size - 3);

  ReadBack(text);

  double value = 0.0;
  std::int64_t integer = 0;
  std::memcpy(&value, data + 3, sizeof value);
  std::memcpy(&integer, data + 3, sizeof integer);
  if (data[0] & 1) value = ParseNumericText(text.substr(8)).value;

  CheckReal(value, width, decimals);
  CheckInteger(integer, width, decimals);
  return 0;
}
