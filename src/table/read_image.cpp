/*
 * Maps a file and limits how many of its pages stay resident by counting the distinct 1 MiB
 * windows touched. Map sets up the flags that At tests, Touch sets them, and at the budget
 * DropPages releases the pages and starts the count again while the mapping stays valid.
 */
#include "table/read_image.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace tambrix::table {

using namespace tambrix::value;

bool ReadImage::Map(File& file, std::uint64_t size, std::size_t budget) {
  Unmap();
  if (size == 0) return false;
  const char* base = file.Map(size);
  if (base == nullptr) return false;
  files_ = &file.System();
  base_ = base;
  size_ = size;
  // One entry more than whole windows, because At also looks up the end offset: for exactly 1 MiB
  // that is index 1.
  touched_.assign(static_cast<std::size_t>((size >> kWindowShift) + 1), 0);
  touched_count_ = 0;
  window_budget_ = std::max<std::size_t>(1, budget >> kWindowShift);
  return true;
}

void ReadImage::Unmap() {
  if (base_ != nullptr) files_->Unmap(base_, size_);
  base_ = nullptr;
  size_ = 0;
  touched_.clear();
  touched_count_ = 0;
}

void ReadImage::Touch(std::uint64_t offset, std::size_t count) {
  const std::size_t first = static_cast<std::size_t>(offset >> kWindowShift);
  // A count of 0 must not wrap below zero.
  const std::size_t last = static_cast<std::size_t>((offset + (count == 0 ? 0 : count - 1)) >> kWindowShift);
  for (std::size_t window = first; window <= last; ++window) {
    if (touched_[window]) continue;
    if (touched_count_ >= window_budget_) DropPages();
    touched_[window] = 1;
    ++touched_count_;
  }
}

void ReadImage::Release(const char* bytes, std::size_t count) const { LetGoOfMappedPages(bytes, count); }

void LetGoOfMappedPages(const char* bytes, std::size_t count) {
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  // The start rounds up and the end down, sparing pages shared with neighbouring bytes: with
  // 4096-byte pages, 100 to 9000 releases only 4096 to 8192.
  const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(bytes) + page - 1) & ~(page - 1);
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(bytes) + count) & ~(page - 1);
  if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
}

// The pages are clean file pages: dropping them costs nothing but a page-cache fault on the next touch.
void ReadImage::DropPages() {
  ::madvise(const_cast<char*>(base_), size_, MADV_DONTNEED);
  std::fill(touched_.begin(), touched_.end(), 0);
  touched_count_ = 0;
}

}  // namespace tambrix::table
