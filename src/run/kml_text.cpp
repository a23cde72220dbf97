/*
 * Turns raw name bytes into text an XML document can hold, then escapes it for the place where it
 * will stand. Both escapers first run the name through the same cleaning, which copies plain ASCII
 * as it is, tries UTF-8 next and falls back to Windows-1252 for the whole name. An empty name
 * gives an empty string.
 */
#include "run/kml_text.h"

#include <array>
#include <cstdint>

#include "run/run_constants.h"
#include "value/text_encoding.h"

namespace tambrix::run {

namespace {

bool AllowedControl(unsigned char byte) { return byte == '\t' || byte == '\n' || byte == '\r'; }

// The bytes of `name` that stay when it is valid UTF-8; false when it is not.
bool KeptUtf8(std::string_view name, std::size_t field_width, std::string& kept) {
  kept.clear();
  kept.reserve(name.size());
  for (std::size_t at = 0; at < name.size();) {
    const int length = value::DecodeUtf8At(name, at).length;
    // A length of 0 is accepted only when the name fills its field; in a shorter name the next
    // test rejects the UTF-8 reading.
    if (length == 0 && name.size() >= field_width) return true;  // cut by the field: the rest is left out
    if (length <= 0) return false;
    const std::string_view sequence = name.substr(at, static_cast<std::size_t>(length));
    const bool not_a_character = sequence == "\xEF\xBF\xBE" || sequence == "\xEF\xBF\xBF";
    const auto first = static_cast<unsigned char>(sequence[0]);
    if (!not_a_character && (first >= 0x20 || AllowedControl(first))) kept.append(sequence);
    at += static_cast<std::size_t>(length);
  }
  return true;
}

std::string FromWindows1252(std::string_view name) {
  std::string text;
  text.reserve(name.size() + name.size() / 2);
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 && !AllowedControl(byte)) continue;
    value::AppendUtf8(text, value::Windows1252Character(byte));
  }
  return text;
}

bool PlainText(std::string_view name) {
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 || (byte < 0x20 && !AllowedControl(byte))) return false;
  }
  return true;
}

}  // namespace

std::string WellFormedName(std::string_view name, std::size_t field_width) {
  if (PlainText(name)) return std::string(name);
  std::string kept;
  // On failure kept may hold a partial result, so the fallback restarts from the raw bytes: one
  // bad byte makes a valid C3 A9 elsewhere come out as two characters.
  if (KeptUtf8(name, field_width, kept)) return kept;
  return FromWindows1252(name);
}

std::string WellFormedPlaceName(std::string_view name) {
  return WellFormedName(name, static_cast<std::size_t>(kPlaceNameWidth));
}

std::string EscapeElementText(std::string_view name) {
  const std::string well_formed = WellFormedPlaceName(name);
  std::string text;
  text.reserve(well_formed.size());
  // Single bytes suffice, since every byte of a multibyte UTF-8 character is at least 0x80.
  for (const char byte : well_formed) {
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
  // Cleaning must precede the search: dropping the control byte from "]]\x01>" creates a
  // terminator.
  const std::string well_formed = WellFormedPlaceName(name);
  const std::string_view source = well_formed;
  std::string text;
  text.reserve(source.size());
  std::size_t start = 0;
  for (std::size_t found = source.find(kEnd); found != std::string_view::npos; found = source.find(kEnd, start)) {
    text.append(source.substr(start, found - start));
    text += "]]]]><![CDATA[>";
    // For "a]]>b", start becomes 4 and the last append adds "b".
    start = found + kEnd.size();
  }
  text.append(source.substr(start));
  return text;
}

}  // namespace tambrix::run
