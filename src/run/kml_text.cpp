#include "run/kml_text.h"

namespace tambrix::run {

std::string EscapeElementText(std::string_view name) {
  std::string text;
  text.reserve(name.size());
  for (const char byte : name) {
    switch (byte) {
      case '&': text += "&amp;"; break;
      case '<': text += "&lt;"; break;
      case '>': text += "&gt;"; break;
      default: text += byte; break;
    }
  }
  return text;
}

std::string EscapeCdataText(std::string_view name) {
  constexpr std::string_view kEnd = "]]>";
  std::string text;
  text.reserve(name.size());
  std::size_t start = 0;
  for (std::size_t found = name.find(kEnd); found != std::string_view::npos; found = name.find(kEnd, start)) {
    text.append(name.substr(start, found - start));
    text += "]]]]><![CDATA[>";
    start = found + kEnd.size();
  }
  text.append(name.substr(start));
  return text;
}

}  // namespace tambrix::run
