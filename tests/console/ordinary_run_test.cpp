#include "console/ordinary_run.h"

#include <gtest/gtest.h>

#include <string>

namespace tambrix::console {
namespace {

// Every length up to past the sixteen and eight bytes looked at together, every offset: the run ends at the
// first byte the text writer acts on, and no other byte (other bytes below 14 among them) ends it.
TEST(OrdinaryRun, EndsAtTheFirstWriterControlByteAtAnyOffsetOfAnyLength) {
  for (std::size_t length = 0; length <= 40; ++length) {
    SCOPED_TRACE(length);
    for (const char other : {'a', '\x01', '\t', '\0', '\x0c', '\x0e', '\x80'}) {
      EXPECT_EQ(OrdinaryRun(std::string(length, other)), length) << static_cast<int>(other);
    }
    for (std::size_t at = 0; at < length; ++at) {
      for (const char control : {'\r', '\n', '\b', '\a'}) {
        std::string text(length, 'a');
        text[at] = control;
        EXPECT_EQ(OrdinaryRun(text), at) << "at " << at << ", byte " << static_cast<int>(control);
        if (at + 1 < length) text[length - 1] = '\r';  // a later one changes nothing
        EXPECT_EQ(OrdinaryRun(text), at);
      }
    }
  }
}

}  // namespace
}  // namespace tambrix::console
