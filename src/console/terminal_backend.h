#pragma once
// The device of a real run: a Linux terminal on the standard descriptors, or, when they are not terminals,
// scripted input (standard input's bytes are the keys) and output that shows nothing on an 80 x 25 model.
//
// While input is a terminal it is in raw mode (no line editing, echo, signal keys, flow control or CR to
// LF), so Ctrl+C, Ctrl+S, Ctrl+V, Ctrl+Z and Enter arrive as keys; mouse reporting is on and automatic
// margins are off while the program draws. Restore puts all of it back: at the normal end, after Quit,
// cancel and termination through the owner's call, and after a fatal signal (a crash, SIGQUIT, SIGABRT)
// through a handler installed here, which also puts the cursor below the program's output as last shown.
//
// Standard error shares the screen when it is the same terminal as standard output; the console then draws
// its text. Anywhere else (a terminal of its own, a file, a pipe) it receives the text's code page 437 as
// UTF-8; a terminal of its own also gets a line break at Restore when its text did not end with one, so the
// shell's prompt starts a line of its own there too.

#include <termios.h>

#include <string>

#include "console/backend.h"

namespace tambrix::console {

class TerminalBackend : public Backend {
 public:
  // Takes the descriptors as they are (not owned). Learns the size once (0 x 0 counts as 80 x 25) and,
  // when both input and output are the terminal, where its cursor stands (a query answered within a short
  // time; otherwise row 0, column 0).
  TerminalBackend(int input_fd = 0, int output_fd = 1, int error_fd = 2);
  ~TerminalBackend() override;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  int Rows() const override { return rows_; }
  int Columns() const override { return columns_; }
  int StartRow() const override { return start_row_; }
  int StartColumn() const override { return start_column_; }
  InputKind Input() const override { return input_is_terminal_ ? InputKind::kTerminal : InputKind::kScripted; }
  void Present(Screen& screen) override;
  ReadResult Read(int timeout_ms) override;
  void Bell() override;
  bool ErrorSharesScreen() const override { return error_shares_screen_; }
  void WriteError(std::string_view text) override;
  void Restore() override;
  // In a terminal the line goes where the console left the cursor: column 0 of the row below its output.
  bool WriteClosingLine(std::string_view line) override;

 private:
  void QueryCursor();
  bool WriteOut(std::string_view bytes);
  void WriteErrorBytes(std::string_view bytes);
  // Keeps, for the fatal-signal handler, the bytes that move the cursor to the row below `screen`'s output.
  void NoteLeavingPosition(Screen& screen);

  int input_fd_;
  int output_fd_;
  int error_fd_;
  bool input_is_terminal_ = false;
  bool output_is_terminal_ = false;
  bool error_is_terminal_ = false;
  bool error_shares_screen_ = false;
  bool error_line_open_ = false;  // the last text written to a terminal of its own did not end a line
  bool raw_ = false;
  bool restored_ = false;
  termios saved_{};
  int rows_ = 25;
  int columns_ = 80;
  int start_row_ = 0;
  int start_column_ = 0;
  std::string early_input_;  // keys typed before the cursor query was answered

  // What the terminal shows now, so that only changes are sent.
  int shown_attribute_ = -1;
  int cursor_visible_ = -1;
  std::string frame_;
};

// The SGR parameters for a console attribute (blue-green-red in bits 0 to 2, so bits 0 and 2 swap to give
// the terminal's red-green-blue colour numbers; bit 3 bright), e.g. 0x4F -> "0;97;41".
std::string TerminalColours(std::uint8_t attribute);

}  // namespace tambrix::console
