#include "value/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace tambrix::value {
namespace {

struct RealCase {
  double value;
  int size;
  int decimals;
  std::string text;
};

// The fixed-width double form. Several of these differ from a correctly rounded conversion of the stored
// double on purpose: 1.005, 2.675, 0.15 and 12.345675 are stored just below their halfway points.
TEST(FixedWidthReal, Cases) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<RealCase> cases = {
      // Coordinates read from or written into N(10,5).
      {52.3702, 10, 5, "  52.37020"},
      {-0.5, 10, 5, "  -0.50000"},
      {-179.99999, 10, 5, "-179.99999"},
      {0.0, 10, 5, "   0.00000"},
      {-0.0, 10, 5, "   0.00000"},
      {12.345675, 10, 5, "  12.34568"},
      {10000.0, 10, 5, "**********"},
      {-1000.0, 10, 5, "**********"},
      {9999.99999, 10, 5, "9999.99999"},
      {-999.99999, 10, 5, "-999.99999"},
      {9999.999995, 10, 5, "**********"},   // rounds up into a fifth integer digit
      {-999.999995, 10, 5, "**********"},   // rounds up to -1000: no room for the sign
      {-0.000004, 10, 5, "   0.00000"},
      {-0.000006, 10, 5, "  -0.00001"},
      {0.000005, 10, 5, "   0.00001"},
      // The worked examples of the delimited import into N(10,5).
      {52.3702157, 10, 5, "  52.37022"},
      {4.8951679, 10, 5, "   4.89517"},
      {-122.41941, 10, 5, "-122.41941"},
      {12345.6, 10, 5, "**********"},
      {-1234.5, 10, 5, "**********"},
      // Values stored just below the halfway point still round up.
      {1.005, 4, 2, "1.01"},
      {2.675, 4, 2, "2.68"},
      {0.15, 3, 1, "0.2"},
      {1.005, 13, 2, "         1.01"},
      {2.675, 13, 2, "         2.68"},
      // LOG results as STR writes them: 13 characters, 2 decimals.
      {std::log(1.0), 13, 2, "         0.00"},
      {std::log(2.0), 13, 2, "         0.69"},
      {std::log(3.0), 13, 2, "         1.10"},
      {std::log(100.0), 13, 2, "         4.61"},
      {std::log(1000.0), 13, 2, "         6.91"},
      {-inf, 23, 2, std::string(23, '*')},
      {inf, 13, 2, std::string(13, '*')},
      {std::nan(""), 10, 5, "**********"},
      // Without decimals every position is an integer position.
      {0.5, 3, 0, "  1"},
      {0.4, 3, 0, "  0"},
      {-0.4, 3, 0, "  0"},
      {-0.6, 3, 0, " -1"},
      {-2.5, 3, 0, " -3"},
      {99.5, 3, 0, "100"},
      {99.5, 2, 0, "**"},
      {-9.6, 2, 0, "**"},
      {123.0, 3, 0, "123"},
      {1234.0, 3, 0, "***"},
      // A 4 followed by nines rounds up only when the nines reach the seventeenth significant digit:
      // 9.572705 is stored as 9.57270499999999991..., whose nines stop one digit short.
      {-9.572705, 10, 5, "  -9.57270"},
      // Only 16 significant digits are produced; the rest are zeros.
      {1234567890123456789.0, 20, 0, " 1234567890123457000"},
      {0.1, 22, 20, "0.10000000000000000000"},
      {123456789.123456789, 20, 10, "123456789.1234568000"},
      // Either side of 2^32, where the integer digits leave the double quotients for integer division.
      {4294967295.0, 12, 0, "  4294967295"},
      {4294967296.0, 12, 0, "  4294967296"},
      {4294967296.5, 14, 1, "  4294967296.5"},
      {4294967296005.0, 20, 0, "       4294967296005"},
      // Either side of 8, from where every fraction is a whole number of 2^-49 and the decimal digits are
      // counted in those units; 8.135 is stored below its halfway point and still rounds up.
      {7.99999, 10, 5, "   7.99999"},
      {8.00001, 10, 5, "   8.00001"},
      {-48.85661, 10, 5, " -48.85661"},
      {8.125, 10, 2, "      8.13"},
      {8.135, 10, 2, "      8.14"},
      {8.0 + 1.0 / 3.0, 20, 17, " 8.33333333333333400"},
      {1.0 / 3.0, 20, 18, "0.333333333333333300"},
      // A size without integer positions overflows; a negative decimal count counts as 0.
      {0.5, 2, 1, "**"},
      {7.0, 3, -2, "  7"},
      {1.0, 0, 0, ""},
  };
  for (const RealCase& c : cases) {
    EXPECT_EQ(FixedWidthReal(c.value, c.size, c.decimals), c.text)
        << "value " << c.value << " size " << c.size << " decimals " << c.decimals;
  }
}

struct IntegerCase {
  std::int64_t value;
  int size;
  int decimals;
  std::string text;
};

TEST(FixedWidthInteger, Cases) {
  const std::vector<IntegerCase> cases = {
      {-5, 6, 2, " -5.00"},
      {123456, 5, 0, "*****"},
      {12345, 5, 0, "12345"},
      {-1234, 5, 0, "-1234"},
      {-12345, 5, 0, "*****"},
      {0, 3, 0, "  0"},
      {10, 3, 0, " 10"},
      {7, 10, 5, "   7.00000"},
      {10000, 10, 5, "**********"},
      {1, 2, 1, "**"},
      {std::numeric_limits<std::int64_t>::min(), 20, 0, "-9223372036854775808"},
      {std::numeric_limits<std::int64_t>::min(), 19, 0, std::string(19, '*')},
      {42, 0, 0, ""},
  };
  for (const IntegerCase& c : cases) {
    EXPECT_EQ(FixedWidthInteger(c.value, c.size, c.decimals), c.text)
        << "value " << c.value << " size " << c.size << " decimals " << c.decimals;
  }
}

TEST(FixedWidth, ChoosesTheFormByKind) {
  EXPECT_EQ(FixedWidth(Number::Integer(-5), 6, 2), " -5.00");
  EXPECT_EQ(FixedWidth(Number::Real(2.675, 1, 2), 4, 2), "2.68");
}

TEST(IsOverflowText, OnlyAsterisks) {
  EXPECT_TRUE(IsOverflowText("**********"));
  EXPECT_FALSE(IsOverflowText(""));
  EXPECT_FALSE(IsOverflowText("  52.37020"));
  EXPECT_FALSE(IsOverflowText("*** "));
}

struct ParseCase {
  std::string bytes;
  double value;
  bool had_point;
  int digits;
};

TEST(ParseNumericText, Cases) {
  const std::vector<ParseCase> cases = {
      {"  52.37020", 52.3702, true, 7},
      {"-122.41941", -122.41941, true, 8},
      {"          ", 0.0, false, 0},
      {"**********", 0.0, false, 0},
      {"", 0.0, false, 0},
      {"latitude", 0.0, false, 0},
      {"1e5", 1.0, false, 1},
      {"- 5", 0.0, false, 0},
      {"+7", 7.0, false, 1},
      {".5", 0.5, true, 1},
      {"-.5", -0.5, true, 1},
      {"1.2.3", 1.2, true, 2},
      {"\t\r\n 12", 12.0, false, 2},
      {"52,37", 52.0, false, 2},
      {"4.8951679", 4.8951679, true, 8},
      {"        17", 17.0, false, 2},
      {"     0", 0.0, false, 1},
      {"   -17", -17.0, false, 2},
      {"17  ", 17.0, false, 2},
      {"9999999999999999999", 9999999999999999999.0, false, 19},
      {"99999999999999999999", 99999999999999999999.0, false, 20},
      // 22 places is the last scale divided by an exact power of ten; 23 goes to the decimal text reading.
      {"0.0000000000000000000012", 1.2e-21, true, 23},
      {"0.00000000000000000000012", 1.2e-22, true, 24},
  };
  for (const ParseCase& c : cases) {
    const NumericText parsed = ParseNumericText(c.bytes);
    EXPECT_EQ(parsed.value, c.value) << '"' << c.bytes << '"';
    EXPECT_EQ(parsed.had_point, c.had_point) << '"' << c.bytes << '"';
    EXPECT_EQ(parsed.digits, c.digits) << '"' << c.bytes << '"';
  }
}

TEST(ParseNumericText, IntegerRange) {
  EXPECT_EQ(ParseNumericText("   12").integer, 12);
  EXPECT_TRUE(ParseNumericText("   12").fits_integer);
  EXPECT_EQ(ParseNumericText("-9223372036854775808").integer, std::numeric_limits<std::int64_t>::min());
  EXPECT_TRUE(ParseNumericText("9223372036854775807").fits_integer);
  EXPECT_FALSE(ParseNumericText("9223372036854775808").fits_integer);
  // Beyond 64 bits the value is still the integer of all digits, rounded once.
  const NumericText huge = ParseNumericText("123456789012345678901234567890");
  EXPECT_FALSE(huge.fits_integer);
  EXPECT_EQ(huge.value, 123456789012345678901234567890.0);
  // Around the largest 64-bit value the last digit decides whether the digits still fit; none may wrap.
  for (const char* digits : {"18446744073709551615", "18446744073709551616", "18446744073709551625"}) {
    SCOPED_TRACE(digits);
    EXPECT_EQ(ParseNumericText(digits).value, std::strtod(digits, nullptr));
    EXPECT_FALSE(ParseNumericText(digits).fits_integer);
  }
  EXPECT_EQ(ParseNumericText("1.5").integer, 0);  // a point: no integer value
}

TEST(ParseNumericText, LongDigitRunsKeepTheirValue) {
  // More digits than a double's range has powers of ten: the value is still that of the decimal text.
  const std::string long_fraction = "0." + std::string(95, '0') + "4" + std::string(340, '0');
  EXPECT_DOUBLE_EQ(ParseNumericText(long_fraction).value, 4e-96);
  const std::string long_number = "-1" + std::string(300, '0') + "." + std::string(40, '0');
  EXPECT_DOUBLE_EQ(ParseNumericText(long_number).value, -1e300);
  EXPECT_DOUBLE_EQ(ParseNumericText("0." + std::string(30, '0') + "25").value, 2.5e-31);
  EXPECT_EQ(ParseNumericText("1" + std::string(400, '0')).value, HUGE_VAL);
}

TEST(DefaultWidth, MagnitudeRule) {
  EXPECT_EQ(DefaultWidth(0.0), 10);
  EXPECT_EQ(DefaultWidth(9999999999.0), 10);
  EXPECT_EQ(DefaultWidth(10000000000.0), 20);
  EXPECT_EQ(DefaultWidth(-999999999.0), 10);
  EXPECT_EQ(DefaultWidth(-1000000000.0), 20);
  EXPECT_EQ(DefaultWidth(-std::numeric_limits<double>::infinity()), 20);
}

}  // namespace
}  // namespace tambrix::value
