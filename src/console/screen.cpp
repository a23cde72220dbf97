#include "console/screen.h"

#include <algorithm>

namespace tambrix {
namespace {

// The queue is cut down to the lines still on the screen whenever it grows past either bound, which keeps
// it small however long the run of lines between two looks at the screen.
constexpr std::size_t kQueuedBytesLimit = 64 * 1024;
constexpr std::size_t kQueuedLinesLimit = 1024;

}  // namespace

Screen::Screen(int rows, int columns)
    : rows_(std::max(rows, 1)),
      columns_(std::max(columns, 1)),
      cells_(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(columns_)),
      row_text_(cells_.size(), ' '),
      dirty_(static_cast<std::size_t>(rows_), 1) {}

const Cell& Screen::At(int row, int column) const {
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

bool Screen::AddLineAtBottom(std::string_view text) {
  // Once a line is queued the cursor stands on the bottom row, so only the first one needs to look.
  if (queued_lines_.empty() && cursor_row_ < rows_ - 1) return false;
  // A line of a screenful of rows or more hides all before it; counting further changes nothing. Most lines
  // are narrower than the screen, and they are spared the division.
  const std::size_t width = static_cast<std::size_t>(columns_);
  const std::size_t wraps = text.size() < width ? 0 : std::min(text.size() / width, static_cast<std::size_t>(rows_));
  queued_lines_.push_back(QueuedLine{queued_text_.size(), text.size(), 1 + static_cast<int>(wraps)});
  queued_text_.append(text);
  if (queued_text_.size() >= kQueuedBytesLimit || queued_lines_.size() >= kQueuedLinesLimit) DropHiddenLines();
  return true;
}

void Screen::DropHiddenLines() {
  // With the cursor on the bottom row every new row scrolls the screen, so whatever was on it, and every
  // line before them, is gone once the last lines have scrolled by a screenful of rows.
  std::size_t first = queued_lines_.size();
  int kept_scrolls = 0;
  while (first > 0 && kept_scrolls < rows_) kept_scrolls += queued_lines_[--first].scrolls;
  if (first == 0) return;
  const std::size_t start = queued_lines_[first].offset;
  queued_text_.erase(0, start);
  queued_lines_.erase(queued_lines_.begin(), queued_lines_.begin() + static_cast<long>(first));
  for (QueuedLine& line : queued_lines_) line.offset -= start;
}

void Screen::DrawQueue() {
  DropHiddenLines();
  for (const QueuedLine& line : queued_lines_) {
    DrawLineAtBottom(std::string_view(queued_text_).substr(line.offset, line.length));
  }
  queued_lines_.clear();
  queued_text_.clear();
}

void Screen::DrawLineAtBottom(std::string_view text) {
  const int bottom = rows_ - 1;
  const std::size_t width = static_cast<std::size_t>(columns_);
  ScrollRows(1);
  while (text.size() >= width) {
    PlaceText(bottom, 0, text.substr(0, width), kStandardColour);
    text.remove_prefix(width);
    ScrollRows(1);
  }
  PlaceText(bottom, 0, text, kStandardColour);
  cursor_row_ = bottom;
  cursor_column_ = static_cast<int>(text.size());
}

SavedRegion Screen::Save(int top, int left, int bottom, int right) const {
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
      const Cell& cell = region.cells[next++];
      Put(row, column, cell.byte, cell.attribute);
    }
  }
}

void Screen::MarkPresented() {
  DrawQueuedLines();
  std::fill(dirty_.begin(), dirty_.end(), 0);
  any_dirty_ = false;
}

std::string_view Screen::RowText(int row) const {
  DrawQueuedLines();
  return {row_text_.data() + RowStart(row), static_cast<std::size_t>(columns_)};
}

}  // namespace tambrix
