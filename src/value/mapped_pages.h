#pragma once
// What becomes of a mapped read when another program cuts the file under it. The pages past the new end
// are gone, and touching one would end the program with a bus error; instead a handler puts a page of
// zeros in its place and notes the mapping as lost, so the reader can report the read as failed. A bus
// error anywhere else is passed on to whoever handled it before.

#include <csignal>
#include <cstdint>

namespace tambrix::value {

// Notes a mapping of `size` bytes at `base` (installing the handler at the first), and forgets it.
void WatchMapping(const char* base, std::uint64_t size);
void ForgetMapping(const char* base);

namespace mapped_pages_detail {
// How many watched mappings have lost pages: read on every check, so it is one load when none has.
extern volatile std::sig_atomic_t lost_mappings;
bool Lost(const char* base);
}  // namespace mapped_pages_detail

// Whether the mapping at `base` lost pages since it was watched: its bytes since then may read as zeros.
inline bool MappingLost(const char* base) {
  return mapped_pages_detail::lost_mappings != 0 && mapped_pages_detail::Lost(base);
}

}  // namespace tambrix::value
