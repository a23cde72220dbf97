#pragma once
// Text made fit for the exports' markup: XML element and attribute text, and JSON strings. Names are already
// well-formed UTF-8 free of the control characters XML 1.0 forbids (the document's rules).

#include <string>
#include <string_view>

namespace tambrix::map {

// "&", "<", ">" and '"' escaped, and tab, line feed and carriage return as character references, so that an
// attribute's value reads back as it was.
std::string XmlText(std::string_view text);

// A JSON string, quotes included: '"', "\" and every control character escaped.
std::string JsonString(std::string_view text);

}  // namespace tambrix::map
