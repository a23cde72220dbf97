#include "run/written_coordinate.h"

#include <array>
#include <cstdint>

#include "run/geocoder_answer.h"

namespace tambrix::run {

namespace {

// Decimals of the degrees that minutes and seconds give, and the most decimals of minutes or seconds that are
// read exactly within 128 bits.
constexpr int kDegreeDecimals = 7;
constexpr int kLongestFraction = 12;
// Degrees of more digits are no coordinate anyone wrote (nor within range).
constexpr int kLongestDegrees = 9;

// Minutes and seconds with their decimals as integers, and their products, need more than 64 bits.
__extension__ typedef __int128 Wide;

bool IsDigit(char byte) { return byte >= '0' && byte <= '9'; }

Wide PowerOfTen(int exponent) {
  Wide power = 1;
  for (int k = 0; k < exponent; ++k) power *= 10;
  return power;
}

// The two ways each of the marks after degrees, minutes and seconds is written.
using Marks = std::array<std::string_view, 2>;

// The reading of a text from its start, one piece at a time.
class Pieces {
 public:
  Pieces(std::string_view text, bool decimal_comma) : text_(text), decimal_comma_(decimal_comma) {}

  bool AtEnd() const { return at_ == text_.size(); }

  // Digits with an optional fraction after a full stop (or a decimal comma): the digits before it and after it.
  struct Decimal {
    std::string_view whole;
    std::string_view fraction;
  };
  std::optional<Decimal> Number() {
    Decimal number;
    const std::size_t from = at_;
    while (at_ < text_.size() && IsDigit(text_[at_])) ++at_;
    number.whole = text_.substr(from, at_ - from);
    if (number.whole.empty()) return std::nullopt;
    if (at_ < text_.size() && (text_[at_] == '.' || (decimal_comma_ && text_[at_] == ','))) {
      const std::size_t fraction = ++at_;
      while (at_ < text_.size() && IsDigit(text_[at_])) ++at_;
      number.fraction = text_.substr(fraction, at_ - fraction);
      if (number.fraction.empty()) return std::nullopt;
    }
    return number;
  }

  // One of `marks`, if one is next.
  bool Mark(const Marks& marks) {
    for (const std::string_view mark : marks) {
      if (text_.substr(at_).starts_with(mark)) {
        at_ += mark.size();
        return true;
      }
    }
    return false;
  }

  // The blanks next, if any.
  bool Blanks() {
    const std::size_t from = at_;
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
    return at_ > from;
  }

 private:
  std::string_view text_;
  bool decimal_comma_;
  std::size_t at_ = 0;
};

// The degree sign alone (B0) after a digit cannot end a UTF-8 character: it is Windows-1252's.
constexpr Marks kDegreeMarks = {"\xC2\xB0", "\xB0"};
constexpr Marks kMinuteMarks = {"'", "\xE2\x80\xB2"};
constexpr Marks kSecondMarks = {"\"", "\xE2\x80\xB3"};

// A whole number of minutes or seconds, or one with decimals, below 60: its digits as one integer and its
// decimals.
struct Sixtieths {
  Wide digits = 0;
  int decimals = 0;
};
std::optional<Sixtieths> BelowSixty(const Pieces::Decimal& number) {
  std::string_view whole = number.whole;
  while (whole.size() > 1 && whole.front() == '0') whole.remove_prefix(1);
  std::string_view fraction = number.fraction;
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  if (whole.size() > 2 || (whole.size() == 2 && whole >= "60")) return std::nullopt;
  if (fraction.size() > static_cast<std::size_t>(kLongestFraction)) return std::nullopt;
  Sixtieths value;
  for (const char digit : whole) value.digits = value.digits * 10 + (digit - '0');
  for (const char digit : fraction) value.digits = value.digits * 10 + (digit - '0');
  value.decimals = static_cast<int>(fraction.size());
  return value;
}

// Degrees, minutes and seconds as decimal degrees, rounded half away from zero.
std::optional<std::string> DecimalDegrees(std::string_view degrees, const Sixtieths& minutes,
                                          const Sixtieths& seconds) {
  while (degrees.size() > 1 && degrees.front() == '0') degrees.remove_prefix(1);
  if (degrees.size() > static_cast<std::size_t>(kLongestDegrees)) return std::nullopt;
  std::int64_t whole = 0;
  for (const char digit : degrees) whole = whole * 10 + (digit - '0');
  // (minutes * 60 + seconds) / 3600 in units of 10^-7 degrees, with both as integers of their decimals.
  const Wide numerator = (minutes.digits * PowerOfTen(seconds.decimals) * 60 +
                              seconds.digits * PowerOfTen(minutes.decimals)) *
                             PowerOfTen(kDegreeDecimals);
  const Wide denominator = 3600 * PowerOfTen(minutes.decimals + seconds.decimals);
  const auto units = static_cast<std::int64_t>((2 * numerator + denominator) / (2 * denominator));
  const std::int64_t scale = 10'000'000;
  const std::int64_t total = whole * scale + units;
  std::string decimals = std::to_string(total % scale);
  decimals.insert(0, static_cast<std::size_t>(kDegreeDecimals) - decimals.size(), '0');
  return std::to_string(total / scale) + "." + decimals;
}

// Degrees and minutes, or degrees, minutes and seconds, or degrees with the degree mark; no sign.
std::optional<std::string> Sexagesimal(std::string_view text, bool decimal_comma) {
  Pieces pieces(text, decimal_comma);
  const std::optional<Pieces::Decimal> degrees = pieces.Number();
  if (!degrees) return std::nullopt;
  const bool degree_mark = pieces.Mark(kDegreeMarks);
  if (!degrees->fraction.empty() || (degree_mark && pieces.AtEnd())) {
    // Decimal degrees: only the degree mark may follow them.
    if (!degree_mark || !pieces.AtEnd()) return std::nullopt;
    std::string number(degrees->whole);
    if (!degrees->fraction.empty()) number += "." + std::string(degrees->fraction);
    return PlainDecimal(number, false);
  }
  if (!pieces.Blanks() && !degree_mark) return std::nullopt;
  const std::optional<Pieces::Decimal> minutes = pieces.Number();
  if (!minutes) return std::nullopt;
  const bool minute_mark = pieces.Mark(kMinuteMarks);
  const bool blanks = pieces.Blanks();
  const std::optional<Sixtieths> minute_value = BelowSixty(*minutes);
  if (!minute_value) return std::nullopt;
  if (pieces.AtEnd()) return DecimalDegrees(degrees->whole, *minute_value, Sixtieths{});
  if (!minutes->fraction.empty() || (!minute_mark && !blanks)) return std::nullopt;
  const std::optional<Pieces::Decimal> seconds = pieces.Number();
  if (!seconds) return std::nullopt;
  pieces.Mark(kSecondMarks);
  if (!pieces.AtEnd()) return std::nullopt;
  const std::optional<Sixtieths> second_value = BelowSixty(*seconds);
  if (!second_value) return std::nullopt;
  return DecimalDegrees(degrees->whole, *minute_value, *second_value);
}

// The hemisphere a letter names, in upper case, or 0.
char Hemisphere(char byte) {
  const char upper = byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte;
  return upper == 'N' || upper == 'S' || upper == 'E' || upper == 'W' ? upper : '\0';
}

}  // namespace

std::optional<std::string> WrittenCoordinate(std::string_view value, bool decimal_comma, Axis axis) {
  std::optional<std::string> plain = PlainDecimal(value, decimal_comma);
  if (plain) return plain;
  std::string_view text = TrimBlanks(value);
  if (text.size() < 2) return std::nullopt;
  char letter = Hemisphere(text.front());
  const char last = Hemisphere(text.back());
  if (letter != '\0' && last != '\0') return std::nullopt;
  bool negative = false;
  if (letter != '\0') {
    text = TrimBlanks(text.substr(1));
  } else if (last != '\0') {
    letter = last;
    text = TrimBlanks(text.substr(0, text.size() - 1));
  }
  if (letter != '\0') {
    const bool latitude_letter = letter == 'N' || letter == 'S';
    if (latitude_letter != (axis == Axis::kLatitude)) return std::nullopt;
    negative = letter == 'S' || letter == 'W';
    if (text.empty() || !IsDigit(text.front())) return std::nullopt;
    plain = PlainDecimal(text, decimal_comma);
  } else if (text.front() == '-' || text.front() == '+') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (!plain) plain = Sexagesimal(text, decimal_comma);
  if (!plain) return std::nullopt;
  if (negative) plain->insert(0, "-");
  return plain;
}

}  // namespace tambrix::run
