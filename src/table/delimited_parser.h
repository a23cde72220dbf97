#pragma once
// The parse of comma-delimited text into record images, one image per line. It reads strictly forwards
// through a buffer of fixed size that it refills as it empties, so a line of any length is parsed and the
// memory used does not depend on the size of the text. It knows nothing of tables or files: the caller
// describes the record and supplies the bytes.
//
// The text:
// - A line ends at CR LF, or at a LF that does not follow a CR; a lone CR is an ordinary byte. Text that
//   ends without a line end still ends a line; where the text ends exactly where a line would start there
//   is no line.
// - A UTF-8 byte-order mark (EF BB BF) at the very start of the text is not part of it: spreadsheets write
//   one, and it would otherwise be read into the first value.
// - A 0x1A that is the very last byte of the text is not part of it; anywhere else it is an ordinary byte,
//   as are NUL and the bytes 0x80 to 0xFF.
// - The values of a line are separated by commas and go into the fields in order. Spaces (0x20 only)
//   before a value are skipped. A value that starts with a double quote runs to the next double quote,
//   commas included; any other value runs to the next comma. Either also stops at the line end.
// - A character field takes the first `width` bytes of its value unchanged; a numeric field reads at most
//   `width` bytes, converts them to a number and stores its fixed-width text (asterisks when it does not
//   fit), 0 when nothing was read. After a closing quote, or after a numeric field read its `width` bytes
//   without reaching a comma, everything up to and including the next comma is dropped.
// - Values past the last field are ignored; fields past the last value of a line keep spaces.
// No content is ever an error: every line that exists yields one whole image.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tambrix::table {

enum class DelimitedFieldKind { kCharacter, kNumeric };

struct DelimitedField {
  DelimitedFieldKind kind = DelimitedFieldKind::kCharacter;
  std::size_t width = 0;
  int decimals = 0;
  std::size_t offset = 0;  // of the field's first byte in the record; byte 0 is the deletion flag
};

// The record the images are built for. Every field must lie inside it (1 <= offset and
// offset + width <= record_length); a numeric field is at most 255 bytes wide.
struct DelimitedLayout {
  std::vector<DelimitedField> fields;  // in structure order
  std::size_t record_length = 1;
};

// Writes `value` into `field` of `image` as the parse writes a value: a character field takes its first
// `width` bytes, left-aligned; a numeric field converts at most its first `width` bytes to a number and takes
// that number's fixed-width text (asterisks when it does not fit), 0 for no byte at all.
void WriteDelimitedValue(const DelimitedField& field, std::string_view value, std::string& image);

// Copies up to `count` bytes into `into` and returns how many: 0 at the end of the source, a negative
// number when reading failed (the parse then treats the source as ended there).
using ByteSource = std::function<std::ptrdiff_t(char* into, std::size_t count)>;

class DelimitedParser {
 public:
  static constexpr std::size_t kBufferSize = 64 * 1024;

  // `buffer_size` is the size of the read buffer (at least 3 is used); it never changes the result.
  DelimitedParser(DelimitedLayout layout, ByteSource source, std::size_t buffer_size = kBufferSize);

  // Parses the next line. True with Image() holding its record image (record_length bytes, deletion flag
  // a space); false when no line is left, and from then on.
  bool Next();
  const std::string& Image() const { return image_; }

  // True once the source reported a failure.
  bool SourceFailed() const { return failed_; }

 private:
  // What stands at the read position: a byte 0 to 255, or one of these.
  static constexpr int kEnd = -1;
  static constexpr int kLineEnd = -2;

  // The common case inline: two bytes in the buffer decide every question but the last byte's.
  int Look() {
    if (end_ - pos_ < 2) return LookNearEnd();
    const char byte = buffer_[pos_];
    if (byte == '\n' || (byte == '\r' && buffer_[pos_ + 1] == '\n')) return kLineEnd;
    return static_cast<unsigned char>(byte);
  }
  int LookNearEnd();
  void Advance() { ++pos_; }
  void ConsumeLineEnd();
  void SkipByteOrderMark();
  // Moves to the next `stop`, LF or the end of the text without consuming it. Bytes passed over are
  // dropped, so passing over the CR of a CR LF changes nothing.
  void SkipTo(char stop);
  void Ensure(std::size_t count);
  void Fill();

  void ReadCharacters(const DelimitedField& field, char stop);
  void ReadNumber(const DelimitedField& field, char stop);

  DelimitedLayout layout_;
  ByteSource source_;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool started_ = false;
  bool exhausted_ = false;
  bool failed_ = false;
  std::string image_;
  std::string number_bytes_;
};

}  // namespace tambrix::table
