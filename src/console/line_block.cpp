/*
 * Copies the lines and works out their joined bytes and totals once, at construction.
 */
#include "console/line_block.h"

#include "console/ordinary_run.h"

namespace tambrix::console {

LineBlock::LineBlock(std::initializer_list<std::string_view> lines) {
  for (const std::string_view line : lines) {
    lines_.push_back(Line{std::string(line), OrdinaryRun(line) == line.size()});
    // Lines "ab" and "" join to six bytes: CR LF a b CR LF.
    joined_.append("\r\n").append(line);
    all_ordinary_ = all_ordinary_ && lines_.back().ordinary;
    screen_operations_ += line.empty() ? 1 : 2;
    if (line.size() > widest_) widest_ = line.size();
  }
}

}  // namespace tambrix::console
