#include "console/ordinary_run.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tambrix::console {

namespace {

// The bytes the console text writer acts on instead of drawing.
bool IsWriterControl(char byte) { return byte == '\r' || byte == '\n' || byte == '\b' || byte == '\a'; }

// True when one of the eight bytes of `word` is below 14. Every control byte of the writer is, so a word
// without such a byte is ordinary throughout. (Subtracting 14 from each byte borrows into its high bit only
// for a byte below 14; `~word` keeps out the bytes whose high bit was set already.)
bool AnyByteBelow14(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  return ((word - kOnes * 14) & ~word & kHighBits) != 0;
}

#if defined(__SSE2__)
// True when one of the sixteen bytes at `bytes` is below 14: such a byte is its own minimum with 13.
bool AnyOfSixteenBelow14(const char* bytes) {
  const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(chunk, _mm_set1_epi8(13)), chunk)) != 0;
}
#endif

}  // namespace

// Sixteen or eight bytes at a time where it can: every line of a long document is looked at.
std::size_t OrdinaryRun(std::string_view bytes) {
  constexpr std::size_t kWord = sizeof(std::uint64_t);
  std::size_t length = 0;
#if defined(__SSE2__)
  constexpr std::size_t kChunk = 16;
  while (bytes.size() >= kChunk) {
    if (length + kChunk <= bytes.size()) {
      if (AnyOfSixteenBelow14(bytes.data() + length)) break;
      length += kChunk;
    } else {
      // The last few bytes: the chunk ending with them overlaps bytes already passed, which are ordinary.
      if (!AnyOfSixteenBelow14(bytes.data() + bytes.size() - kChunk)) return bytes.size();
      break;
    }
  }
#endif
  if (bytes.size() >= 4 && bytes.size() < kWord) {
    // Four to seven bytes, such as a number's text: two loads of four that overlap cover them all at once.
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    std::memcpy(&first, bytes.data(), sizeof first);
    std::memcpy(&last, bytes.data() + bytes.size() - sizeof last, sizeof last);
    if (!AnyByteBelow14(first | std::uint64_t{last} << 32)) return bytes.size();
  }
  while (length < bytes.size()) {
    std::uint64_t word = 0;
    if (length + kWord <= bytes.size()) {
      std::memcpy(&word, bytes.data() + length, kWord);
      if (!AnyByteBelow14(word)) {
        length += kWord;
        continue;
      }
    } else if (bytes.size() >= kWord) {
      // The last few bytes: the word ending with them overlaps bytes already passed, which are ordinary.
      std::memcpy(&word, bytes.data() + bytes.size() - kWord, kWord);
      if (!AnyByteBelow14(word)) return bytes.size();
    }
    if (IsWriterControl(bytes[length])) break;
    ++length;
  }
  return length;
}

}  // namespace tambrix::console
