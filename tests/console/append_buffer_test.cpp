#include "console/append_buffer.h"

#include <gtest/gtest.h>

#include <string>

namespace tambrix::console {

namespace {

// Pieces of every size, one at a time and in pairs, through growth past several doublings and a clear:
// the buffer holds exactly the bytes appended since the clear.
TEST(AppendBuffer, HoldsEveryPieceInOrderThroughGrowth) {
  AppendBuffer buffer;
  std::string expected;
  for (const bool pairs : {false, true}) {
    for (std::size_t size = 0; size < 300; size += 7) {
      const std::string piece(size, static_cast<char>('a' + size % 26));
      if (pairs) {
        buffer.Append("\r\n", piece);
        expected += "\r\n" + piece;
      } else {
        buffer.Append(piece);
        expected += piece;
      }
    }
    const std::string large(100000, 'L');  // more than the room doubled once
    buffer.Append(large, "!");
    expected += large + "!";
    ASSERT_EQ(buffer.size(), expected.size());
    EXPECT_TRUE(std::string(buffer.data(), buffer.size()) == expected);
    buffer.clear();
    expected.clear();
    EXPECT_TRUE(buffer.empty());
  }
}

}  // namespace
}  // namespace tambrix::console
