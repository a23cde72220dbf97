#pragma once
// Numbers to text and text to numbers: the fixed-width number conversion (STR and every write of a number
// into a numeric field) and the numeric text conversion (reading a numeric field or an imported value).
// The fixed-width digits come from a fixed double-precision arithmetic, not from the platform's formatted
// output; its results differ from correctly rounded output on purpose.

#include <cstdint>
#include <string>
#include <string_view>

#include "value/value.h"

namespace tambrix::value {

// Exactly `size` characters: right-aligned, `decimals` digits after a point when decimals > 0 (a negative
// count is 0), or `size` asterisks when the number does not fit. An empty string for size 0.
std::string FixedWidthReal(double value, int size, int decimals);
std::string FixedWidthInteger(std::int64_t value, int size, int decimals);
// Chooses the form by the number's kind.
std::string FixedWidth(const Number& number, int size, int decimals);

// True when the fixed-width text is the overflow text (all asterisks).
bool IsOverflowText(std::string_view text);

// What the numeric text conversion read: leading tab, LF, CR and space skipped, one optional sign, digits
// with at most one full stop; the first other byte ends it; no digit gives 0.
struct NumericText {
  double value = 0.0;
  bool had_point = false;
  int digits = 0;                  // all digits read, before and after the point
  bool fits_integer = true;        // the digits form a value a 64-bit integer holds
  std::int64_t integer = 0;        // the value when it has no point and fits
};
NumericText ParseNumericText(std::string_view bytes);

// The default display width of a computed number: 20 when above 9999999999 or below -999999999, else 10.
std::uint16_t DefaultWidth(double value);

}  // namespace tambrix::value
