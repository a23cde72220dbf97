#include "console/screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace tambrix::console {

namespace {

// Lines queued at the bottom row are drawn only when the screen is next read or changed, and then only those
// still on it. Whenever that happens the screen must be what drawing each line at once gives: here a second
// screen draws every line as it comes, with the public drawing operations, and the two are compared cell by
// cell, with the cursor and the rows marked for the backend.
enum LineSize { kEmpty, kOne, kNarrower, kWidth, kWider, kTwoRows, kScreenful, kScreenfulPlus3, kMegabytes };

std::size_t Length(LineSize size, int rows, int columns) {
  const std::size_t width = static_cast<std::size_t>(columns);
  const std::size_t screen = static_cast<std::size_t>(rows) * width;
  switch (size) {
    case kEmpty: return 0;
    case kOne: return 1;
    case kNarrower: return width - 1;
    case kWidth: return width;
    case kWider: return width + 1;
    case kTwoRows: return 2 * width;
    case kScreenful: return screen;
    case kScreenfulPlus3: return screen + 3;
    case kMegabytes: return 3 * 1024 * 1024 + 17;
  }
  return 0;
}

void DrawAtOnce(Screen& screen, std::string_view text) {
  const int bottom = screen.Rows() - 1;
  const std::size_t width = static_cast<std::size_t>(screen.Columns());
  screen.ScrollUp(1);
  while (text.size() >= width) {
    screen.PutText(bottom, 0, text.substr(0, width), kStandardColour);
    text.remove_prefix(width);
    screen.ScrollUp(1);
  }
  screen.PutText(bottom, 0, text, kStandardColour);
  screen.SetCursor(bottom, static_cast<int>(text.size()));
}

void ExpectSame(Screen& queued, Screen& drawn) {
  for (int row = 0; row < drawn.Rows(); ++row) {
    ASSERT_EQ(queued.RowText(row), drawn.RowText(row)) << "row " << row;
    for (int column = 0; column < drawn.Columns(); ++column) {
      ASSERT_EQ(queued.At(row, column), drawn.At(row, column)) << "row " << row << ", column " << column;
    }
    ASSERT_EQ(queued.RowDirty(row), drawn.RowDirty(row)) << "row " << row;
  }
  ASSERT_EQ(queued.AnyDirty(), drawn.AnyDirty());
  ASSERT_EQ(queued.CursorRow(), drawn.CursorRow());
  ASSERT_EQ(queued.CursorColumn(), drawn.CursorColumn());
}

TEST(ScreenLineQueue, QueuedLinesLeaveTheScreenAsDrawingEachAtOnce) {
  const std::vector<LineSize> all_sizes = {kEmpty,  kOne,     kNarrower,  kWidth,
                                           kWider, kTwoRows, kScreenful, kScreenfulPlus3};
  struct Case {
    const char* what;
    int rows, columns;
    int start_row;  // the cursor's row before the first line: the bottom row or below it
    std::vector<LineSize> sizes;  // repeated `repeat` times
    int repeat;
    int look_every;  // lines between looks at the screen; 0 looks only at the end
  };
  const Case cases[] = {
      {"every width, looked at only at the end", 25, 80, 24, all_sizes, 5, 0},
      {"every width, looked at now and then", 25, 80, 24, all_sizes, 5, 3},
      {"fewer lines than a screenful", 25, 80, 24, {kNarrower, kOne, kEmpty}, 3, 0},
      {"many screenfuls of short lines", 25, 80, 24, {kNarrower, kOne, kEmpty, kWider}, 500, 0},
      {"many screenfuls, looked at between", 25, 80, 24, {kNarrower, kOne, kEmpty, kWider}, 500, 97},
      {"a screenful in one line, then short ones", 25, 80, 24, {kScreenfulPlus3, kOne, kNarrower, kEmpty}, 3, 0},
      {"long lines only", 25, 80, 24, {kScreenful, kScreenfulPlus3, kTwoRows}, 4, 0},
      {"megabytes in one line, then short ones", 25, 80, 24, {kMegabytes, kOne, kEmpty, kWider}, 2, 0},
      {"megabytes in one line, looked at after it", 25, 80, 24, {kMegabytes, kOne}, 2, 1},
      {"cursor stored below the bottom", 25, 80, 40, {kWider, kOne}, 4, 0},
      {"one cell", 1, 1, 0, all_sizes, 4, 0},
      {"one row", 1, 10, 0, all_sizes, 4, 3},
      {"three narrow rows", 3, 4, 2, all_sizes, 4, 0},
      {"three narrow rows, looked at after every line", 3, 4, 2, all_sizes, 4, 1},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    Screen queued(test.rows, test.columns);
    Screen drawn(test.rows, test.columns);
    const int bottom = test.rows - 1;
    for (Screen* screen : {&queued, &drawn}) {
      for (int row = 0; row < test.rows; ++row) {
        screen->PutText(row, 0, "old " + std::to_string(row) + std::string(200, '#'), 0x1E);
      }
      screen->SetCursor(test.start_row, 7);
      screen->MarkPresented();
    }
    // The looks take turns: a read, and operations that change the screen, which must come after the queue.
    const std::function<void(Screen&)> looks[] = {
        [](Screen&) {},
        [&](Screen& screen) { screen.Put(bottom, test.columns - 1, 'Q', 0x4F); },
        [](Screen& screen) { screen.ScrollUp(1); },
        [&](Screen& screen) { screen.SetCursor(bottom, 2); },
        [&](Screen& screen) { screen.PutText(0, 0, "top", 0x4F); },
    };
    int line = 0;
    int look = 0;
    for (int round = 0; round < test.repeat; ++round) {
      for (LineSize size : test.sizes) {
        std::string text(Length(size, test.rows, test.columns), ' ');
        for (std::size_t k = 0; k < text.size(); ++k) text[k] = static_cast<char>('0' + (line * 7 + k) % 75);
        ASSERT_TRUE(queued.AddLineAtBottom(text));
        DrawAtOnce(drawn, text);
        ++line;
        if (test.look_every > 0 && line % test.look_every == 0) {
          SCOPED_TRACE("look after line " + std::to_string(line));
          const auto& change = looks[look++ % std::size(looks)];
          change(queued);
          change(drawn);
          ASSERT_NO_FATAL_FAILURE(ExpectSame(queued, drawn));
          queued.MarkPresented();
          drawn.MarkPresented();
        }
      }
    }
    ASSERT_NO_FATAL_FAILURE(ExpectSame(queued, drawn));
  }
}

// A line is queued only when the cursor stands on the bottom row (or below it); otherwise the caller draws it.
TEST(ScreenLineQueue, LineAboveTheBottomRowIsNotQueued) {
  Screen screen(5, 10);
  screen.SetCursor(3, 4);
  EXPECT_FALSE(screen.AddLineAtBottom("abc"));
  EXPECT_EQ(screen.RowText(4), std::string(10, ' '));
  EXPECT_EQ(screen.CursorRow(), 3);
  EXPECT_EQ(screen.CursorColumn(), 4);
}

}  // namespace
}  // namespace tambrix::console
