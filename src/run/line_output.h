#pragma once
// Line output of the KML phase: a line of text parts joined, each line at the source line that writes it.

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console/line_block.h"
#include "console/line_run.h"
#include "run/runtime.h"
#include "run/statements.h"
#include "value/termination.h"

namespace tambrix::run {

// Fixed lines written at consecutive source lines from `first_line` on.
struct FixedLines {
  int first_line;
  console::LineBlock block;
};

class LineOutput {
 public:
  explicit LineOutput(Runtime& runtime) : runtime_(runtime) {}

  // One line output of the parts joined, at `line`. The parts are evaluated by the caller, in order, before
  // the line is joined, in a buffer kept for the whole document: the link walk writes millions of lines.
  template <typename... Parts>
  void Line(int line, const Parts&... parts) {
    // Sized once and filled part by part: one change of size a line, and each part a plain copy, with no
    // check for room and no growth at every part as an append has.
    line_.resize((PartSize(parts) + ...));
    char* at = line_.data();
    ((at = PutPart(at, parts)), ...);
    At(runtime_, line);
    runtime_.console.QOut(line_);
  }
  template <std::size_t N>
  void Line(int line, const char (&literal)[N]) {
    At(runtime_, line);
    runtime_.console.QOut(std::string_view(literal, N - 1));
  }

  // The line outputs of `lines` one by one, each at its own source line, as their statements are written.
  void EachLine(const FixedLines& lines) {
    const std::vector<console::LineBlock::Line>& texts = lines.block.Lines();
    for (std::size_t i = 0; i < texts.size(); ++i) {
      At(runtime_, lines.first_line + static_cast<int>(i));
      runtime_.console.QOut(texts[i].text);
    }
  }

  // The line outputs of `run` one by one, line i at `first_line` + i: as one step when none of them would
  // write out the alternate file's buffer, the termination flag looked at before each line and raised at
  // the line before which it was found up; else line by line, so that a failed write is raised at the line
  // that wrote.
  void Lines(const console::LineRun& run, int first_line) {
    console::Console& console = runtime_.console;
    if (!console.TakesWithoutWrite(run)) {
      for (std::size_t i = 0; i < run.Count(); ++i) {
        At(runtime_, first_line + static_cast<int>(i));
        console.QOut(run.Text(i));
      }
      return;
    }
    const std::size_t output = console.QOutLines(run);
    if (output == run.Count()) {
      if (output != 0) At(runtime_, first_line + static_cast<int>(output) - 1);
      return;
    }
    At(runtime_, first_line + static_cast<int>(output));
    value::CheckTermination(runtime_.faults);
  }

  // The same as one block when none of them would write out the alternate file's buffer (the block is then
  // exactly the lines one by one, but for the termination flag, looked at once: see kml_shortcuts.h), else
  // line by line, so that a failed write is raised at the line that wrote.
  void Lines(const FixedLines& lines) {
    console::Console& console = runtime_.console;
    if (!console.TakesWithoutWrite(lines.block)) {
      EachLine(lines);
      return;
    }
    At(runtime_, lines.first_line + static_cast<int>(lines.block.Lines().size()) - 1);
    console.QOut(lines.block);
  }

 private:
  template <std::size_t N>
  static constexpr std::size_t PartSize(const char (&)[N]) {
    return N - 1;
  }
  static std::size_t PartSize(std::string_view part) { return part.size(); }
  template <std::size_t N>
  static char* PutPart(char* at, const char (&literal)[N]) {
    std::memcpy(at, literal, N - 1);
    return at + (N - 1);
  }
  static char* PutPart(char* at, std::string_view part) {
    if (!part.empty()) std::memcpy(at, part.data(), part.size());
    return at + part.size();
  }

  Runtime& runtime_;
  std::string line_;
};

}  // namespace tambrix::run
