#pragma once
// A colour as cairo's SVG spells it, for tests that look for a stroke or a fill in a picture's SVG.

#include <cstdint>
#include <cstdio>
#include <string>

#include "map/map_content.h"

namespace tambrix::testing {

// cairo spells a colour as percentages of each channel, six decimals at most and no zeros after the last.
inline std::string SvgColour(map::Colour colour) {
  std::string text = "rgb(";
  for (const std::uint8_t channel : {colour.red, colour.green, colour.blue}) {
    char number[32];
    std::snprintf(number, sizeof number, "%f", channel * 100 / 255.0);
    std::string spelled = number;
    spelled.erase(spelled.find_last_not_of('0') + 1);
    if (spelled.back() == '.') spelled.pop_back();
    text += spelled + "%,";
  }
  text.back() = ')';
  return text;
}

}  // namespace tambrix::testing
