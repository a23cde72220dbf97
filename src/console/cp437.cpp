#include "console/cp437.h"

#include <array>
#include <string>

#include "value/text_encoding.h"

namespace tambrix::console {

using namespace tambrix::value;

namespace {

// The pictures drawn for the control bytes 0 to 31 and 127; every other byte shows code page 437's character.
constexpr std::array<char32_t, 32> kLow = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
constexpr char32_t kDelete = 0x2302;

char32_t CodePointOf(int byte) {
  if (byte < 32) return kLow[static_cast<std::size_t>(byte)];
  if (byte < 127) return static_cast<char32_t>(byte);
  if (byte == 127) return kDelete;
  return CodePage437Character(static_cast<std::uint8_t>(byte));
}

// Built once: the encoded form of every byte, so drawing a cell is a table look-up.
const std::array<std::string, 256>& Encoded() {
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> built;
    for (int byte = 0; byte < 256; ++byte) AppendUtf8(built[static_cast<std::size_t>(byte)], CodePointOf(byte));
    return built;
  }();
  return table;
}

}  // namespace

std::string_view Cp437ToUtf8(std::uint8_t byte) { return Encoded()[byte]; }

}  // namespace tambrix::console
