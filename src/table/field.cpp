/*
 * Reads a field's stored bytes as a typed value, giving a number the width its field leaves for
 * it.
 */
#include "table/field.h"

#include "value/number_format.h"

namespace tambrix::table {

using namespace tambrix::value;

namespace {

std::uint16_t WidthOrDefault(int width, double value) {
  if (width < 1 || width > 99) return DefaultWidth(value);
  return static_cast<std::uint16_t>(width);
}

}  // namespace

Value FieldValue(const Field& field, std::string_view bytes) {
  switch (field.kind) {
    case FieldKind::kNumeric: {
      const NumericText text = ParseNumericText(bytes);
      if (field.decimals > 0) {
        // The point takes one place: width 10 with 2 decimals leaves 10 - 2 - 1 = 7 for the whole
        // part.
        return Value(Number::Real(text.value, WidthOrDefault(field.width - field.decimals - 1, text.value),
                                  static_cast<std::uint16_t>(field.decimals)));
      }
      // A field without decimals still gives a real when its bytes hold a point or a number that
      // does not fit the integer.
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

}  // namespace tambrix::table
