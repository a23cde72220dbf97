#pragma once
// A PNG file of an opaque image, its rows deflated by zlib at a low level: the same pixels as the drawing
// library's own writer gives, in a fraction of the time (bench/picture_bench's BM_PngOfMap). The pixels are 32-bit words, 0xXXRRGGBB in the machine's own byte order (the drawing
// library's RGB24); each row is written unfiltered as 8-bit RGB. The rows are deflated in pieces of a fixed
// number of rows, on several threads, the pieces one stream whose bytes are the same whatever the number of
// threads.

#include <cstdint>
#include <string>

namespace tambrix::picture {

// Appends the PNG file of the `width` x `height` image at `pixels`, `stride` bytes from row to row, to `file`;
// false when zlib fails (out of memory). Up to `threads` threads deflate its pieces.
bool AppendPng(const std::uint8_t* pixels, int width, int height, int stride, std::string& file, int threads = 1);

}  // namespace tambrix::picture
