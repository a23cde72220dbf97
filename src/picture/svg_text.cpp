/*
 * Formats text as SVG elements and splices such elements into a finished SVG string.
 */
#include "picture/svg_text.h"

#include <cstdio>

namespace tambrix::picture {

std::string SvgText(double x, double y, std::string_view text, const SvgTextStyle& style) {
  char head[320];
  std::snprintf(head, sizeof head,
                "<text x=\"%.2f\" y=\"%.2f\" font-family=\"DejaVu Sans\" font-size=\"%.1f\" fill=\"#%02X%02X%02X\""
                " stroke=\"#FFFFFF\" stroke-opacity=\"0.85\" stroke-width=\"3\" stroke-linejoin=\"round\""
                " paint-order=\"stroke\">",
                x, y, style.size, style.fill.red, style.fill.green, style.fill.blue);
  std::string element = head;
  for (const char c : text) {
    // Quotes need no escape, since the text is never inside an attribute; the bytes of longer
    // UTF-8 characters match no case and pass unchanged.
    switch (c) {
      case '&': element += "&amp;"; break;
      case '<': element += "&lt;"; break;
      case '>': element += "&gt;"; break;
      default: element += c;
    }
  }
  return element + "</text>\n";
}

void AppendToSvg(std::string& svg, std::string_view elements) {
  const std::size_t end = svg.rfind("</svg>");
  // Without a closing tag the elements go at the end.
  svg.insert(end == std::string::npos ? svg.size() : end, elements);
}

}  // namespace tambrix::picture
