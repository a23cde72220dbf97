#pragma once
// Place names made safe for the KML document. Names keep every byte except the few that would break the XML:
// "&", "<" and ">" in element text, and the "]]>" that would end a CDATA section early.

#include <string>
#include <string_view>

namespace tambrix::run {

// "&" -> "&amp;", "<" -> "&lt;", ">" -> "&gt;"; every other byte, 0x80 to 0xFF included, unchanged.
std::string EscapeElementText(std::string_view name);

// Every "]]>" becomes "]]]]><![CDATA[>", which closes the section after "]]" and reopens it before ">".
std::string EscapeCdataText(std::string_view name);

}  // namespace tambrix::run
