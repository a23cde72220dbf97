#include "value/text_match.h"

#include <iconv.h>
#include <utf8proc.h>

#include <cstdlib>
#include <optional>

#include "value/text_encoding.h"

namespace tambrix::value {

namespace {

bool ValidUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const int length = DecodeUtf8At(text, at).length;
    if (length <= 0) return false;
    at += static_cast<std::size_t>(length);
  }
  return true;
}

// The marks of the tables in code page 437 (its national variants), which is read with the screen's table.
bool CodePage437Mark(std::uint8_t mark) {
  switch (mark) {
    case 0x01: case 0x09: case 0x0B: case 0x0D: case 0x0F: case 0x11: case 0x15: case 0x18: case 0x19: case 0x1B:
      return true;
    default:
      return false;
  }
}

// The name iconv knows the single-byte code page of a table's mark by, for the pages read through it; the
// marks of Windows-1252 and of the pages of more than one byte a character name none.
const char* IconvPage(std::uint8_t mark) {
  switch (mark) {
    case 0x02: case 0x0A: case 0x0E: case 0x10: case 0x12: case 0x14: case 0x16: case 0x1A: case 0x1D: case 0x25:
    case 0x37:
      return "IBM850";
    case 0x1F: case 0x22: case 0x23: case 0x40: case 0x64: case 0x87: return "IBM852";
    case 0x6B: case 0x88: return "IBM857";
    case 0x24: return "IBM860";
    case 0x67: return "IBM861";
    case 0x1C: case 0x6C: return "IBM863";
    case 0x08: case 0x17: case 0x66: return "IBM865";
    case 0x26: case 0x65: return "IBM866";
    case 0x6A: case 0x86: return "CP737";
    case 0x50: case 0x7C: return "CP874";
    case 0xC8: return "CP1250";
    case 0xC9: return "CP1251";
    case 0xCB: return "CP1253";
    case 0xCA: return "CP1254";
    case 0x7D: return "CP1255";
    case 0x7E: return "CP1256";
    case 0xCC: return "CP1257";
    default: return nullptr;
  }
}

// `name` in UTF-8 from the code page `page`; nothing when the page has no character for a byte of it.
std::optional<std::string> ThroughIconv(std::string_view name, const char* page) {
  const iconv_t converter = iconv_open("UTF-8", page);
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string text(name.size() * 4, '\0');
  char* in = const_cast<char*>(name.data());
  std::size_t in_left = name.size();
  char* out = text.data();
  std::size_t out_left = text.size();
  std::size_t done = iconv(converter, &in, &in_left, &out, &out_left);
  // A page whose letters take the marks after them (1255) holds the last one back until it is flushed.
  if (done != static_cast<std::size_t>(-1)) done = iconv(converter, nullptr, nullptr, &out, &out_left);
  iconv_close(converter);
  if (done == static_cast<std::size_t>(-1) || in_left != 0) return std::nullopt;
  text.resize(text.size() - out_left);
  return text;
}

// The UTF-8 text without the blanks at its ends: space, tab, CR, LF and the no-break space (C2 A0).
std::string_view Trimmed(std::string_view text) {
  for (;;) {
    if (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' || text.front() == '\n')) {
      text.remove_prefix(1);
    } else if (text.starts_with("\xC2\xA0")) {
      text.remove_prefix(2);
    } else {
      break;
    }
  }
  for (;;) {
    if (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
      text.remove_suffix(1);
    } else if (text.ends_with("\xC2\xA0")) {
      text.remove_suffix(2);
    } else {
      break;
    }
  }
  return text;
}

// The key of a name of ASCII letters, digits and signs alone, as utf8proc would give it: its normal form is
// itself and its folding turns A to Z into a to z. Most names are such.
std::optional<std::string> AsciiKey(std::string_view name) {
  std::string key;
  key.reserve(name.size());
  for (const char byte : Trimmed(name)) {
    if (static_cast<unsigned char>(byte) >= 0x80) return std::nullopt;
    key += byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
  }
  return key;
}

}  // namespace

std::string DecodedName(std::string_view name, std::uint8_t mark) {
  if (ValidUtf8(name)) return std::string(name);
  std::string text;
  if (CodePage437Mark(mark)) {
    for (const char byte : name) AppendUtf8(text, CodePage437Character(static_cast<std::uint8_t>(byte)));
    return text;
  }
  if (const char* page = IconvPage(mark)) {
    if (std::optional<std::string> converted = ThroughIconv(name, page)) return *converted;
  }
  for (const char byte : name) AppendUtf8(text, Windows1252Character(static_cast<std::uint8_t>(byte)));
  return text;
}

std::string MatchKey(std::string_view name, std::uint8_t code_page_mark) {
  if (std::optional<std::string> key = AsciiKey(name)) return *key;
  const std::string decoded = DecodedName(name, code_page_mark);
  const std::string_view text = Trimmed(decoded);
  utf8proc_uint8_t* mapped = nullptr;
  const utf8proc_ssize_t length =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()), static_cast<utf8proc_ssize_t>(text.size()),
                   &mapped, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_CASEFOLD));
  if (length < 0) return std::string(text);  // valid UTF-8 always maps: only memory can run out
  std::string key(reinterpret_cast<const char*>(mapped), static_cast<std::size_t>(length));
  std::free(mapped);
  return key;
}

}  // namespace tambrix::value
