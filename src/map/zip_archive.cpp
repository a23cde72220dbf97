#include "map/zip_archive.h"

#include <zlib.h>

#include <algorithm>
#include <thread>
#include <utility>

#include "map/deflate_stream.h"

namespace tambrix::map {

namespace {

constexpr std::uint16_t kDeflated = 8;
constexpr std::uint16_t kVersionNeeded = 20;  // deflate
constexpr std::uint16_t kUtf8Names = 1 << 11;
constexpr std::uint16_t kNoTime = 0;
constexpr std::uint16_t kNoDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01

void Put16(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// One piece deflated: ended on a byte boundary, or ending the stream when it is the last.
std::optional<std::string> DeflatedPiece(const std::string& bytes, bool last) {
  DeflateStream stream(Z_BEST_SPEED, DeflateStream::Wrapping::kRaw);
  std::string out;
  if (!stream.Add(bytes.data(), bytes.size(), last, true, out)) return std::nullopt;
  return out;
}

}  // namespace

ZipOfOne::ZipOfOne(std::string entry_name, std::size_t piece_size)
    : entry_name_(std::move(entry_name)), piece_size_(std::min<std::size_t>(piece_size, std::size_t{1} << 30)),
      crc_(static_cast<std::uint32_t>(crc32(0, nullptr, 0))) {}

// Every piece under way is joined (a future of std::async waits for its thread when it goes).
ZipOfOne::~ZipOfOne() = default;

void ZipOfOne::JoinOldest() {
  std::optional<std::string> piece = deflating_.front().get();
  deflating_.pop_front();
  if (!piece) failed_ = true;
  if (!failed_) deflated_ += *piece;
}

void ZipOfOne::StartPiece(bool last) {
  const std::size_t at_once = std::max(2u, std::thread::hardware_concurrency());
  while (deflating_.size() >= at_once) JoinOldest();
  deflating_.push_back(std::async(std::launch::async, DeflatedPiece, std::move(piece_), last));
  piece_ = std::string();
}

void ZipOfOne::Add(std::string_view bytes) {
  if (failed_) return;
  size_ += bytes.size();
  crc_ = static_cast<std::uint32_t>(crc32_z(crc_, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
  while (!bytes.empty()) {
    const std::size_t taken = std::min(bytes.size(), piece_size_ - piece_.size());
    piece_.append(bytes.substr(0, taken));
    bytes.remove_prefix(taken);
    if (piece_.size() == piece_size_) StartPiece(false);
  }
}

std::optional<std::string> ZipOfOne::Finish() {
  if (!failed_) StartPiece(true);
  while (!deflating_.empty()) JoinOldest();
  constexpr std::uint64_t kMost = 0xFFFFFFFEu;
  if (failed_ || size_ > kMost || deflated_.size() > kMost) return std::nullopt;
  const auto size = static_cast<std::uint32_t>(size_);
  const auto deflated = static_cast<std::uint32_t>(deflated_.size());
  const auto name_length = static_cast<std::uint32_t>(entry_name_.size());

  std::string archive;
  archive.reserve(deflated_.size() + 2 * entry_name_.size() + 128);
  // The local header, the deflated bytes, the central directory of one entry and its end.
  Put32(archive, 0x04034b50);
  Put16(archive, kVersionNeeded);
  Put16(archive, kUtf8Names);
  Put16(archive, kDeflated);
  Put16(archive, kNoTime);
  Put16(archive, kNoDate);
  Put32(archive, crc_);
  Put32(archive, deflated);
  Put32(archive, size);
  Put16(archive, name_length);
  Put16(archive, 0);  // no extra field
  archive += entry_name_;
  archive += deflated_;
  const auto directory_at = static_cast<std::uint32_t>(archive.size());
  Put32(archive, 0x02014b50);
  Put16(archive, (3 << 8) | kVersionNeeded);  // made on a Unix-like system
  Put16(archive, kVersionNeeded);
  Put16(archive, kUtf8Names);
  Put16(archive, kDeflated);
  Put16(archive, kNoTime);
  Put16(archive, kNoDate);
  Put32(archive, crc_);
  Put32(archive, deflated);
  Put32(archive, size);
  Put16(archive, name_length);
  Put16(archive, 0);  // no extra field
  Put16(archive, 0);  // no comment
  Put16(archive, 0);  // disk 0
  Put16(archive, 0);  // no internal attributes
  Put32(archive, 0644u << 16);  // rw-r--r--
  Put32(archive, 0);            // its local header's offset
  archive += entry_name_;
  const auto directory_size = static_cast<std::uint32_t>(archive.size()) - directory_at;
  Put32(archive, 0x06054b50);
  Put16(archive, 0);  // this disk
  Put16(archive, 0);  // the directory's disk
  Put16(archive, 1);  // entries here
  Put16(archive, 1);  // entries in all
  Put32(archive, directory_size);
  Put32(archive, directory_at);
  Put16(archive, 0);  // no comment
  if (archive.size() > kMost) return std::nullopt;
  return archive;
}

std::optional<std::string> ZipOfOneFile(std::string entry_name, std::string_view bytes) {
  ZipOfOne zip(std::move(entry_name));
  zip.Add(bytes);
  return zip.Finish();
}

}  // namespace tambrix::map
