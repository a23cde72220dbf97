#pragma once
// One zlib deflate stream, its output appended onto a string: with zlib's own header and check (a PNG's image
// data) or raw (a zip entry, whose headers stand where zlib's would).

#include <zlib.h>

#include <cstddef>
#include <string>

namespace tambrix::map {

class DeflateStream {
 public:
  enum class Wrapping { kZlib, kRaw };

  DeflateStream(int level, Wrapping wrapping);
  DeflateStream(const DeflateStream&) = delete;
  DeflateStream& operator=(const DeflateStream&) = delete;
  ~DeflateStream();

  // `size` bytes deflated onto `out`. `last` ends the stream; otherwise `to_byte_boundary` flushes what is
  // held so far, so that a later stream's bytes can follow these. False when zlib fails, or failed before.
  bool Add(const void* bytes, std::size_t size, bool last, bool to_byte_boundary, std::string& out);

 private:
  z_stream stream_{};
  bool ok_ = false;
};

}  // namespace tambrix::map
