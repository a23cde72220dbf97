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
//
// The terminal's size is learnt again after every resize (SIGWINCH, whose handler only sets a flag and wakes
// the key wait through value/signal_wake.h; the wait returns and the console presents again). While the
// terminal is smaller than the screen needs, it shows the size notice of size_notice.h instead, and the whole
// screen again once it is large enough.

#include <signal.h>
#include <termios.h>

#include <string>

#include "console/backend.h"
#include "console/size_notice.h"

namespace tambrix::console {

class TerminalBackend : public Backend {
 public:
  // Takes the descriptors as they are (not owned). Learns the size (0 x 0 counts as 80 x 25; without a
  // terminal on output it is 80 x 25), which, raised to `needed`, is the size of the screen model, and, when
  // both input and output are the terminal, where its cursor stands (a query answered within a short time;
  // otherwise row 0, column 0). By default the screen needs no particular size.
  TerminalBackend(int input_fd = 0, int output_fd = 1, int error_fd = 2, ScreenSize needed = {});
  ~TerminalBackend() override;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  int Rows() const override { return model_.rows; }
  int Columns() const override { return model_.columns; }
  int StartRow() const override { return start_row_; }
  int StartColumn() const override { return start_column_; }
  InputKind Input() const override { return input_is_terminal_ ? InputKind::kTerminal : InputKind::kScripted; }
  void Present(Screen& screen) override;
  ReadResult Read(int timeout_ms) override;
  void Bell() override;
  bool ErrorSharesScreen() const override { return error_shares_screen_ && !gate_.NoticeUp(); }
  void WriteError(std::string_view text) override;
  void Restore() override;
  // In a terminal the line goes where the console left the cursor: column 0 of the row below its output.
  bool WriteClosingLine(std::string_view line) override;

 private:
  // The terminal's size now, or 80 x 25 when it reports none.
  ScreenSize LearnSize() const;
  void QueryCursor();
  void DrawNotice();
  void DrawScreen(Screen& screen, bool whole);
  bool WriteOut(std::string_view bytes);
  void WriteErrorBytes(std::string_view bytes);
  // Keeps, for the fatal-signal handler, the bytes that move the cursor to column 0 of `row`, the row below
  // what was last shown (the bottom row and a line feed when `row` lies past it).
  void NoteLeavingPosition(int row);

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
  bool resize_handled_ = false;  // SIGWINCH is ours until Restore, which puts `saved_resize_` back
  struct sigaction saved_resize_ {};
  ScreenSize model_{25, 80};
  SizeGate gate_;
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
