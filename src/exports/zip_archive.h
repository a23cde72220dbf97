#pragma once
// A zip archive of one file, its bytes deflated with zlib as they come: the KMZ form of the document (the
// document as "doc.kml", which globe viewers open as they open the KML). The entry carries no date (the
// earliest a zip can hold, 1980-01-01), so that the same document gives the same archive.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tambrix::exports {

class ZipOfOne {
 public:
  explicit ZipOfOne(std::string entry_name);
  ~ZipOfOne();
  ZipOfOne(const ZipOfOne&) = delete;
  ZipOfOne& operator=(const ZipOfOne&) = delete;

  // The next bytes of the file.
  void Add(std::string_view bytes);
  // The whole archive; nullopt when zlib failed or the file reached 4 GiB, past what a zip without its
  // 64-bit extension holds.
  std::optional<std::string> Finish();

 private:
  struct Stream;
  void Deflate(std::string_view bytes, bool last);

  std::string entry_name_;
  std::unique_ptr<Stream> stream_;
  std::string deflated_;
  std::uint64_t size_ = 0;
  std::uint32_t crc_ = 0;
  bool failed_ = false;
};

// The archive of one file `bytes` named `entry_name`.
std::optional<std::string> ZipOfOneFile(std::string entry_name, std::string_view bytes);

}  // namespace tambrix::exports
