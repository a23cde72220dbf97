/*
 * Turns a stream of bytes into fixed-length record images, one line per Next call. Bytes arrive
 * through Fill in one buffer whose unread part runs from pos_ up to end_; Look classifies the byte
 * at pos_ without consuming it. The field readers write into image_ and leave their stop byte or
 * the line end unconsumed, so that Next can decide how the line goes on. A failed read looks like
 * the end of the text here, so a caller has to check SourceFailed after Next before using the
 * image.
 */
#include "table/delimited_parser.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "value/file.h"
#include "value/number_format.h"

namespace tambrix::table {

using namespace tambrix::value;

namespace {

constexpr char kCr = 0x0D;
constexpr char kLf = 0x0A;
constexpr char kSeparator = ',';
constexpr char kDelimiter = '"';
constexpr char kSpace = ' ';
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

DelimitedParser::DelimitedParser(DelimitedLayout layout, ByteSource source, std::size_t buffer_size)
    : layout_(std::move(layout)),
      source_(std::move(source)),
      // Two bytes of look-ahead tell a CR LF from a lone CR and a last 0x1A from an inner one; three hold
      // a byte-order mark.
      capacity_(std::max<std::size_t>(buffer_size, kByteOrderMark.size())) {
  // Allocated in the body because buffer_ is declared before capacity_, so an initializer for it
  // would run before the capacity is set.
  buffer_ = std::make_unique_for_overwrite<char[]>(capacity_);
}

// Moves the unread bytes to the front, then reads at most once into the room behind them. With
// pos_ 5, end_ 6 and capacity 8, one byte moves to index 0 and up to 7 are requested.
void DelimitedParser::Fill() {
  if (exhausted_) return;
  if (pos_ > 0) {
    std::memmove(buffer_.get(), buffer_.get() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
  }
  if (end_ == capacity_) return;
  const std::ptrdiff_t got = source_(buffer_.get() + end_, capacity_ - end_);
  if (got <= 0) {
    exhausted_ = true;
    failed_ = failed_ || got < 0;
    return;
  }
  end_ += std::min(static_cast<std::size_t>(got), capacity_ - end_);
}

// Loops because a source may return fewer bytes than requested. `count` must not exceed capacity_,
// or a full buffer would keep this loop running forever.
void DelimitedParser::Ensure(std::size_t count) {
  while (end_ - pos_ < count && !exhausted_) Fill();
}

int DelimitedParser::LookNearEnd() {
  Ensure(2);
  const std::size_t available = end_ - pos_;
  if (available == 0) return kEnd;
  const char byte = buffer_[pos_];
  if (byte == kLf) return kLineEnd;
  if (available == 1) {
    // Only one byte is left, so the source has ended: this is the text's last byte.
    if (byte == kEndOfFileMark) return kEnd;
  } else if (byte == kCr && buffer_[pos_ + 1] == kLf) {
    return kLineEnd;
  }
  // The cast keeps bytes 0x80 to 0xFF positive, apart from the negative kEnd and kLineEnd.
  return static_cast<unsigned char>(byte);
}

void DelimitedParser::ConsumeLineEnd() { pos_ += buffer_[pos_] == kCr ? 2 : 1; }

void DelimitedParser::SkipTo(char stop) {
  for (;;) {
    const char* from = buffer_.get() + pos_;
    const std::size_t length = end_ - pos_;
    const void* at_stop = std::memchr(from, stop, length);
    const std::size_t limit = at_stop ? static_cast<const char*>(at_stop) - from : length;
    // Searched only as far as the stop, so whichever of the two comes first wins.
    const void* at_lf = std::memchr(from, kLf, limit);
    if (at_lf != nullptr) {
      pos_ += static_cast<const char*>(at_lf) - from;
      return;
    }
    if (at_stop != nullptr) {
      pos_ += limit;
      return;
    }
    pos_ = end_;
    if (exhausted_) return;
    Fill();
  }
}

void DelimitedParser::ReadCharacters(const DelimitedField& field, char stop) {
  char* out = image_.data() + field.offset;
  for (std::size_t taken = 0; taken < field.width; ++taken) {
    const int at = Look();
    if (at < 0 || at == static_cast<unsigned char>(stop)) return;
    out[taken] = static_cast<char>(at);
    Advance();
  }
  // A long value is cut: the rest of it is read and dropped.
  SkipTo(stop);
}

// Unlike ReadCharacters, leaves the rest of a cut value to Next: with width 3, 12345,7 stores 123
// and Next drops 45.
void DelimitedParser::ReadNumber(const DelimitedField& field, char stop) {
  number_bytes_.clear();
  while (number_bytes_.size() < field.width) {
    const int at = Look();
    if (at < 0 || at == static_cast<unsigned char>(stop)) break;
    number_bytes_.push_back(static_cast<char>(at));
    Advance();
  }
  WriteDelimitedValue(field, number_bytes_, image_);
}

// Does not pad a short character value, so the caller must pass an image already filled with
// spaces.
void WriteDelimitedValue(const DelimitedField& field, std::string_view value, std::string& image) {
  const std::string_view taken = value.substr(0, field.width);
  if (field.kind == DelimitedFieldKind::kCharacter) {
    std::copy(taken.begin(), taken.end(), image.begin() + static_cast<std::ptrdiff_t>(field.offset));
    return;
  }
  const NumericText number = ParseNumericText(taken);
  const std::string text = FixedWidthReal(number.value, static_cast<int>(field.width), field.decimals);
  std::copy_n(text.begin(), std::min(text.size(), field.width),
              image.begin() + static_cast<std::ptrdiff_t>(field.offset));
}

void DelimitedParser::SkipByteOrderMark() {
  Ensure(kByteOrderMark.size());
  if (std::string_view(buffer_.get() + pos_, end_ - pos_).starts_with(kByteOrderMark)) pos_ += kByteOrderMark.size();
}

bool DelimitedParser::Next() {
  if (!started_) {
    started_ = true;
    SkipByteOrderMark();
  }
  if (Look() == kEnd) return false;
  image_.assign(layout_.record_length, kSpace);

  bool line_ended = false;
  // A field that is reached is written even when its value is empty. With two numeric fields, the
  // line "5," stores 0 in the second, while "5" breaks out first and leaves it blank.
  for (const DelimitedField& field : layout_.fields) {
    int at = Look();
    while (at == kSpace) {
      Advance();
      at = Look();
    }
    char stop = kSeparator;
    if (at == kDelimiter) {
      Advance();
      stop = kDelimiter;
    }
    if (field.kind == DelimitedFieldKind::kNumeric) {
      ReadNumber(field, stop);
    } else {
      ReadCharacters(field, stop);
    }

    at = Look();
    if (at != kSeparator && at >= 0) {
      // A closing delimiter, or a numeric value cut at its width: drop up to the next separator.
      SkipTo(kSeparator);
      at = Look();
    }
    if (at < 0) {
      line_ended = true;
      break;
    }
    Advance();  // the separator
  }
  if (!line_ended) SkipTo(kLf);  // values past the last field
  if (Look() == kLineEnd) ConsumeLineEnd();
  return true;
}

}  // namespace tambrix::table
