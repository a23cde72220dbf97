#pragma once
// Lines that are output together again and again, such as the fixed lines of a map placemark, with the
// bytes line output puts into the alternate file for all of them (a line break before each) joined once.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tambrix::console {

class LineBlock {
 public:
  struct Line {
    std::string text;
    bool ordinary = true;  // holds no byte the console text writer acts on
  };

  LineBlock(std::initializer_list<std::string_view> lines);

  const std::vector<Line>& Lines() const { return lines_; }
  std::string_view Joined() const { return joined_; }
  // Every line ordinary, and the screen operations their line outputs count (two for a line with text,
  // one for an empty line).
  bool AllOrdinary() const { return all_ordinary_; }
  int ScreenOperations() const { return screen_operations_; }
  // The length of the longest line.
  std::size_t Widest() const { return widest_; }

 private:
  std::vector<Line> lines_;
  std::string joined_;
  bool all_ordinary_ = true;
  int screen_operations_ = 0;
  std::size_t widest_ = 0;
};

}  // namespace tambrix::console
