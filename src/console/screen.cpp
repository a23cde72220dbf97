#include "console/screen.h"

#include <algorithm>

namespace tambrix {

Screen::Screen(int rows, int columns)
    : rows_(std::max(rows, 1)),
      columns_(std::max(columns, 1)),
      cells_(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(columns_)),
      row_text_(cells_.size(), ' '),
      dirty_(static_cast<std::size_t>(rows_), 1) {}

const Cell& Screen::At(int row, int column) const {
  return cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
                static_cast<std::size_t>(column)];
}

void Screen::Touch(int row) {
  dirty_[static_cast<std::size_t>(row)] = 1;
  any_dirty_ = true;
}

void Screen::Put(int row, int column, std::uint8_t byte, std::uint8_t attribute) {
  if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return;
  const std::size_t index =
      static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(column);
  cells_[index] = Cell{byte, attribute};
  row_text_[index] = static_cast<char>(byte);
  Touch(row);
}

void Screen::PutText(int row, int column, std::string_view bytes, std::uint8_t attribute) {
  if (row < 0 || row >= rows_) return;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const long target = static_cast<long>(column) + static_cast<long>(i);
    if (target >= columns_) break;
    if (target >= 0) Put(row, static_cast<int>(target), static_cast<std::uint8_t>(bytes[i]), attribute);
  }
}

void Screen::Fill(int top, int left, int bottom, int right, std::uint8_t byte, std::uint8_t attribute) {
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, rows_ - 1);
  right = std::min(right, columns_ - 1);
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) Put(row, column, byte, attribute);
  }
}

void Screen::ScrollUp(int count) {
  if (count <= 0) return;
  count = std::min(count, rows_);
  const std::size_t width = static_cast<std::size_t>(columns_);
  const std::size_t shift = static_cast<std::size_t>(count) * width;
  std::move(cells_.begin() + static_cast<long>(shift), cells_.end(), cells_.begin());
  std::move(row_text_.begin() + static_cast<long>(shift), row_text_.end(), row_text_.begin());
  std::fill(cells_.end() - static_cast<long>(shift), cells_.end(), Cell{});
  std::fill(row_text_.end() - static_cast<long>(shift), row_text_.end(), ' ');
  for (int row = 0; row < rows_; ++row) Touch(row);
}

SavedRegion Screen::Save(int top, int left, int bottom, int right) const {
  SavedRegion region{std::max(top, 0), std::max(left, 0), std::min(bottom, rows_ - 1),
                     std::min(right, columns_ - 1), {}};
  for (int row = region.top; row <= region.bottom; ++row) {
    for (int column = region.left; column <= region.right; ++column) region.cells.push_back(At(row, column));
  }
  return region;
}

void Screen::Restore(const SavedRegion& region) {
  std::size_t next = 0;
  for (int row = region.top; row <= region.bottom; ++row) {
    for (int column = region.left; column <= region.right; ++column) {
      const Cell& cell = region.cells[next++];
      Put(row, column, cell.byte, cell.attribute);
    }
  }
}

void Screen::MarkPresented() {
  std::fill(dirty_.begin(), dirty_.end(), 0);
  any_dirty_ = false;
}

std::string_view Screen::RowText(int row) const {
  return {row_text_.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_),
          static_cast<std::size_t>(columns_)};
}

}  // namespace tambrix
