#pragma once
// A run of lines put together for line output, each line after its CR LF as the alternate file takes them,
// so that lines made one after the other, fixed blocks and joined parts alike, are output in one step
// (Console::QOutLines). Its room is kept from one use to the next: a long document reuses one run.
//
// A line is joined from parts, and whether it holds a byte the console text writer acts on (CR, LF, BS, BEL)
// is known from its parts: a FixedText is known to hold none when the program is compiled, a KnownText says
// so itself (a text looked at once and kept), and any other text is looked at as it is added.

#include <cstddef>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "console/append_buffer.h"
#include "console/line_block.h"
#include "console/ordinary_run.h"

namespace tambrix::console {

// A string literal of the program that holds no byte the text writer acts on; one that does is refused
// when the program is compiled.
class FixedText {
 public:
  template <std::size_t N>
  consteval FixedText(const char (&literal)[N]) : text_(literal, N - 1) {  // NOLINT: a literal stands for it
    for (const char byte : text_) {
      if (byte == '\r' || byte == '\n' || byte == '\b' || byte == '\a') throw "a fixed text holds a control byte";
    }
  }
  std::string_view Text() const { return text_; }

 private:
  std::string_view text_;
};

// A text whose ordinariness (OrdinaryRun(text) == text.size()) was found before.
struct KnownText {
  std::string_view text;
  bool ordinary;
};

class LineRun {
 public:
  // Empties the run, keeping its room.
  void Clear() {
    bytes_.clear();
    pieces_.clear();
    count_ = 0;
    all_ordinary_ = true;
    widest_ = 0;
    screen_operations_ = 0;
  }

  // Every line of `block`, in order. The block must outlive the run's use. Inline: a long document adds
  // blocks millions of times.
  void Add(const LineBlock& block) {
    pieces_.push_back(Piece{bytes_.size(), &block, block.AllOrdinary()});
    bytes_.Append(block.Joined());
    count_ += block.Lines().size();
    all_ordinary_ = all_ordinary_ && block.AllOrdinary();
    if (block.Widest() > widest_) widest_ = block.Widest();
    screen_operations_ += block.ScreenOperations();
  }
  // One line: the parts joined.
  template <typename... Parts>
  void Line(const Parts&... parts) {
    const std::size_t start = bytes_.size();
    const std::size_t size = (Size(parts) + ...);
    char* at = bytes_.Extend(2 + size);
    *at++ = '\r';
    *at++ = '\n';
    ((at = Put(at, parts)), ...);
    const bool ordinary = (Ordinary(parts) && ...);
    pieces_.push_back(Piece{start, nullptr, ordinary});
    ++count_;
    all_ordinary_ = all_ordinary_ && ordinary;
    if (size > widest_) widest_ = size;
    screen_operations_ += size != 0 ? 2 : 1;
  }

  std::size_t Count() const { return count_; }
  // The text of line i, without its CR LF, and whether it holds no byte the text writer acts on.
  std::string_view Text(std::size_t i) const;
  bool Ordinary(std::size_t i) const;
  bool AllOrdinary() const { return all_ordinary_; }
  // The length of the longest line's text.
  std::size_t Widest() const { return widest_; }
  // What the alternate file takes for lines [first, end).
  std::string_view Joined(std::size_t first, std::size_t end) const {
    const std::size_t start = Start(first);
    return {bytes_.data() + start, Start(end) - start};
  }
  std::string_view Joined() const { return {bytes_.data(), bytes_.size()}; }
  // The screen operations the line outputs of the first `count` lines count (two for a line with text, one for
  // an empty line), when they go to the screen at once.
  int ScreenOperations(std::size_t count) const;

 private:
  // A line, or the lines of a block, from `start` (its first CR LF) on.
  struct Piece {
    std::size_t start;
    const LineBlock* block;  // nullptr for a line
    bool ordinary;
  };
  // Where line i starts (its CR LF); the end of the bytes for i = Count().
  std::size_t Start(std::size_t i) const;
  // The piece that holds line i, and the line's place in it.
  std::pair<const Piece*, std::size_t> Find(std::size_t i) const;
  std::size_t End(const Piece& piece) const;

  static std::size_t Size(const FixedText& part) { return part.Text().size(); }
  static std::size_t Size(const KnownText& part) { return part.text.size(); }
  static std::size_t Size(std::string_view part) { return part.size(); }
  static bool Ordinary(const FixedText&) { return true; }
  static bool Ordinary(const KnownText& part) { return part.ordinary; }
  static bool Ordinary(std::string_view part) { return OrdinaryRun(part) == part.size(); }
  // A bare literal is not known to hold no control byte: it is given as a FixedText.
  template <std::size_t N>
  static std::size_t Size(const char (&)[N]) = delete;
  static char* Put(char* at, const FixedText& part) { return Put(at, part.Text()); }
  static char* Put(char* at, const KnownText& part) { return Put(at, part.text); }
  static char* Put(char* at, std::string_view part) {
    if (!part.empty()) std::memcpy(at, part.data(), part.size());
    return at + part.size();
  }

  AppendBuffer bytes_;
  std::vector<Piece> pieces_;
  std::size_t count_ = 0;
  bool all_ordinary_ = true;
  std::size_t widest_ = 0;
  int screen_operations_ = 0;
};

}  // namespace tambrix::console
