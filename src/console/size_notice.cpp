#include "console/size_notice.h"

#include <algorithm>

namespace tambrix::console {

bool Holds(ScreenSize size, ScreenSize needed) { return size.rows >= needed.rows && size.columns >= needed.columns; }

ScreenSize ModelSize(ScreenSize start, ScreenSize needed) {
  return {std::max(start.rows, needed.rows), std::max(start.columns, needed.columns)};
}

std::string SizeNotice(ScreenSize needed, ScreenSize size) {
  // The needed size comes first, so that the part a narrow terminal still shows is the part that helps.
  std::string line = "tambrix needs " + std::to_string(needed.columns) + " x " + std::to_string(needed.rows) +
                     ", terminal is " + std::to_string(size.columns) + " x " + std::to_string(size.rows);
  line.resize(std::min(line.size(), static_cast<std::size_t>(std::max(size.columns, 0))));
  return line;
}

Drawing SizeGate::Next() {
  if (!Holds(size_, needed_)) {
    const bool draw = lost_ || !notice_up_;
    lost_ = false;
    notice_up_ = true;
    return draw ? Drawing::kNotice : Drawing::kNothing;
  }
  // The notice went up over the screen, so the screen comes back whole, whatever the device kept.
  const bool whole = lost_ || notice_up_;
  lost_ = false;
  notice_up_ = false;
  return whole ? Drawing::kWholeScreen : Drawing::kChangedRows;
}

}  // namespace tambrix::console
