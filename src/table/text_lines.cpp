#include "table/text_lines.h"

#include <algorithm>
#include <cstring>

#include "value/text_encoding.h"

namespace tambrix::table {

namespace {

constexpr char kCr = 0x0D;
constexpr char kLf = 0x0A;
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr char32_t kReplacement = 0xFFFD;
// How much of the text's start is looked at for a first line in UTF-16 without a mark.
constexpr std::size_t kProbe = 4096;

bool Holds(std::string_view text, char byte) { return std::memchr(text.data(), byte, text.size()) != nullptr; }

// Whether the first line of `bytes`, taken as units of two bytes, has a NUL in the byte of each unit at
// `nul_at` (0 or 1) and some other byte in the rest: text of that byte order. The line ends at its first
// line feed or carriage return, or where `bytes` end.
bool NulsEveryOtherByte(const unsigned char* bytes, std::size_t count, std::size_t nul_at) {
  bool characters = false;
  for (std::size_t at = 0; at + 1 < count; at += 2) {
    const unsigned char other = bytes[at + 1 - nul_at];
    if (bytes[at + nul_at] != 0 || other == 0) return false;
    if (other == kLf || other == kCr) break;
    characters = true;
  }
  return characters;
}

}  // namespace

TextLines::Encoding TextLines::EncodingWithoutMark(const unsigned char* bytes, std::size_t count) {
  // An ordinary text has no NUL in its first two bytes: nothing more is read for it.
  if (count < 2 || (bytes[0] != 0 && bytes[1] != 0)) return Encoding::kBytes;
  std::string probe(kProbe, '\0');
  const ssize_t got = file_.ReadAt(probe.data(), probe.size(), 0);
  if (got < 0) {
    failed_ = true;
    return Encoding::kBytes;
  }
  const auto* start = reinterpret_cast<const unsigned char*>(probe.data());
  const auto size = static_cast<std::size_t>(got);
  if (NulsEveryOtherByte(start, size, 1)) return Encoding::kUtf16Little;
  if (NulsEveryOtherByte(start, size, 0)) return Encoding::kUtf16Big;
  return Encoding::kBytes;
}

TextLines::TextLines(value::File& file, std::size_t chunk) : file_(file), chunk_(chunk < 4 ? 4 : chunk) {}

void TextLines::Rewind() { Restart(); }

void TextLines::Restart() {
  offset_ = 0;
  encoding_ = Encoding::kBytes;
  started_ = exhausted_ = failed_ = false;
  odd_byte_ = -1;
  high_surrogate_ = 0;
  text_.clear();
  pos_ = scanned_ = 0;
  cut_ = tail_dropped_ = false;
  line_ = {};
  number_ = 0;
}

bool TextLines::Fill() {
  if (exhausted_ || failed_) return false;
  if (pos_ > 0) {
    text_.erase(0, pos_);
    pos_ = 0;
  }
  if (before_read_) before_read_();
  raw_.resize(chunk_);
  const ssize_t got = file_.ReadAt(raw_.data(), chunk_, offset_);
  if (got < 0) {
    failed_ = true;
    return false;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(raw_.data());
  std::size_t count = static_cast<std::size_t>(got);
  if (offset_ == 0 && count >= 2) {
    if (bytes[0] == 0xFF && bytes[1] == 0xFE) encoding_ = Encoding::kUtf16Little;
    if (bytes[0] == 0xFE && bytes[1] == 0xFF) encoding_ = Encoding::kUtf16Big;
    if (encoding_ != Encoding::kBytes) {
      bytes += 2;
      count -= 2;
    } else {
      encoding_ = EncodingWithoutMark(bytes, count);
      if (failed_) return false;
    }
  }
  offset_ += static_cast<std::uint64_t>(got);
  const std::size_t before = text_.size();
  Decode(bytes, count);
  if (text_.size() > before) tail_dropped_ = false;
  // A read is short only at the end of the file.
  if (static_cast<std::size_t>(got) < chunk_) {
    exhausted_ = true;
    FinishDecoding();
    // NUL bytes that end the text (what a crash leaves of a block the file system had given it), and then the
    // end-of-file byte, are left out only when they are the text's very last bytes: the bytes of a line cut
    // at kLongestLine that were dropped may have been the last.
    if (!tail_dropped_) {
      while (text_.size() > pos_ && text_.back() == '\0') text_.pop_back();
      if (text_.size() > pos_ && text_.back() == value::kEndOfFileMark) text_.pop_back();
    }
  }
  return text_.size() > before || got > 0;
}

void TextLines::Decode(const unsigned char* bytes, std::size_t count) {
  if (encoding_ == Encoding::kBytes) {
    text_.append(reinterpret_cast<const char*>(bytes), count);
    return;
  }
  for (std::size_t at = 0; at < count; ++at) {
    if (odd_byte_ < 0) {
      odd_byte_ = bytes[at];
      continue;
    }
    const auto first = static_cast<char32_t>(odd_byte_);
    const auto second = static_cast<char32_t>(bytes[at]);
    odd_byte_ = -1;
    DecodeUtf16Unit(encoding_ == Encoding::kUtf16Little ? first | (second << 8) : (first << 8) | second);
  }
}

void TextLines::DecodeUtf16Unit(char32_t unit) {
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    if (high_surrogate_ != 0) value::AppendUtf8(text_, kReplacement);
    high_surrogate_ = unit;
    return;
  }
  if (unit >= 0xDC00 && unit <= 0xDFFF) {
    if (high_surrogate_ == 0) {
      value::AppendUtf8(text_, kReplacement);
    } else {
      value::AppendUtf8(text_, 0x10000 + ((high_surrogate_ - 0xD800) << 10) + (unit - 0xDC00));
      high_surrogate_ = 0;
    }
    return;
  }
  if (high_surrogate_ != 0) {
    value::AppendUtf8(text_, kReplacement);
    high_surrogate_ = 0;
  }
  value::AppendUtf8(text_, unit);
}

void TextLines::FinishDecoding() {
  if (high_surrogate_ != 0) value::AppendUtf8(text_, kReplacement);
  // A last odd NUL byte is one of the NUL bytes that may end a text, and no line.
  if (odd_byte_ > 0) value::AppendUtf8(text_, kReplacement);
  high_surrogate_ = 0;
  odd_byte_ = -1;
}

void TextLines::ChooseLineEnd() {
  line_end_chosen_ = true;
  bool saw_cr = Holds(std::string_view(text_).substr(pos_), kCr);
  if (Holds(std::string_view(text_).substr(pos_), kLf)) {
    line_end_ = LineEnd::kLineFeed;
    return;
  }
  if (exhausted_) {
    line_end_ = saw_cr ? LineEnd::kCarriageReturn : LineEnd::kLineFeed;
    return;
  }
  // No line feed in the first chunk: the rest of the text decides, then it is read again from its start.
  bool saw_lf = false;
  while (!saw_lf) {
    pos_ = text_.size();
    if (!Fill()) break;
    const std::string_view added = std::string_view(text_).substr(pos_);
    saw_lf = Holds(added, kLf);
    saw_cr = saw_cr || Holds(added, kCr);
  }
  if (failed_) return;
  line_end_ = !saw_lf && saw_cr ? LineEnd::kCarriageReturn : LineEnd::kLineFeed;
  Restart();
  Start();
}

void TextLines::Start() {
  started_ = true;
  Fill();
  if (encoding_ == Encoding::kBytes && std::string_view(text_).starts_with(kUtf8Mark)) pos_ = kUtf8Mark.size();
}

bool TextLines::Next() {
  if (!started_) {
    Start();
    if (!line_end_chosen_) ChooseLineEnd();
  }
  if (failed_) return false;
  const char end = line_end_ == LineEnd::kLineFeed ? kLf : kCr;
  for (;;) {
    // The end-of-file byte that a last read took away may have been searched already.
    const std::size_t from = std::min(pos_ + scanned_, text_.size());
    const void* found = std::memchr(text_.data() + from, end, text_.size() - from);
    if (found != nullptr || exhausted_) {
      const std::size_t at = found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - text_.data())
                                              : text_.size();
      if (found == nullptr && at == pos_ && !cut_) return false;
      std::size_t last = cut_ ? pos_ + kLongestLine : at;
      if (!cut_ && found != nullptr && end == kLf) {
        while (last > pos_ && text_[last - 1] == kCr) --last;
      }
      line_ = std::string_view(text_).substr(pos_, last - pos_);
      // Two texts joined: the second one's mark starts a line.
      if (line_.starts_with(kUtf8Mark)) line_.remove_prefix(kUtf8Mark.size());
      pos_ = found != nullptr ? at + 1 : at;
      scanned_ = 0;
      cut_ = false;
      ++number_;
      return true;
    }
    scanned_ = text_.size() - pos_;
    if (scanned_ > kLongestLine) {
      cut_ = true;
      tail_dropped_ = true;
      text_.resize(pos_ + kLongestLine);
      scanned_ = kLongestLine;
    }
    if (!Fill() && failed_) return false;
  }
}

}  // namespace tambrix::table
