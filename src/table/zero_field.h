#pragma once
// The bytes of a numeric field that holds spaces and one 0: a walk down a column of mostly zeros recognises
// them without parsing.

#include <algorithm>
#include <string>
#include <string_view>

#include "value/word_bytes.h"

namespace tambrix::table {

// For a field of `width` bytes; a field of up to 16 bytes is compared a word at a time.
class ZeroField {
 public:
  explicit ZeroField(int width) : text_(static_cast<std::size_t>(std::max(width - 1, 0)), ' ') { text_ += '0'; }

  bool Matches(std::string_view bytes) const {
    const std::size_t size = text_.size();
    if (bytes.size() != size) return false;
    return size <= 16 ? value::SameBytes(bytes.data(), text_.data(), size) : bytes == text_;
  }

 private:
  std::string text_;
};

}  // namespace tambrix::table
