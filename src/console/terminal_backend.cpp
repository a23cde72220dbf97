#include "console/terminal_backend.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "console/cp437.h"
#include "value/signal_wake.h"
#include "value/text_encoding.h"

namespace tambrix::console {

namespace {

constexpr int kDefaultRows = 25;
constexpr int kDefaultColumns = 80;
constexpr int kCursorQueryWaitMs = 150;

// Entered on start (when output is the terminal): mouse presses reported in the SGR form, automatic
// margins off (the bottom-right cell can be drawn without scrolling).
constexpr char kEnter[] = "\x1b[?1000h\x1b[?1006h\x1b[?7l";
// Leaves it as found: mouse reporting off, margins on, colours reset, the cursor visible in the
// terminal's own shape.
constexpr char kLeave[] = "\x1b[?1000l\x1b[?1006l\x1b[?7h\x1b[0m\x1b[0 q\x1b[?25h";

// The state a fatal-signal handler needs to put the terminal back. A handler can reach nothing but static
// storage; this is the one copy, filled while a terminal is in raw mode or shows the screen.
struct EmergencyState {
  volatile std::sig_atomic_t armed = 0;
  int input_fd = -1;  // -1 when input is not in raw mode
  int output_fd = -1;
  bool output_is_terminal = false;
  termios saved{};
  // The cursor move below the output, as of the last present. Two copies: each present fills the one not
  // current and then switches, so a handler running between the two never sees a half-written move.
  char leave[2][32] = {};
  volatile std::sig_atomic_t leave_length[2] = {0, 0};
  volatile std::sig_atomic_t leave_current = 0;
};
EmergencyState emergency;

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT, SIGTRAP, SIGSYS};

// Set on SIGWINCH; the next present learns the size and draws again.
volatile std::sig_atomic_t window_resized = 0;

extern "C" void NoteWindowResized(int) {
  window_resized = 1;
  value::WakeWaiters();
}

extern "C" void RestoreOnFatalSignal(int signal_number) {
  if (emergency.armed) {
    emergency.armed = 0;
    if (emergency.input_fd >= 0) tcsetattr(emergency.input_fd, TCSADRAIN, &emergency.saved);
    if (emergency.output_is_terminal) {
      const int current = emergency.leave_current;
      ssize_t ignored = write(emergency.output_fd, emergency.leave[current],
                              static_cast<std::size_t>(emergency.leave_length[current]));
      ignored = write(emergency.output_fd, kLeave, sizeof kLeave - 1);
      (void)ignored;
    }
  }
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

void InstallFatalHandlers() {
  struct sigaction action {};
  action.sa_handler = RestoreOnFatalSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  for (const int signal_number : kFatalSignals) sigaction(signal_number, &action, nullptr);
}

int SwapRedBlue(int colour) { return (colour & 2) | ((colour & 1) << 2) | ((colour & 4) >> 2); }

void AppendNumber(std::string& out, int value) { out += std::to_string(value); }

// Both descriptors show on one terminal: the same character device.
bool SameTerminal(int first_fd, int second_fd) {
  struct stat first {};
  struct stat second {};
  return fstat(first_fd, &first) == 0 && fstat(second_fd, &second) == 0 && S_ISCHR(first.st_mode) &&
         S_ISCHR(second.st_mode) && first.st_rdev == second.st_rdev;
}

}  // namespace

std::string TerminalColours(std::uint8_t attribute) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x0F;
  std::string sgr = "0;";
  AppendNumber(sgr, (foreground & 8 ? 90 : 30) + SwapRedBlue(foreground & 7));
  sgr += ';';
  AppendNumber(sgr, (background & 8 ? 100 : 40) + SwapRedBlue(background & 7));
  return sgr;
}

TerminalBackend::TerminalBackend(int input_fd, int output_fd, int error_fd, ScreenSize needed)
    : input_fd_(input_fd),
      output_fd_(output_fd),
      error_fd_(error_fd),
      model_(ModelSize({kDefaultRows, kDefaultColumns}, needed)),
      gate_(needed, {kDefaultRows, kDefaultColumns}) {
  input_is_terminal_ = isatty(input_fd_) != 0;
  output_is_terminal_ = isatty(output_fd_) != 0;
  error_is_terminal_ = isatty(error_fd_) != 0;
  error_shares_screen_ = output_is_terminal_ && error_is_terminal_ && SameTerminal(output_fd_, error_fd_);
  emergency.input_fd = -1;
  emergency.output_fd = output_fd_;
  emergency.output_is_terminal = output_is_terminal_;
  emergency.leave_length[0] = 0;
  emergency.leave_length[1] = 0;
  if (input_is_terminal_ && tcgetattr(input_fd_, &saved_) == 0) {
    termios raw = saved_;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON);  // keys one at a time, no line editing
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO);    // the program draws what is typed
    raw.c_lflag &= ~static_cast<tcflag_t>(ISIG);    // Ctrl+C, Ctrl+Z, Ctrl+\ arrive as keys
    raw.c_lflag &= ~static_cast<tcflag_t>(IEXTEN);  // Ctrl+V arrives as a key
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON);    // Ctrl+S and Ctrl+Q arrive as keys
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL);   // Enter arrives as CR (13), Ctrl+Enter as LF
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    emergency.input_fd = input_fd_;
    emergency.saved = saved_;
    emergency.armed = 1;
    InstallFatalHandlers();
    raw_ = tcsetattr(input_fd_, TCSAFLUSH, &raw) == 0;
  }
  if (output_is_terminal_) {
    if (emergency.armed == 0) {
      emergency.armed = 1;
      InstallFatalHandlers();
    }
    // Before the size is learnt, so that no resize goes unseen. SA_RESTART: a resize interrupts no read or
    // write of the run; the key wait's poll returns from it all the same.
    struct sigaction resize {};
    resize.sa_handler = NoteWindowResized;
    sigemptyset(&resize.sa_mask);
    resize.sa_flags = SA_RESTART;
    window_resized = 0;
    value::OpenSignalWake();
    resize_handled_ = sigaction(SIGWINCH, &resize, &saved_resize_) == 0;
    const ScreenSize size = LearnSize();
    model_ = ModelSize(size, needed);
    gate_ = SizeGate(needed, size);
    if (raw_) QueryCursor();
    WriteOut(kEnter);
  }
}

TerminalBackend::~TerminalBackend() { Restore(); }

ScreenSize TerminalBackend::LearnSize() const {
  winsize size{};
  if (ioctl(output_fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    return {size.ws_row, size.ws_col};
  }
  return {kDefaultRows, kDefaultColumns};
}

bool TerminalBackend::WriteOut(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = write(output_fd_, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd ready{output_fd_, POLLOUT, 0};
        poll(&ready, 1, 100);
        continue;
      }
      return false;  // a terminal gone away: nothing more can be shown
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

// Asks the terminal where its cursor is (ESC [ 6 n, answered ESC [ row ; column R). Keys typed meanwhile
// are kept for the first Read.
void TerminalBackend::QueryCursor() {
  WriteOut("\x1b[6n");
  std::string reply;
  for (;;) {
    pollfd ready{input_fd_, POLLIN, 0};
    const int polled = poll(&ready, 1, kCursorQueryWaitMs);
    if (polled < 0 && errno == EINTR) continue;  // a resize: the answer is still to come
    if (polled <= 0) break;
    char buffer[64];
    const ssize_t got = read(input_fd_, buffer, sizeof buffer);
    if (got <= 0) break;
    reply.append(buffer, static_cast<std::size_t>(got));
    const std::size_t start = reply.rfind("\x1b[");
    const std::size_t end = start == std::string::npos ? start : reply.find('R', start);
    if (end == std::string::npos) continue;
    int row = 0;
    int column = 0;
    if (std::sscanf(reply.c_str() + start, "\x1b[%d;%dR", &row, &column) == 2 && row > 0 && column > 0) {
      start_row_ = std::min(row - 1, gate_.Size().rows - 1);
      start_column_ = std::min(column - 1, gate_.Size().columns - 1);
    }
    reply.erase(start, end + 1 - start);
    break;
  }
  early_input_ = reply;
}

void TerminalBackend::Present(Screen& screen) {
  if (!output_is_terminal_ || restored_) {
    screen.MarkPresented();
    return;
  }
  if (window_resized != 0) {
    // Cleared before the size is asked, so that a resize after the ask is seen at the next present.
    window_resized = 0;
    gate_.Resized(LearnSize());
  }
  switch (gate_.Next()) {
    case Drawing::kNothing:
      break;
    case Drawing::kNotice:
      DrawNotice();
      break;
    case Drawing::kWholeScreen:
      DrawScreen(screen, true);
      break;
    case Drawing::kChangedRows:
      DrawScreen(screen, false);
      break;
  }
  screen.MarkPresented();
}

void TerminalBackend::DrawNotice() {
  // In the terminal's own colours, everything else erased, the cursor hidden on the row below: a program
  // that ends meanwhile leaves the shell there.
  frame_ = "\x1b[?25l\x1b[0m\x1b[H\x1b[J";
  frame_ += gate_.Notice();
  frame_ += "\x1b[2;1H";
  shown_attribute_ = -1;
  cursor_visible_ = 0;
  NoteLeavingPosition(1);
  WriteOut(frame_);
}

void TerminalBackend::DrawScreen(Screen& screen, bool whole) {
  frame_.clear();
  if (cursor_visible_ != 0) frame_ += "\x1b[?25l";  // no cursor flicker across the drawing
  cursor_visible_ = 0;
  if (whole) {
    // What the terminal kept through a resize is not known: everything goes, beyond the model too.
    frame_ += "\x1b[0m\x1b[H\x1b[J";
    shown_attribute_ = -1;
  }
  const ScreenSize size = gate_.Size();
  const int rows = std::min(screen.Rows(), size.rows);
  const int columns = std::min(screen.Columns(), size.columns);
  for (int row = 0; row < rows; ++row) {
    if (!whole && !screen.RowDirty(row)) continue;
    frame_ += "\x1b[";
    AppendNumber(frame_, row + 1);
    frame_ += ";1H";
    for (int column = 0; column < columns; ++column) {
      const Cell& cell = screen.At(row, column);
      if (cell.attribute != shown_attribute_) {
        frame_ += "\x1b[";
        frame_ += TerminalColours(cell.attribute);
        frame_ += 'm';
        shown_attribute_ = cell.attribute;
      }
      frame_ += Cp437ToUtf8(cell.byte);
    }
  }
  const int row = screen.CursorRow();
  const int column = screen.CursorColumn();
  if (screen.Shape() != CursorShape::kHidden && row >= 0 && row < size.rows && column >= 0 &&
      column < size.columns) {
    frame_ += "\x1b[";
    AppendNumber(frame_, row + 1);
    frame_ += ';';
    AppendNumber(frame_, column + 1);
    frame_ += "H\x1b[4 q\x1b[?25h";  // a steady underline
    cursor_visible_ = 1;
  }
  // Before the frame goes out: a crash once it is on the terminal finds the move that matches it.
  NoteLeavingPosition(screen.FreeRowBelow());
  WriteOut(frame_);
}

void TerminalBackend::NoteLeavingPosition(int row) {
  const int rows = gate_.Size().rows;
  const int next = 1 - emergency.leave_current;
  char* move = emergency.leave[next];
  // Past the bottom row, a line feed there scrolls the terminal as the console would scroll the screen.
  const int length = row < rows ? std::snprintf(move, sizeof emergency.leave[next], "\x1b[%d;1H", row + 1)
                                : std::snprintf(move, sizeof emergency.leave[next], "\x1b[%d;1H\r\n", rows);
  emergency.leave_length[next] = length;
  emergency.leave_current = next;
}

ReadResult TerminalBackend::Read(int timeout_ms) {
  if (!early_input_.empty()) {
    ReadResult early{ReadStatus::kBytes, std::move(early_input_)};
    early_input_.clear();
    return early;
  }
  // The wake pipe beside the input: a signal that came after the caller looked at its flags ends the wait.
  pollfd ready[2] = {{input_fd_, POLLIN, 0}, {value::SignalWakeDescriptor(), POLLIN, 0}};
  const int polled = poll(ready, ready[1].fd >= 0 ? 2 : 1, timeout_ms);
  if (polled < 0 || (ready[1].revents & POLLIN) != 0) {
    const bool failed = polled < 0 && errno != EINTR;
    value::DrainSignalWake();
    if (failed) return {ReadStatus::kEnd, {}};
    return {ReadStatus::kInterrupted, {}};
  }
  if (polled == 0) return {ReadStatus::kTimeout, {}};
  char buffer[256];
  const ssize_t got = read(input_fd_, buffer, sizeof buffer);
  if (got < 0) return {errno == EINTR || errno == EAGAIN ? ReadStatus::kInterrupted : ReadStatus::kEnd, {}};
  if (got == 0) return {ReadStatus::kEnd, {}};
  return {ReadStatus::kBytes, std::string(buffer, static_cast<std::size_t>(got))};
}

void TerminalBackend::Bell() {
  if (output_is_terminal_) WriteOut("\a");
}

// The report is the program's text, in the screen's code page; whatever reads standard error (a terminal of
// its own, a log file) reads UTF-8, so a name typed beyond ASCII shows as typed. Control bytes stay bytes.
void TerminalBackend::WriteError(std::string_view text) {
  if (text.empty()) return;
  WriteErrorBytes(value::Utf8FromCodePage437(text));
  if (error_is_terminal_) error_line_open_ = text.back() != '\n';
}

void TerminalBackend::WriteErrorBytes(std::string_view text) {
  while (!text.empty()) {
    const ssize_t put = write(error_fd_, text.data(), text.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(put));
  }
}

void TerminalBackend::Restore() {
  if (restored_) return;
  restored_ = true;
  if (output_is_terminal_) WriteOut(kLeave);
  if (resize_handled_) sigaction(SIGWINCH, &saved_resize_, nullptr);
  if (error_line_open_) WriteErrorBytes("\r\n");
  if (raw_) {
    tcsetattr(input_fd_, TCSADRAIN, &saved_);
    raw_ = false;
  }
  emergency.armed = 0;
}

// Written after the console was left, with the cursor at column 0 of the row below everything on the screen.
bool TerminalBackend::WriteClosingLine(std::string_view line) {
  std::string text(line);
  text += output_is_terminal_ ? "\r\n" : "\n";
  return WriteOut(text);
}

}  // namespace tambrix::console
