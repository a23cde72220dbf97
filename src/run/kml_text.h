#pragma once
// Place names made fit for the KML document, which is XML 1.0 in UTF-8. geo.dbf keeps a name's bytes as the
// geocoder's answer gave them; only the document's copy changes:
// - a name in valid UTF-8 keeps its bytes, but for an incomplete character at its end when the name fills
//   its field (the field cut it there), which is left out;
// - a name holding any other byte that is not UTF-8 was saved in Windows-1252, the usual spreadsheet
//   encoding: each byte becomes its character's UTF-8 bytes (the five bytes that encoding leaves undefined
//   become the code points of the same number);
// - control characters XML 1.0 does not allow (below 0x20 but tab, line feed and carriage return; U+FFFE and
//   U+FFFF) are left out;
// - "&", "<" and ">" in element text, and the "]]>" that would end a CDATA section early, are escaped.

#include <cstddef>
#include <string>
#include <string_view>

namespace tambrix::run {

// `name` as valid UTF-8 free of the control characters XML 1.0 forbids, by the rules above; `field_width` is
// the width of the field the name was read from, in bytes.
std::string WellFormedName(std::string_view name, std::size_t field_width);
// The same for a place name read from geo.dbf's WORD.
std::string WellFormedPlaceName(std::string_view name);

// A place name from WORD, well formed, for element text: "&" -> "&amp;", "<" -> "&lt;", ">" -> "&gt;".
std::string EscapeElementText(std::string_view name);

// A place name from WORD, well formed, for a CDATA section: every "]]>" becomes "]]]]><![CDATA[>", which
// closes the section after "]]" and reopens it before ">".
std::string EscapeCdataText(std::string_view name);

}  // namespace tambrix::run
