/*
 * Runs one zlib stream from constructor to destructor, each Add continuing where the one before
 * stopped; ok_ tells whether zlib still holds state to use and to free.
 */
#include "map/deflate_stream.h"

namespace tambrix::map {

namespace {

constexpr std::size_t kStep = 1 << 16;  // deflated bytes are gathered in steps of this

}  // namespace

DeflateStream::DeflateStream(int level, Wrapping wrapping) {
  // Negative window bits make zlib leave out its header and check.
  const int window_bits = wrapping == Wrapping::kRaw ? -MAX_WBITS : MAX_WBITS;
  ok_ = deflateInit2(&stream_, level, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY) == Z_OK;
}

DeflateStream::~DeflateStream() {
  if (ok_) deflateEnd(&stream_);
}

bool DeflateStream::Add(const void* bytes, std::size_t size, bool last, bool to_byte_boundary, std::string& out) {
  if (!ok_) return false;
  stream_.next_in = static_cast<Bytef*>(const_cast<void*>(bytes));
  stream_.avail_in = static_cast<uInt>(size);
  const int flush = last ? Z_FINISH : to_byte_boundary ? Z_SYNC_FLUSH : Z_NO_FLUSH;
  int status = Z_OK;
  // A full buffer may mean that more output waits, so another step follows; the last call goes on
  // to Z_STREAM_END.
  do {
    const std::size_t before = out.size();
    out.resize(before + kStep);
    stream_.next_out = reinterpret_cast<Bytef*>(out.data() + before);
    stream_.avail_out = static_cast<uInt>(kStep);
    status = deflate(&stream_, flush);
    out.resize(before + kStep - stream_.avail_out);
    if (status == Z_STREAM_ERROR) {
      // Freed here, so ok_ must be cleared or the destructor would free it twice.
      deflateEnd(&stream_);
      ok_ = false;
      return false;
    }
  } while (stream_.avail_out == 0 || (last && status != Z_STREAM_END));
  return true;
}

}  // namespace tambrix::map
