#pragma once
// A zip archive of one file, its bytes deflated with zlib as they come: the KMZ form of the document (the
// document as "doc.kml", which globe viewers open as they open the KML). The entry carries no date (the
// earliest a zip can hold, 1980-01-01), so that the same document gives the same archive.
//
// The bytes are deflated in pieces, each on a thread of its own, a few at a time: a piece ends on a byte
// boundary (zlib's sync flush) and the last ends the stream, so that the pieces joined are one deflate stream
// (each starts without the window of the one before, which costs a little of the ratio at pieces of 4 MiB).

#include <cstddef>
#include <cstdint>
#include <deque>
#include <future>
#include <optional>
#include <string>
#include <string_view>

namespace tambrix::map {

class ZipOfOne {
 public:
  static constexpr std::size_t kPieceSize = std::size_t{4} << 20;

  explicit ZipOfOne(std::string entry_name, std::size_t piece_size = kPieceSize);
  ~ZipOfOne();
  ZipOfOne(const ZipOfOne&) = delete;
  ZipOfOne& operator=(const ZipOfOne&) = delete;

  // The next bytes of the file.
  void Add(std::string_view bytes);
  // The whole archive; nullopt when zlib failed or the file reached 4 GiB, past what a zip without its
  // 64-bit extension holds.
  std::optional<std::string> Finish();

 private:
  // The piece gathered so far handed to a thread, the oldest joined while too many are under way.
  void StartPiece(bool last);
  void JoinOldest();

  std::string entry_name_;
  std::size_t piece_size_;
  std::string piece_;
  std::deque<std::future<std::optional<std::string>>> deflating_;
  std::string deflated_;
  std::uint64_t size_ = 0;
  std::uint32_t crc_ = 0;
  bool failed_ = false;
};

// The archive of one file `bytes` named `entry_name`.
std::optional<std::string> ZipOfOneFile(std::string entry_name, std::string_view bytes);

}  // namespace tambrix::map
