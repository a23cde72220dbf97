#include "value/number_format.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace tambrix::value {
namespace {

constexpr int kUnset = -1;
// Significant digits the double form produces; the rest is settled by rounding and filled with zeros.
constexpr int kSignificant = 16;
constexpr double kTwoTo32 = 4294967296.0;
constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr int kUnitBits = 49;
constexpr double kUnitsPerOne = 562949953421312.0;  // 2^49
constexpr std::uint64_t kUnitMask = (std::uint64_t{1} << kUnitBits) - 1;

// 10^0 to 10^22: every one is exact in a double (10^22 = 2^22 x 5^22, and 5^22 < 2^53), so the table
// holds the same doubles as pow(10, n).
constexpr int kExactPowers = 22;
constexpr double kPowersOfTen[kExactPowers + 1] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

int DigitOf(double whole) {
  // The arithmetic keeps this in 0 to 9 for every magnitude that fits a field; the clamp only keeps a
  // huge magnitude, whose quotients lose their low digits, from writing a byte that is no digit.
  if (!(whole > 0.0)) return 0;
  if (whole >= 9.0) return 9;
  return static_cast<int>(whole);
}

// Positions of the text: with decimals the point stands at `point`, integer positions are 0 to point - 1
// and decimal positions point + 1 to size - 1; without decimals every position is an integer position.
class RealDigits {
 public:
  // Writes into `text`, which holds `size` blanks.
  RealDigits(double value, int size, int decimals, std::string& text)
      : size_(size),
        decimals_(decimals),
        point_(decimals > 0 ? size - decimals - 1 : size),
        text_(text),
        negative_(value < 0.0) {
    const double magnitude = std::fabs(value);
    if (magnitude < kTwoTo63) {
      // Below 2^63 the conversion to a 64-bit integer truncates exactly, and a number less its truncation
      // is exact: the same pair as modf, without the library call.
      integer_ = static_cast<double>(static_cast<std::int64_t>(magnitude));
      fraction_ = magnitude - integer_;
    } else {
      fraction_ = std::modf(magnitude, &integer_);
    }
    // Scaling by a power of two is exact, so this tells whether F is a whole number of units.
    const double units = fraction_ * kUnitsPerOne;
    const auto whole_units = static_cast<std::int64_t>(units);
    if (static_cast<double>(whole_units) == units) {
      exact_ = true;
      units_ = static_cast<std::uint64_t>(whole_units);
    }
  }

  // The whole conversion; false means overflow.
  bool Convert() {
    if (point_ <= 0) return false;  // no integer position: not even the one 0 fits
    if (!WriteIntegerDigits()) return false;
    WriteDecimalDigits();
    Decide();
    if (!Round()) return false;
    if (!WriteSign()) return false;
    if (decimals_ > 0) text_[static_cast<std::size_t>(point_)] = '.';
    return true;
  }

 private:
  char& At(int position) { return text_[static_cast<std::size_t>(position)]; }

  // One step of the decimal rule: F becomes F x 10, the digit is its integer part, F keeps the fraction.
  int NextDecimal() {
    if (exact_) {
      // F x 10 is below 10 x 2^49 units, which a double holds exactly: the double step rounds nothing
      // and is this integer step.
      units_ *= 10;
      const auto whole = static_cast<int>(units_ >> kUnitBits);
      units_ &= kUnitMask;
      return whole;
    }
    // F is in [0, 1), so F x 10 is in [0, 10]: an int truncates it exactly and the difference is exact,
    // which is what modf gives.
    const double scaled = fraction_ * 10.0;
    const int whole = static_cast<int>(scaled);
    fraction_ = scaled - whole;
    return whole > 9 ? 9 : whole;
  }

  bool WriteIntegerDigits() {
    double rest = integer_;
    int position = point_ - 1;
    // Each step depends on the rest alone. Below 2^32 the double step gives exactly the rest's last
    // decimal digit and its quotient by 10 (checked for every such rest), so integer division takes over
    // there; above it the double step loses low digits on purpose and is kept as it is.
    for (; rest >= kTwoTo32; --position) {
      if (position < 0) return false;
      // The + 0.01 terms keep a quotient that lands just below a whole digit from losing that digit.
      const double quotient = rest / 10.0 + 0.01;
      double whole = 0.0;
      const double part = std::modf(quotient, &whole);
      rest = whole;
      const int digit = DigitOf(std::trunc(part * 10.0 + 0.01));
      Put(position, digit);
    }
    auto small = static_cast<std::uint32_t>(rest);
    for (;; --position) {
      if (position < 0) return false;
      Put(position, static_cast<int>(small % 10));
      small /= 10;
      if (small == 0) return true;
    }
  }

  void Put(int position, int digit) {
    At(position) = static_cast<char>('0' + digit);
    if (digit != 0) first_ = position;  // leftwards, so the last nonzero one is the leftmost
  }

  void WriteDecimalDigits() {
    if (decimals_ <= 0) return;
    for (int position = point_ + 1; position < size_; ++position) At(position) = '0';
    for (int position = point_ + 1; position < size_; ++position) {
      if (first_ != kUnset && position > first_ + kSignificant) break;
      const int digit = NextDecimal();
      At(position) = static_cast<char>('0' + digit);
      if (first_ == kUnset && digit != 0) first_ = position - 1;
    }
  }

  void Decide() {
    const int next = NextDecimal();
    round_up_ = next >= 5;
    if (first_ == kUnset) return;
    zeros_ = size_ - first_ - kSignificant - (decimals_ > 0 ? 1 : 0);
    if (next == 4 && zeros_ < 0) {
      // A 4 followed by nines is a 5 that the double lost: look a few digits further.
      const int scan = -zeros_;
      round_up_ = true;
      for (int i = 1; i <= scan; ++i) {
        const int digit = NextDecimal();
        if (i == scan) {
          round_up_ = digit >= 2;
          break;
        }
        if (digit < 9) {
          round_up_ = false;
          break;
        }
      }
    }
  }

  bool IsPoint(int position) const { return decimals_ > 0 && position == point_; }

  bool Round() {
    int position = size_ - 1;
    while (zeros_ > 0 && position >= 0) {
      if (IsPoint(position)) {
        --position;
        continue;
      }
      const char replaced = At(position);
      At(position) = '0';
      if (decimals_ == 0 || position < point_ || position == point_ + 1) {
        round_up_ = replaced >= '5' && replaced <= '9';
      }
      --zeros_;
      --position;
    }
    if (!round_up_) return true;
    for (; position >= 0; --position) {
      if (IsPoint(position)) continue;
      char& cell = At(position);
      if (cell == '9') {
        cell = '0';
        continue;
      }
      if (cell >= '0' && cell <= '8') {
        ++cell;
        if (first_ == kUnset) first_ = position;
        return true;
      }
      cell = '1';
      first_ = position;
      return true;
    }
    return false;  // the carry ran past the left edge
  }

  bool WriteSign() {
    // Every digit printed is 0: the sign of a value that rounds to zero is dropped.
    if (!negative_ || first_ == kUnset) return true;
    const int position = (decimals_ == 0 || first_ < point_) ? first_ - 1 : point_ - 2;
    if (position < 0) return false;
    At(position) = '-';
    return true;
  }

  int size_;
  int decimals_;
  int point_;
  std::string& text_;
  bool negative_;
  double integer_ = 0.0;
  double fraction_ = 0.0;
  // When F starts as a whole number of 2^-49 units (the fraction of any number of at least 8 does), the
  // decimal steps run on the count of units; it stays whole, as F x 10 rounds nothing.
  bool exact_ = false;
  std::uint64_t units_ = 0;
  int first_ = kUnset;  // the first significant position
  int zeros_ = 0;       // positions at the right that rounding fills with zeros
  bool round_up_ = false;
};

}  // namespace

std::string FixedWidthReal(double value, int size, int decimals) {
  // One named result on every path lets it be built in place: a moved or copied short text showed as a
  // tenth of the time of a coordinate's conversion.
  std::string text;
  if (size <= 0) return text;
  const int places = decimals < 0 ? 0 : decimals;
  text.assign(static_cast<std::size_t>(size), ' ');
  if (!std::isfinite(value) || !RealDigits(value, size, places, text).Convert()) {
    text.assign(static_cast<std::size_t>(size), '*');
  }
  return text;
}

std::string FixedWidthInteger(std::int64_t value, int size, int decimals) {
  if (size <= 0) return {};
  const int places = decimals < 0 ? 0 : decimals;
  const int point = places > 0 ? size - places - 1 : size;
  std::string overflow(static_cast<std::size_t>(size), '*');
  if (point <= 0) return overflow;
  std::string text(static_cast<std::size_t>(size), ' ');
  // The magnitude as unsigned, so that the most negative value has one too.
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  int position = point - 1;
  do {
    if (position < 0) return overflow;
    text[static_cast<std::size_t>(position)] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
    --position;
  } while (magnitude != 0);
  if (value < 0) {
    if (position < 0) return overflow;
    text[static_cast<std::size_t>(position)] = '-';
  }
  if (places > 0) {
    text[static_cast<std::size_t>(point)] = '.';
    for (int decimal = point + 1; decimal < size; ++decimal) text[static_cast<std::size_t>(decimal)] = '0';
  }
  return text;
}

std::string FixedWidth(const Number& number, int size, int decimals) {
  return number.is_integer ? FixedWidthInteger(number.integer, size, decimals)
                           : FixedWidthReal(number.real, size, decimals);
}

bool IsOverflowText(std::string_view text) {
  return !text.empty() && text.find_first_not_of('*') == std::string_view::npos;
}

namespace {

// Whether the digits' value, with its sign, fits a 64-bit integer, and the integer when it also has no point.
void SetInteger(NumericText& result, std::uint64_t whole, bool negative) {
  const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
  result.fits_integer = whole <= limit;
  if (result.fits_integer && !result.had_point) {
    result.integer = negative ? static_cast<std::int64_t>(0 - whole) : static_cast<std::int64_t>(whole);
  }
}

}  // namespace

NumericText ParseNumericText(std::string_view bytes) {
  NumericText result;
  std::size_t at = 0;
  // Numeric fields are right-aligned: most of a field's bytes are leading spaces, passed eight at a time.
  constexpr std::uint64_t kEightSpaces = 0x2020202020202020;
  for (std::uint64_t word = 0; at + sizeof word <= bytes.size(); at += sizeof word) {
    std::memcpy(&word, bytes.data() + at, sizeof word);
    if (word != kEightSpaces) break;
  }
  while (at < bytes.size() && bytes[at] == ' ') ++at;  // the rest of the spaces, before the general rule
  while (at < bytes.size() &&
         (bytes[at] == ' ' || bytes[at] == '\t' || bytes[at] == '\n' || bytes[at] == '\r')) {
    ++at;
  }
  bool negative = false;
  if (at < bytes.size() && (bytes[at] == '-' || bytes[at] == '+')) {
    negative = bytes[at] == '-';
    ++at;
  }
  std::uint64_t whole = 0;
  // The usual numeric field: a whole number of at most nineteen digits (which 64 bits always hold) up to the
  // end of the field. It is read without the checks that the general loop below makes for every digit.
  constexpr int kDigitsAlwaysHeld = 19;
  std::size_t plain = at;
  while (plain < bytes.size() && plain - at < kDigitsAlwaysHeld && bytes[plain] >= '0' && bytes[plain] <= '9') {
    whole = whole * 10 + static_cast<std::uint64_t>(bytes[plain] - '0');
    ++plain;
  }
  if (plain == bytes.size() && plain > at) {
    result.digits = static_cast<int>(plain - at);
    const double value = static_cast<double>(whole);
    result.value = negative ? -value : value;
    SetInteger(result, whole, negative);
    return result;
  }
  whole = 0;
  bool whole_exact = true;  // `whole` holds every digit read
  std::string all_digits;   // kept only once the digits outgrow 64 bits
  int after_point = 0;
  for (; at < bytes.size(); ++at) {
    const char byte = bytes[at];
    if (byte == '.' && !result.had_point) {
      result.had_point = true;
      continue;
    }
    if (byte < '0' || byte > '9') break;
    const auto digit = static_cast<std::uint64_t>(byte - '0');
    ++result.digits;
    if (result.had_point) ++after_point;
    // whole * 10 + digit would pass the 64-bit maximum (the bound is folded into constants: a division per
    // digit showed in every numeric field read).
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    if (whole_exact && (whole > kMax / 10 || (whole == kMax / 10 && digit > kMax % 10))) {
      whole_exact = false;
      all_digits = std::to_string(whole);
    }
    if (whole_exact) {
      whole = whole * 10 + digit;
    } else {
      all_digits.push_back(byte);
    }
  }
  if (result.digits == 0) return result;

  // The integer of all digits, rounded once to a double, then scaled: the same double as the decimal text.
  // Past 64 bits, or past the powers of ten a double holds exactly, the digits and their scale go to strtod
  // together: scaling apart would overflow both (a long fraction would read as infinity over infinity).
  double value = 0.0;
  if (whole_exact && after_point <= kExactPowers) {
    value = static_cast<double>(whole);
    if (after_point > 0) value /= kPowersOfTen[after_point];
  } else {
    if (whole_exact) all_digits = std::to_string(whole);
    all_digits += "e-" + std::to_string(after_point);
    value = std::strtod(all_digits.c_str(), nullptr);
  }
  result.value = negative ? -value : value;

  if (whole_exact) {
    SetInteger(result, whole, negative);
  } else {
    result.fits_integer = false;
  }
  return result;
}

std::uint16_t DefaultWidth(double value) {
  return (value > 9999999999.0 || value < -999999999.0) ? 20 : 10;
}

}  // namespace tambrix::value
