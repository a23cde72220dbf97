/*
 * Holds the cells as a ring of rows and draws queued bottom lines late. Apart from the calls that
 * queue lines, whatever reads or changes cells from outside first empties the queue through
 * DrawQueuedLines. PlaceText, ScrollRows and DrawLineAtBottom skip that step because DrawQueue
 * itself is built on them. Changes write cells_ and row_text_ together and mark the rows they
 * touch.
 */
#include "console/screen.h"

#include <algorithm>

namespace tambrix::console {

// At least one row and one column, since the ring index is taken modulo rows_ and line lengths are
// divided by the width.
Screen::Screen(int rows, int columns)
    : rows_(std::max(rows, 1)),
      columns_(std::max(columns, 1)),
      cells_(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(columns_)),
      row_text_(cells_.size(), ' '),
      dirty_(static_cast<std::size_t>(rows_), 1),
      queue_(static_cast<std::size_t>(rows_)) {}

const Cell& Screen::At(int row, int column) {
  DrawQueuedLines();
  return cells_[RowStart(row) + static_cast<std::size_t>(column)];
}

void Screen::Touch(int row) {
  dirty_[static_cast<std::size_t>(row)] = 1;
  any_dirty_ = true;
}

void Screen::Put(int row, int column, std::uint8_t byte, std::uint8_t attribute) {
  DrawQueuedLines();
  if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return;
  const std::size_t index = RowStart(row) + static_cast<std::size_t>(column);
  cells_[index] = Cell{byte, attribute};
  row_text_[index] = static_cast<char>(byte);
  Touch(row);
}

void Screen::PutText(int row, int column, std::string_view bytes, std::uint8_t attribute) {
  DrawQueuedLines();
  PlaceText(row, column, bytes, attribute);
}

// Text starting left of the screen loses its hidden part: "abcdef" at column -3 shows "def" from
// column 0. At column 8 of 10 it shows "ab".
void Screen::PlaceText(int row, int column, std::string_view bytes, std::uint8_t attribute) {
  if (row < 0 || row >= rows_ || column >= columns_) return;
  if (column < 0) {
    const std::size_t skipped = std::min(bytes.size(), static_cast<std::size_t>(-static_cast<long>(column)));
    bytes.remove_prefix(skipped);
    column = 0;
  }
  const std::size_t count = std::min(bytes.size(), static_cast<std::size_t>(columns_ - column));
  if (count == 0) return;
  const std::size_t start = RowStart(row) + static_cast<std::size_t>(column);
  for (std::size_t i = 0; i < count; ++i) {
    cells_[start + i] = Cell{static_cast<std::uint8_t>(bytes[i]), attribute};
  }
  std::copy_n(bytes.data(), count, row_text_.data() + start);
  Touch(row);
}

void Screen::Fill(int top, int left, int bottom, int right, std::uint8_t byte, std::uint8_t attribute) {
  DrawQueuedLines();
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, rows_ - 1);
  right = std::min(right, columns_ - 1);
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) Put(row, column, byte, attribute);
  }
}

void Screen::ScrollUp(int count) {
  DrawQueuedLines();
  ScrollRows(count);
}

void Screen::ScrollRows(int count) {
  if (count <= 0) return;
  count = std::min(count, rows_);
  // The rows leaving at the top become the ones entering at the bottom, so they still hold old
  // text and are blanked below. With 25 rows and top_ 20, a count of 7 gives top_ 2 and clears
  // rows 18 to 24.
  top_ = (top_ + count) % rows_;
  const std::size_t width = static_cast<std::size_t>(columns_);
  for (int row = rows_ - count; row < rows_; ++row) {
    const std::size_t start = RowStart(row);
    std::fill_n(cells_.begin() + static_cast<long>(start), width, Cell{});
    std::fill_n(row_text_.begin() + static_cast<long>(start), width, ' ');
  }
  std::fill(dirty_.begin(), dirty_.end(), 1);
  any_dirty_ = true;
}

// The slot must be the one at queue_next_, as NextSlot then moves past it.
void Screen::QueueUncommon(QueuedLine& slot, std::string_view text) {
  const std::size_t width = static_cast<std::size_t>(columns_);
  const std::size_t rows = static_cast<std::size_t>(rows_);
  // At 80 columns, 200 bytes wrap twice and scroll 3 rows; exactly 80 scroll 2, the last one
  // empty. On 25 rows, 2400 bytes would take 31, so the first 480 are dropped.
  const std::size_t wraps = text.size() / width;
  if (wraps < rows) {
    slot.scrolls = 1 + static_cast<int>(wraps);
  } else {
    // The line fills 1 + wraps rows, of which only the last screenful stays: its leading whole rows are
    // dropped, which leaves the same rows and the same cursor column. It still hides every line before it.
    text.remove_prefix((wraps + 1 - rows) * width);
    slot.scrolls = rows_;
  }
  MakeRoom(slot, text.size());
  std::copy_n(text.data(), text.size(), slot.bytes.data());
  slot.length = text.size();
  slot.joined = false;
  NextSlot();
}

void Screen::MakeRoom(QueuedLine& slot, std::size_t size) {
  if (slot.bytes.size() < size) {
    slot.bytes.resize(size);
  } else if (slot.bytes.size() > kSlotRoomKept && size <= kSlotRoomKept) {
    slot.bytes = std::string(kSlotRoomKept, ' ');
  }
}

bool Screen::AddJoinedLinesAtBottom(std::string_view joined, int count) {
  if (!TakesLinesAtBottom()) return false;
  if (count <= 0) return true;
  // The whole batch takes one slot. The count must match the lines in `joined`, since DrawQueue
  // goes by `scrolls` when it picks slots.
  QueuedLine& slot = queue_[static_cast<std::size_t>(queue_next_)];
  MakeRoom(slot, joined.size());
  if (!joined.empty()) std::memcpy(slot.bytes.data(), joined.data(), joined.size());
  slot.length = joined.size();
  slot.scrolls = count;
  slot.joined = true;
  NextSlot();
  return true;
}

void Screen::DrawQueue() {
  // With the cursor on the bottom row every new row scrolls the screen, so whatever was on it, and every
  // line before them, is gone once the later lines have scrolled by a screenful of rows.
  int shown = 0;
  // Walks back from the newest slot. If the newest three scroll 10, 12 and 8 rows on a 25-row
  // screen, the sum reaches 30 and older slots are skipped; drawing then runs forward from the
  // oldest one picked.
  int scrolled = 0;
  int index = queue_next_;
  while (shown < queued_count_ && scrolled < rows_) {
    index = (index == 0 ? rows_ : index) - 1;
    scrolled += queue_[static_cast<std::size_t>(index)].scrolls;
    ++shown;
  }
  queued_count_ = 0;
  for (; shown > 0; --shown) {
    const QueuedLine& line = queue_[static_cast<std::size_t>(index)];
    const std::string_view bytes(line.bytes.data(), line.length);
    if (!line.joined) {
      DrawLineAtBottom(bytes);
    } else {
      // Each line starts after its CR LF and ends at the next CR, which no line holds.
      for (std::size_t start = 2; start <= bytes.size(); ) {
        // For CR LF "ab" CR LF, "ab" runs from 2 to 4; start 6 then equals the size, which the
        // loop admits so that the closing empty line is drawn.
        const std::size_t end = std::min(bytes.find('\r', start), bytes.size());
        DrawLineAtBottom(bytes.substr(start, end - start));
        start = end + 2;
      }
    }
    if (++index == rows_) index = 0;
  }
}

void Screen::DrawLineAtBottom(std::string_view text) {
  const int bottom = rows_ - 1;
  const std::size_t width = static_cast<std::size_t>(columns_);
  ScrollRows(1);
  // A line that fills the width exactly still moves on to an empty row, matching the scrolls
  // QueueUncommon counted and leaving the cursor in column 0.
  while (text.size() >= width) {
    PlaceText(bottom, 0, text.substr(0, width), kStandardColour);
    text.remove_prefix(width);
    ScrollRows(1);
  }
  PlaceText(bottom, 0, text, kStandardColour);
  cursor_row_ = bottom;
  cursor_column_ = static_cast<int>(text.size());
}

SavedRegion Screen::Save(int top, int left, int bottom, int right) {
  DrawQueuedLines();
  SavedRegion region{std::max(top, 0), std::max(left, 0), std::min(bottom, rows_ - 1),
                     std::min(right, columns_ - 1), {}};
  for (int row = region.top; row <= region.bottom; ++row) {
    for (int column = region.left; column <= region.right; ++column) region.cells.push_back(At(row, column));
  }
  return region;
}

void Screen::Restore(const SavedRegion& region) {
  DrawQueuedLines();
  std::size_t next = 0;
  for (int row = region.top; row <= region.bottom; ++row) {
    for (int column = region.left; column <= region.right; ++column) {
      // Cells come in the order Save stored them. The index moves on even where Put ignores a
      // position, so the rest stay aligned.
      const Cell& cell = region.cells[next++];
      Put(row, column, cell.byte, cell.attribute);
    }
  }
}

void Screen::MarkPresented() {
  DrawQueuedLines();
  // The queue is drawn before this, as drawing it later would scroll and mark every row changed
  // again.
  std::fill(dirty_.begin(), dirty_.end(), 0);
  any_dirty_ = false;
}

int Screen::FreeRowBelow() {
  DrawQueuedLines();
  const int cursor_row = std::clamp(cursor_row_, 0, rows_ - 1);
  const int below_cursor = cursor_column_ > 0 ? cursor_row + 1 : cursor_row;
  // Looked at from the bottom up: while lines are being written the bottom row usually shows one.
  for (int row = rows_ - 1; row >= below_cursor; --row) {
    const std::size_t start = RowStart(row);
    for (std::size_t column = 0; column < static_cast<std::size_t>(columns_); ++column) {
      const Cell& cell = cells_[start + column];
      // The foreground does not matter: a space in 0x07 is blank, one in 0x70 is not.
      const bool blank = (cell.byte == ' ' || cell.byte == 0) && (cell.attribute & 0xF0) == 0;
      if (!blank) return row + 1;
    }
  }
  return below_cursor;
}

std::string_view Screen::RowText(int row) {
  DrawQueuedLines();
  // The ring never splits a row, so one view covers it. It looks into row_text_ and changes with
  // later drawing.
  return {row_text_.data() + RowStart(row), static_cast<std::size_t>(columns_)};
}

}  // namespace tambrix::console
