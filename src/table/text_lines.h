#pragma once
// The lines of a text file as its maker meant them, whatever editor or program wrote it:
// - a text that starts with FF FE or FE FF is UTF-16 (little- or big-endian) and is read as the same
//   characters in UTF-8, without the mark; an unpaired surrogate or a last odd byte but NUL reads as U+FFFD;
// - a text without such a mark whose first line has a NUL at every other byte (the second of each pair, or
//   the first) is UTF-16 of that byte order, as a program that leaves the mark out writes it;
// - a UTF-8 byte-order mark at the start is not part of the text, nor are the NUL bytes that end it, nor a
//   0x1A that is its very last byte after them; a mark at the start of a later line (two texts joined) is
//   not part of the line;
// - when the text holds a line feed, a line feed ends a line together with every carriage return right
//   before it (CR LF, LF and CR CR LF each end one line), and a carriage return elsewhere is an ordinary byte;
//   a text with carriage returns and no line feed at all has a line end at every carriage return;
// - a text that ends without a line end still ends its last line; where it ends exactly where a line would
//   start there is no line.
// The file is read forwards in chunks from its start; a line longer than kLongestLine keeps its first
// kLongestLine bytes and the rest is read and dropped, so memory does not grow with the file or with a line.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "value/file.h"

namespace tambrix::table {

class TextLines {
 public:
  static constexpr std::size_t kChunk = 64 * 1024;
  static constexpr std::size_t kLongestLine = 1024 * 1024;

  // Reads `file` from offset 0; the file must stay open while this is used.
  explicit TextLines(value::File& file, std::size_t chunk = kChunk);

  // The next line, numbered from 1 as an editor shows it. False at the end of the text, and when a read
  // failed (Failed()): the line that read was to complete is not given.
  bool Next();
  std::string_view Line() const { return line_; }
  std::int64_t Number() const { return number_; }

  // Back to the first line, to read the text again.
  void Rewind();

  // Called before every read of a chunk, so that a signal is honoured inside a line of any length too.
  void CallBeforeEachRead(std::function<void()> call) { before_read_ = std::move(call); }

  bool Failed() const { return failed_; }
  // The DOS number of the failed read.
  int Error() const { return file_.LastError(); }

 private:
  enum class Encoding { kBytes, kUtf16Little, kUtf16Big };
  enum class LineEnd { kLineFeed, kCarriageReturn };

  void Restart();
  // The encoding of a text without a mark that starts with `bytes`, its first chunk; the first line may be
  // read again for it.
  Encoding EncodingWithoutMark(const unsigned char* bytes, std::size_t count);
  // Reads the first chunk, which tells the encoding, and steps over a UTF-8 mark.
  void Start();
  // Reads one more chunk and appends its text; false when the file has ended or failed.
  bool Fill();
  void Decode(const unsigned char* bytes, std::size_t count);
  void DecodeUtf16Unit(char32_t unit);
  void FinishDecoding();
  void ChooseLineEnd();

  value::File& file_;
  std::size_t chunk_;
  std::function<void()> before_read_;
  std::string raw_;
  std::uint64_t offset_ = 0;
  Encoding encoding_ = Encoding::kBytes;
  LineEnd line_end_ = LineEnd::kLineFeed;
  bool line_end_chosen_ = false;
  bool started_ = false;
  bool exhausted_ = false;
  bool failed_ = false;
  // A UTF-16 byte waiting for its pair, and a high surrogate waiting for its low one.
  int odd_byte_ = -1;
  char32_t high_surrogate_ = 0;

  std::string text_;      // decoded text from the current line on
  std::size_t pos_ = 0;   // start of the current line in text_
  std::size_t scanned_ = 0;  // bytes of the current line already searched for its end
  bool cut_ = false;      // the current line passed kLongestLine: bytes past it are being dropped
  bool tail_dropped_ = false;  // the last bytes decoded were dropped with such a line
  std::string_view line_;
  std::int64_t number_ = 0;
};

}  // namespace tambrix::table
