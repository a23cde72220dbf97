#include "picture/png_file.h"

#include <zlib.h>

#include <cstring>
#include <vector>

#include "map/deflate_stream.h"

namespace tambrix::picture {

namespace {

// zlib's fastest level: a map of a network, a few flat colours under lines and names, deflates to a file a
// little smaller than the drawing library's (adaptive row filters, the default level) in a third of its time;
// a map of nearly nothing but land and sea to twice its size, tens of kilobytes (bench/picture_bench).
constexpr int kLevel = 1;

void AppendBigEndian(std::string& file, std::uint32_t value) {
  const char bytes[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                         static_cast<char>(value >> 8), static_cast<char>(value)};
  file.append(bytes, 4);
}

// A chunk: its length, its type and data, and the CRC of those two.
void AppendChunk(std::string& file, const char (&type)[5], const std::string& data) {
  AppendBigEndian(file, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = file.size();
  file.append(type, 4);
  file += data;
  const auto* checked = reinterpret_cast<const Bytef*>(file.data() + start);
  AppendBigEndian(file, static_cast<std::uint32_t>(crc32(0, checked, static_cast<uInt>(file.size() - start))));
}

}  // namespace

bool AppendPng(const std::uint8_t* pixels, int width, int height, int stride, std::string& file) {
  file.append("\x89PNG\r\n\x1A\n", 8);
  std::string header;
  AppendBigEndian(header, static_cast<std::uint32_t>(width));
  AppendBigEndian(header, static_cast<std::uint32_t>(height));
  header += std::string{8, 2, 0, 0, 0};  // 8 bits a channel, RGB, deflate, adaptive filters, no interlace
  AppendChunk(file, "IHDR", header);

  map::DeflateStream deflater(kLevel, map::DeflateStream::Wrapping::kZlib);
  std::string deflated;
  std::vector<std::uint8_t> row(1 + 3 * static_cast<std::size_t>(width));  // filter type 0 (none), then RGB
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* line = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
    std::uint8_t* out = row.data() + 1;
    for (int x = 0; x < width; ++x) {
      std::uint32_t pixel = 0;
      std::memcpy(&pixel, line + 4 * static_cast<std::size_t>(x), 4);
      *out++ = static_cast<std::uint8_t>(pixel >> 16);
      *out++ = static_cast<std::uint8_t>(pixel >> 8);
      *out++ = static_cast<std::uint8_t>(pixel);
    }
    if (!deflater.Add(row.data(), row.size(), y + 1 == height, false, deflated)) return false;
  }
  if (height == 0 && !deflater.Add(nullptr, 0, true, false, deflated)) return false;
  AppendChunk(file, "IDAT", deflated);
  AppendChunk(file, "IEND", {});
  return true;
}

}  // namespace tambrix::picture
