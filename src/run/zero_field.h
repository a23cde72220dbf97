#pragma once
// The bytes of a numeric field that holds spaces and one 0. The link walk passes every pair of places without
// a link, and their field reads as 0 without being parsed when its bytes are these.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tambrix::run {

// For a field of `width` bytes. A field of 4 to 16 bytes is compared as two overlapping words.
class ZeroField {
 public:
  explicit ZeroField(int width) : text_(static_cast<std::size_t>(std::max(width - 1, 0)), ' ') { text_ += '0'; }

  bool Matches(std::string_view bytes) const {
    const std::size_t size = text_.size();
    if (bytes.size() != size) return false;
    if (size >= 4 && size <= 8) return SameEnds<std::uint32_t>(bytes);
    if (size >= 8 && size <= 16) return SameEnds<std::uint64_t>(bytes);
    return bytes == text_;
  }

 private:
  template <typename Word>
  bool SameEnds(std::string_view bytes) const {
    const std::size_t last = bytes.size() - sizeof(Word);
    return Load<Word>(bytes.data()) == Load<Word>(text_.data()) &&
           Load<Word>(bytes.data() + last) == Load<Word>(text_.data() + last);
  }
  template <typename Word>
  static Word Load(const char* bytes) {
    Word word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
  }

  std::string text_;
};

}  // namespace tambrix::run
