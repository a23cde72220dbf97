#pragma once
// Text in an SVG as text: a <text> element a reader can search, select and edit, in the picture's font, with
// a light halo drawn under its letters (paint-order) so that it reads over lines and land alike.

#include <string>
#include <string_view>

#include "picture/map_document.h"

namespace tambrix::picture {

struct SvgTextStyle {
  double size = 12;
  Colour fill;
};

// The element for valid UTF-8 `text` whose baseline starts at (x, y), its characters escaped.
std::string SvgText(double x, double y, std::string_view text, const SvgTextStyle& style);

// `elements` put into `svg` before its closing tag, so that they are drawn last.
void AppendToSvg(std::string& svg, std::string_view elements);

}  // namespace tambrix::picture
