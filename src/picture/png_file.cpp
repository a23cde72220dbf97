#include "picture/png_file.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "map/deflate_stream.h"
#include "value/work_split.h"

namespace tambrix::picture {

namespace {

// zlib's fastest level: a map of a network, a few flat colours under lines and names, deflates to a file a
// little smaller than the drawing library's (adaptive row filters, the default level) in a third of its time;
// a map of nearly nothing but land and sea to twice its size, tens of kilobytes (bench/picture_bench).
constexpr int kLevel = 1;
// The rows a piece deflates: a map's rows in eight pieces or so, each worth a thread; a piece starts without
// the rows before it to refer back to, which costs the file about a hundred bytes.
constexpr std::size_t kPieceRows = 128;
// A zlib stream's first two bytes: deflate with a window of 32 KiB, made at the fastest level, and their check.
const std::string kZlibHeader("\x78\x01", 2);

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

bool AppendPng(const std::uint8_t* pixels, int width, int height, int stride, std::string& file, int threads) {
  file.append("\x89PNG\r\n\x1A\n", 8);
  std::string header;
  AppendBigEndian(header, static_cast<std::uint32_t>(width));
  AppendBigEndian(header, static_cast<std::uint32_t>(height));
  header += std::string{8, 2, 0, 0, 0};  // 8 bits a channel, RGB, deflate, adaptive filters, no interlace
  AppendChunk(file, "IHDR", header);

  // Each piece raw deflate ended on a byte boundary, the last one ending the stream; zlib's header before them
  // and the Adler-32 of all the rows after them, as one zlib stream would have them.
  const std::size_t row_bytes = 1 + 3 * static_cast<std::size_t>(width);  // filter type 0 (none), then RGB
  const std::size_t pieces = std::max<std::size_t>(1, (static_cast<std::size_t>(height) + kPieceRows - 1) / kPieceRows);
  std::vector<std::string> deflated(pieces);
  std::vector<uLong> checks(pieces, adler32(0, nullptr, 0));
  std::vector<char> failed(pieces, 0);
  value::RunParts(threads, pieces, [&](std::size_t piece) {
    const auto first = static_cast<int>(piece * kPieceRows);
    const int end = std::min(height, first + static_cast<int>(kPieceRows));
    const bool last = piece + 1 == pieces;
    map::DeflateStream deflater(kLevel, map::DeflateStream::Wrapping::kRaw);
    std::vector<std::uint8_t> row(row_bytes);
    for (int y = first; y < end; ++y) {
      const std::uint8_t* line = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
      std::uint8_t* out = row.data() + 1;
      for (int x = 0; x < width; ++x) {
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, line + 4 * static_cast<std::size_t>(x), 4);
        *out++ = static_cast<std::uint8_t>(pixel >> 16);
        *out++ = static_cast<std::uint8_t>(pixel >> 8);
        *out++ = static_cast<std::uint8_t>(pixel);
      }
      checks[piece] = adler32_z(checks[piece], row.data(), row.size());
      if (!deflater.Add(row.data(), row.size(), last && y + 1 == end, !last && y + 1 == end, deflated[piece])) {
        failed[piece] = 1;
        return;
      }
    }
    if (first >= end && !deflater.Add(nullptr, 0, last, !last, deflated[piece])) failed[piece] = 1;
  });
  if (std::find(failed.begin(), failed.end(), 1) != failed.end()) return false;
  std::string data = kZlibHeader;
  uLong check = adler32(0, nullptr, 0);
  for (std::size_t piece = 0; piece < pieces; ++piece) {
    data += deflated[piece];
    // Every piece starts within the rows, the one of an image without rows at 0.
    const std::size_t rows = std::min(kPieceRows, static_cast<std::size_t>(height) - piece * kPieceRows);
    check = adler32_combine(check, checks[piece], static_cast<z_off_t>(rows * row_bytes));
  }
  AppendBigEndian(data, static_cast<std::uint32_t>(check));
  AppendChunk(file, "IDAT", data);
  AppendChunk(file, "IEND", {});
  return true;
}

}  // namespace tambrix::picture
