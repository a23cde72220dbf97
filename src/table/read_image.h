#pragma once
// A read image of a table file that is only read: the file mapped into memory, so that a field read of an
// unchanged table costs no system call. The pages it holds count toward the program's memory; once more
// than a budget of distinct windows has been touched, the image lets go of its pages (they come back from
// the page cache on the next touch, without a system call), which keeps its share bounded.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "value/file.h"
#include "value/mapped_pages.h"

namespace tambrix::table {

class ReadImage {
 public:
  // Bytes of resident image a table may keep before its pages are dropped: room for the widest
  // co-occurrence table (2,000 records of up to 20 KB), which the map writer sweeps about n times and
  // which must therefore stay resident; a larger table re-faults its pages from the page cache.
  static constexpr std::size_t kDefaultBudget = std::size_t{48} << 20;

  ReadImage() = default;
  ~ReadImage() { Unmap(); }
  ReadImage(const ReadImage&) = delete;
  ReadImage& operator=(const ReadImage&) = delete;

  // Maps `size` bytes of the open `file` for reading. False (and no image) when mapping is not possible;
  // the caller then reads through the file. The file may be closed afterwards.
  bool Map(value::File& file, std::uint64_t size, std::size_t budget = kDefaultBudget);
  void Unmap();
  bool IsMapped() const { return base_ != nullptr; }
  // Another program cut the file, and bytes read from the image since it was mapped may be zeros instead.
  bool Lost() const { return base_ != nullptr && value::MappingLost(base_); }

  // True when the image holds [offset, offset + count).
  bool Holds(std::uint64_t offset, std::size_t count) const {
    return base_ != nullptr && offset + count <= size_ && offset + count >= offset;
  }
  // The bytes at `offset`; requires Holds(offset, count).
  const char* At(std::uint64_t offset, std::size_t count) {
    // A record is shorter than a window, so it lies in at most two; both touched is the common case.
    if (!touched_[offset >> kWindowShift] || !touched_[(offset + count) >> kWindowShift]) Touch(offset, count);
    return base_ + offset;
  }
  // Lets the pages of `count` bytes from `bytes` (a view At gave) go, whole pages only, as DropPages does for
  // all: a pass that reads a large range once then leaves little of it resident. It changes nothing the
  // image keeps, so threads reading other parts of the image may call it at once.
  void Release(const char* bytes, std::size_t count) const;

 private:
  void Touch(std::uint64_t offset, std::size_t count);
  void DropPages();

  static constexpr unsigned kWindowShift = 20;  // 1 MiB windows

  value::FileSystem* files_ = nullptr;  // the one that mapped the image, which ends it
  const char* base_ = nullptr;
  std::uint64_t size_ = 0;
  std::vector<unsigned char> touched_;  // bytes, not bits: looked at on every record read
  std::size_t touched_count_ = 0;
  std::size_t window_budget_ = 0;
};

// The whole pages among `count` mapped bytes from `bytes` let go of: clean file pages, which cost nothing but a
// fault from the system's cache on the next touch. Any thread may call it.
void LetGoOfMappedPages(const char* bytes, std::size_t count);

}  // namespace tambrix::table
