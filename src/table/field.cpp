#include "table/field.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "value/number_format.h"

namespace tambrix::table {

using namespace tambrix::value;

namespace {

// The numeric fields whose widths the binary numbers take: wide enough for every value of their kind.
constexpr int kInteger32Width = 11;  // a sign and ten digits
constexpr int kDoubleWidth = 20;
constexpr int kCurrencyWidth = 20;
constexpr int kCurrencyDecimals = 4;  // a currency is a count of ten-thousandths

std::uint16_t WidthOrDefault(int width, double value) {
  if (width < 1 || width > 99) return DefaultWidth(value);
  return static_cast<std::uint16_t>(width);
}

// What a numeric field N `width` `decimals` holding `value` reads as, by the rule of the text fields: with
// decimals a fractional number of width w - d - 1, without them an integer when the value is one.
Number AsNumericField(double value, int width, int decimals) {
  if (decimals > 0) {
    return Number::Real(value, WidthOrDefault(width - decimals - 1, value), static_cast<std::uint16_t>(decimals));
  }
  if (value == std::trunc(value) && std::fabs(value) < 9.2e18) {
    return Number::Integer(static_cast<std::int64_t>(value), WidthOrDefault(width, value));
  }
  return Number::Real(value, WidthOrDefault(width, value), 0);
}

template <typename Little>
Little LittleEndian(std::string_view bytes) {
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < sizeof(Little) && i < bytes.size(); ++i) {
    bits |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
  }
  if constexpr (sizeof(Little) == 4) {
    return static_cast<Little>(static_cast<std::uint32_t>(bits));
  } else {
    Little value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
}

std::int64_t Power10(std::size_t exponent) {
  std::int64_t power = 1;
  while (exponent-- > 0) power *= 10;
  return power;
}

// The day of a Julian day number as a date field holds it, YYYYMMDD (the proleptic Gregorian calendar).
std::string DayText(std::int64_t julian_day) {
  const std::int64_t a = julian_day + 32044;
  const std::int64_t b = (4 * a + 3) / 146097;
  const std::int64_t c = a - 146097 * b / 4;
  const std::int64_t d = (4 * c + 3) / 1461;
  const std::int64_t e = c - 1461 * d / 4;
  const std::int64_t m = (5 * e + 2) / 153;
  const std::int64_t day = e - (153 * m + 2) / 5 + 1;
  const std::int64_t month = m + 3 - 12 * (m / 10);
  const std::int64_t year = 100 * b + d - 4800 + m / 10;
  if (year < 0 || year > 9999) return std::string(8, ' ');
  std::string text(8, '0');
  const std::int64_t digits = year * 10000 + month * 100 + day;
  for (std::size_t i = 0; i < 8; ++i) text[7 - i] = static_cast<char>('0' + digits / Power10(i) % 10);
  return text;
}

}  // namespace

Value FieldValue(const Field& field, std::string_view bytes) {
  switch (field.storage) {
    case FieldStorage::kInteger32:
      return Value(AsNumericField(LittleEndian<std::int32_t>(bytes), kInteger32Width, 0));
    case FieldStorage::kDouble:
      return Value(AsNumericField(LittleEndian<double>(bytes), kDoubleWidth, field.decimals));
    case FieldStorage::kCurrency:
      return Value(AsNumericField(static_cast<double>(LittleEndian<std::int64_t>(bytes)) / 10000.0, kCurrencyWidth,
                                  kCurrencyDecimals));
    case FieldStorage::kDateTime: {
      const std::int32_t day = LittleEndian<std::int32_t>(bytes);
      return Value(day > 0 ? DayText(day) : std::string(8, ' '));
    }
    case FieldStorage::kText: break;
  }
  switch (field.kind) {
    case FieldKind::kNumeric: {
      const NumericText text = ParseNumericText(bytes);
      if (field.decimals > 0) {
        return Value(Number::Real(text.value, WidthOrDefault(field.width - field.decimals - 1, text.value),
                                  static_cast<std::uint16_t>(field.decimals)));
      }
      if (text.had_point || !text.fits_integer) {
        return Value(Number::Real(text.value, WidthOrDefault(field.width, text.value), 0));
      }
      return Value(Number::Integer(text.integer, WidthOrDefault(field.width, text.value)));
    }
    case FieldKind::kLogical: {
      const char c = bytes.empty() ? ' ' : bytes[0];
      return Value(c == 'T' || c == 't' || c == 'Y' || c == 'y');
    }
    default:
      return Value(std::string(bytes));
  }
}

Value NullFieldValue(const Field& field) {
  switch (field.storage) {
    case FieldStorage::kInteger32:
    case FieldStorage::kDouble:
    case FieldStorage::kCurrency:
    case FieldStorage::kDateTime:
      return FieldValue(field, std::string(8, '\0'));
    case FieldStorage::kText: break;
  }
  return FieldValue(field, std::string(static_cast<std::size_t>(field.width), ' '));
}

}  // namespace tambrix::table
