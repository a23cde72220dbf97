#pragma once
// Two names equal as text, as a reader means them, though their bytes differ: one written in upper case, one
// padded with a tab or a no-break space from a pasted cell, one with its accents as combining marks, one in
// another encoding. Both are compared in the form MatchKey gives, made with utf8proc (Unicode normal form C
// and full case folding).

#include <cstdint>
#include <string>
#include <string_view>

namespace tambrix::value {

// The code-page mark of a table that has none (and of a name that comes from no table).
inline constexpr std::uint8_t kNoCodePage = 0;

// `name` as the text it is compared as: decoded (as UTF-8 where its bytes are valid UTF-8; else in the
// single-byte code page that `code_page_mark`, a table header's byte 29, names, when that page has a
// character for each byte: 437, 737, 850, 852, 857, 860, 861, 863, 865, 866, 874 and 1250 to 1257 under
// their marks, the national variants' marks included; else in Windows-1252), without spaces, tabs, carriage
// returns, line feeds and no-break spaces at either end, in normal form C and case folded. Two names are
// equal as text exactly when their keys are the same bytes.
std::string MatchKey(std::string_view name, std::uint8_t code_page_mark);

// `name` decoded as MatchKey decodes it, in UTF-8, and otherwise as it stands: the text a reader sees.
std::string DecodedName(std::string_view name, std::uint8_t code_page_mark);

}  // namespace tambrix::value
