#pragma once
// The encodings the program's text meets: code page 437, the screen's, in which typed text is held; UTF-8, in
// which the file system takes names and the KML document takes place names; Windows-1252, the usual
// spreadsheet encoding, in which a name that is not UTF-8 was saved.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tambrix::value {

// The character code page 437 gives `byte`: the byte itself below 128 (control bytes included: the pictures
// the screen draws for them are the console's business), a letter, sign or frame piece from 128 on.
char32_t CodePage437Character(std::uint8_t byte);

// The byte from 128 on that code page 437 gives `code_point`, or -1 when it has none there.
int CodePage437Byte(char32_t code_point);

// The character Windows-1252 gives `byte`; the five bytes it leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D)
// stand for the code points of the same number.
char32_t Windows1252Character(std::uint8_t byte);

// Appends the UTF-8 bytes of `code_point` (at most U+10FFFF).
void AppendUtf8(std::string& out, char32_t code_point);

// Text held in code page 437, spelled in UTF-8: bytes below 128 unchanged, each other byte its character's
// bytes ("z\x81rich.txt" gives "zürich.txt").
std::string Utf8FromCodePage437(std::string_view text);

// The UTF-8 character at `at` of `text`, checked strictly (no overlong form, no surrogate, nothing past
// U+10FFFF). `length` is its byte count when whole, 0 when the text ends inside a sequence that was valid so
// far, -1 when the bytes there are no UTF-8; `code_point` means something only when `length` is positive.
struct Utf8Character {
  int length = 0;
  char32_t code_point = 0;
};
Utf8Character DecodeUtf8At(std::string_view text, std::size_t at);

// UTF-8 text held in code page 437, when it is valid UTF-8 and the code page has each of its characters
// ("zürich.txt" gives "z\x81rich.txt"); nothing otherwise.
std::optional<std::string> CodePage437FromUtf8(std::string_view text);

}  // namespace tambrix::value
