#include "table/zero_field.h"

#include <gtest/gtest.h>

#include <string>

namespace tambrix::table {

using namespace tambrix::value;

namespace {

// Every width, from one byte to past the two-word compare: the zero field itself matches, and changing any
// one byte of it, to any other value, does not; nor does a field of another width.
TEST(ZeroField, MatchesExactlyTheBytesOfAZeroField) {
  for (int width = 1; width <= 20; ++width) {
    SCOPED_TRACE(width);
    const ZeroField zero(width);
    std::string field(static_cast<std::size_t>(width - 1), ' ');
    field += '0';
    EXPECT_TRUE(zero.Matches(field));
    for (std::size_t at = 0; at < field.size(); ++at) {
      for (int byte = 0; byte < 256; ++byte) {
        if (static_cast<char>(byte) == field[at]) continue;
        std::string changed = field;
        changed[at] = static_cast<char>(byte);
        ASSERT_FALSE(zero.Matches(changed)) << "byte " << byte << " at " << at;
      }
    }
    EXPECT_FALSE(zero.Matches(field.substr(1)));
    EXPECT_FALSE(zero.Matches(" " + field));
  }
}

}  // namespace
}  // namespace tambrix::table
