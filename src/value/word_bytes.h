#pragma once
// Short byte strings read a machine word at a time: names, field values and fixed texts that are compared
// or hashed once per record or per line, where a library call per compare shows.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tambrix::value {

inline std::uint64_t Load64(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

inline std::uint64_t Load32(const char* bytes) {
  std::uint32_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// Whether the `length` bytes at `a` and at `b` are equal; the last word of each is read overlapping the one
// before it, so nothing past either end is read.
inline bool SameBytes(const char* a, const char* b, std::size_t length) {
  if (length >= 8) {
    for (std::size_t at = 0; at + 8 < length; at += 8) {
      if (Load64(a + at) != Load64(b + at)) return false;
    }
    return Load64(a + length - 8) == Load64(b + length - 8);
  }
  if (length >= 4) return Load32(a) == Load32(b) && Load32(a + length - 4) == Load32(b + length - 4);
  for (std::size_t at = 0; at < length; ++at) {
    if (a[at] != b[at]) return false;
  }
  return true;
}

}  // namespace tambrix::value
