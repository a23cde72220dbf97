#include "picture/png_file.h"

#include <zlib.h>

#include <cstring>
#include <vector>

namespace tambrix::picture {

namespace {

// zlib's fastest level: a map of a network, a few flat colours under lines and names, deflates to a file a
// little smaller than the drawing library's (adaptive row filters, the default level) in a third of its time;
// a map of nearly nothing but land and sea to twice its size, tens of kilobytes (bench/picture_bench).
constexpr int kLevel = 1;
// Rows are deflated this many bytes at a time.
constexpr std::size_t kPiece = 1 << 16;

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

class Deflater {
 public:
  Deflater() { ok_ = deflateInit(&stream_, kLevel) == Z_OK; }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
  ~Deflater() {
    if (ok_) deflateEnd(&stream_);
  }

  // `bytes` deflated onto `out`; the stream ended when `last`.
  bool Add(const std::uint8_t* bytes, std::size_t size, bool last, std::string& out) {
    if (!ok_) return false;
    stream_.next_in = const_cast<Bytef*>(bytes);
    stream_.avail_in = static_cast<uInt>(size);
    const int flush = last ? Z_FINISH : Z_NO_FLUSH;
    int status = Z_OK;
    do {
      const std::size_t before = out.size();
      out.resize(before + kPiece);
      stream_.next_out = reinterpret_cast<Bytef*>(out.data() + before);
      stream_.avail_out = static_cast<uInt>(kPiece);
      status = deflate(&stream_, flush);
      out.resize(before + kPiece - stream_.avail_out);
      if (status == Z_STREAM_ERROR) return false;
    } while (stream_.avail_out == 0 || (last && status != Z_STREAM_END));
    return true;
  }

 private:
  z_stream stream_{};
  bool ok_ = false;
};

}  // namespace

bool AppendPng(const std::uint8_t* pixels, int width, int height, int stride, std::string& file) {
  file.append("\x89PNG\r\n\x1A\n", 8);
  std::string header;
  AppendBigEndian(header, static_cast<std::uint32_t>(width));
  AppendBigEndian(header, static_cast<std::uint32_t>(height));
  header += std::string{8, 2, 0, 0, 0};  // 8 bits a channel, RGB, deflate, adaptive filters, no interlace
  AppendChunk(file, "IHDR", header);

  Deflater deflater;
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
    if (!deflater.Add(row.data(), row.size(), y + 1 == height, deflated)) return false;
  }
  if (height == 0 && !deflater.Add(nullptr, 0, true, deflated)) return false;
  AppendChunk(file, "IDAT", deflated);
  AppendChunk(file, "IEND", {});
  return true;
}

}  // namespace tambrix::picture
