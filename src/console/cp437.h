#pragma once
// Code page 437 on the screen: the frame bytes, and the character the console shows for each byte, control
// bytes as pictures. The code page itself, both ways, is value/text_encoding.h.

#include <cstdint>
#include <string_view>

namespace tambrix::console {

// The single-line frame of the box-drawing set, as code page 437 bytes.
inline constexpr std::uint8_t kFrameTopLeft = 0xDA;
inline constexpr std::uint8_t kFrameTopRight = 0xBF;
inline constexpr std::uint8_t kFrameBottomLeft = 0xC0;
inline constexpr std::uint8_t kFrameBottomRight = 0xD9;
inline constexpr std::uint8_t kFrameHorizontal = 0xC4;
inline constexpr std::uint8_t kFrameVertical = 0xB3;

// The UTF-8 bytes of the character shown for `byte`. Control bytes 1 to 31 and 127 give their pictures
// (smiling face, arrows, house); byte 0 is shown as a space. The view refers to static storage.
std::string_view Cp437ToUtf8(std::uint8_t byte);

}  // namespace tambrix::console
