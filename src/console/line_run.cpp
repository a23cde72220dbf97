/*
 * Finds single lines in a run whose bytes lie in one buffer. Find walks the pieces from the front
 * to a line's piece and its place there, which Start, Text and Ordinary build on.
 */
#include "console/line_run.h"

#include <algorithm>

namespace tambrix::console {

// The rare paths (a line at a time, a run cut short) look lines up piece by piece.
std::pair<const LineRun::Piece*, std::size_t> LineRun::Find(std::size_t i) const {
  for (const Piece& piece : pieces_) {
    const std::size_t lines = piece.block != nullptr ? piece.block->Lines().size() : 1;
    if (i < lines) return {&piece, i};
    // After a block of 3 lines, i = 4 becomes 1 for the pieces that follow.
    i -= lines;
  }
  return {nullptr, 0};
}

// `piece` must be the element inside pieces_, not a copy, since its index comes from its address.
std::size_t LineRun::End(const Piece& piece) const {
  const std::size_t next = static_cast<std::size_t>(&piece - pieces_.data()) + 1;
  return next < pieces_.size() ? pieces_[next].start : bytes_.size();
}

std::size_t LineRun::Start(std::size_t i) const {
  if (i == 0) return 0;
  if (i >= count_) return bytes_.size();
  const auto [piece, line] = Find(i);
  if (piece == nullptr) return bytes_.size();
  std::size_t start = piece->start;
  if (piece->block != nullptr) {
    const std::vector<LineBlock::Line>& lines = piece->block->Lines();
    for (std::size_t k = 0; k < line; ++k) start += 2 + lines[k].text.size();
  }
  return start;
}

// `i` must be below Count(), since the piece is used without a null test.
std::string_view LineRun::Text(std::size_t i) const {
  const auto [piece, line] = Find(i);
  if (piece->block != nullptr) return piece->block->Lines()[line].text;
  const std::size_t start = piece->start + 2;
  return {bytes_.data() + start, End(*piece) - start};
}

bool LineRun::Ordinary(std::size_t i) const {
  const auto [piece, line] = Find(i);
  return piece->block != nullptr ? piece->block->Lines()[line].ordinary : piece->ordinary;
}

int LineRun::ScreenOperations(std::size_t count) const {
  if (count >= count_) return screen_operations_;
  int operations = 0;
  for (std::size_t i = 0; i < count; ++i) operations += Text(i).empty() ? 1 : 2;
  return operations;
}

}  // namespace tambrix::console
