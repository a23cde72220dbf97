// Drives the real terminal backend in a pseudo-terminal: the program runs in a child whose standard
// descriptors are the terminal's, and the test plays the terminal: it sends keys as a terminal sends them,
// keeps a small picture of what the program drew, and looks at the terminal's settings after the end.

#include "console/terminal_backend.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "console/cancel_request.h"
#include "console/console.h"
#include "value/termination.h"

namespace tambrix::console {

using namespace tambrix::value;

namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;
// What the program's screen needs, as main asks for it.
constexpr ScreenSize kNeeded{17, 75};

// The program in the child: shows where the terminal said its cursor was, then echoes every key's code
// on row 2 until 'q'.
[[noreturn]] void RunProgram() {
  struct QuitAlert : Alert {
    int Show(std::string_view, const std::vector<std::string>&) override { return 1; }
  } alert;
  TerminalBackend backend(0, 1, 2, kNeeded);
  Console console(backend, PosixFiles());
  Faults faults(alert, [&console](std::string_view text) { console.WriteStandardError(text); });
  console.AttachFaults(faults);
  InstallTerminationHandlers();
  InstallCancelHandler();
  CallGuard main_level(faults.Calls(), "TAMBRIX", 51);
  int status = 0;
  try {
    const std::string start = "start " + std::to_string(console.Row()) + "," + std::to_string(console.Col());
    console.ClearScreen();
    console.DevOut(start);
    for (int count = 1;; ++count) {
      const KeyEvent key = console.Wait();
      if (key.code == kKeyEndOfInput) console.Abandon();
      console.DevPos(2, 0);
      console.DevOut("key " + std::to_string(count) + ": " + std::to_string(key.code) + "    ");
      if (key.code == 'q') break;
    }
  } catch (const ProgramEnd& end) {
    status = end.status;
  }
  console.Restore();
  _exit(status);
}

// Just enough of a terminal to see what the program drew: cursor addressing, erasing below the cursor and
// UTF-8 text; other sequences are noted and skipped. Answers the cursor-position query with row 5, column 7.
class TerminalPicture {
 public:
  TerminalPicture() : cells_(kRows, std::vector<std::string>(kColumns, " ")) {}

  void Feed(std::string_view bytes, int master) {
    raw_.append(bytes);
    pending_.append(bytes);
    std::size_t i = 0;
    while (i < pending_.size()) {
      const auto byte = static_cast<unsigned char>(pending_[i]);
      if (byte == 0x1b) {
        if (i + 1 >= pending_.size()) break;
        if (pending_[i + 1] != '[') {
          i += 2;
          continue;
        }
        std::size_t end = i + 2;
        while (end < pending_.size() && (static_cast<unsigned char>(pending_[end]) < 0x40 ||
                                         static_cast<unsigned char>(pending_[end]) > 0x7e)) {
          ++end;
        }
        if (end >= pending_.size()) break;
        const std::string params = pending_.substr(i + 2, end - i - 2);
        if (pending_[end] == 'H') {
          int row = 1, column = 1;
          std::sscanf(params.c_str(), "%d;%d", &row, &column);
          row_ = row - 1;
          column_ = column - 1;
        } else if (pending_[end] == 'J' && params.empty()) {
          for (int row = std::max(row_, 0); row < kRows; ++row) {
            for (int column = row == row_ ? std::max(column_, 0) : 0; column < kColumns; ++column) {
              cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = " ";
            }
          }
        } else if (pending_[end] == 'n' && params == "6") {
          const ssize_t ignored = write(master, "\x1b[5;7R", 6);
          (void)ignored;
        }
        i = end + 1;
      } else if (byte == '\r') {
        column_ = 0;
        ++i;
      } else if (byte == '\n') {
        ++row_;
        ++i;
      } else if (byte < 0x20) {
        ++i;
      } else {
        const std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        if (i + length > pending_.size()) break;
        if (row_ >= 0 && row_ < kRows && column_ >= 0 && column_ < kColumns) {
          cells_[static_cast<std::size_t>(row_)][static_cast<std::size_t>(column_)] = pending_.substr(i, length);
        }
        ++column_;
        i += length;
      }
    }
    pending_.erase(0, i);
  }

  std::string Row(int row) const {
    std::string text;
    for (const std::string& cell : cells_[static_cast<std::size_t>(row)]) text += cell;
    return text.erase(text.find_last_not_of(' ') + 1);
  }
  const std::string& Raw() const { return raw_; }
  int CursorRow() const { return row_; }
  int CursorColumn() const { return column_; }
  // The bytes written to standard error, as the program wrote them: the terminal's output processing
  // (left on) turns each LF into CR LF, which is undone here.
  std::string Written() const {
    std::string text = raw_;
    for (std::size_t at = text.find("\r\r\n"); at != std::string::npos; at = text.find("\r\r\n", at)) text.erase(at, 1);
    return text;
  }

 private:
  std::vector<std::vector<std::string>> cells_;
  std::string pending_;
  std::string raw_;
  int row_ = 0;
  int column_ = 0;
};

class PseudoTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(); }

  void TearDown() override { Stop(); }

  // A new run of the program in a new terminal, for a table of cases.
  void Restart() {
    Stop();
    picture_ = TerminalPicture();
    ended_ = false;
    Start();
  }

  void Start() {
    winsize size{};
    size.ws_row = kRows;
    size.ws_col = kColumns;
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    ASSERT_EQ(tcgetattr(slave_, &before_), 0);
    child_ = fork();
    ASSERT_GE(child_, 0);
    if (child_ == 0) {
      close(master_);
      if (login_tty(slave_) != 0) _exit(99);
      RunProgram();
    }
  }

  void Stop() {
    if (child_ > 0 && !ended_) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    close(master_);
    close(slave_);
  }

  // Reads what the program writes until `done` holds or five seconds pass.
  bool ReadUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd ready{master_, POLLIN, 0};
      if (poll(&ready, 1, 20) > 0) {
        char buffer[4096];
        const ssize_t got = read(master_, buffer, sizeof buffer);
        if (got > 0) picture_.Feed(std::string_view(buffer, static_cast<std::size_t>(got)), master_);
      }
    }
    return true;
  }

  void Send(std::string_view bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }

  // The terminal's window takes a new size; the program is told by SIGWINCH.
  void Resize(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &size), 0);
  }

  // Whether the program has read every byte sent to it.
  bool InputTaken() {
    int waiting = 0;
    return ioctl(slave_, FIONREAD, &waiting) == 0 && waiting == 0;
  }

  // Waits for the end of the program; its exit status, or -1.
  int ExitStatus() {
    int status = 0;
    const bool exited = ReadUntil([&] { return waitpid(child_, &status, WNOHANG) == child_; });
    ended_ = exited;
    for (;;) {  // what is still on its way
      pollfd ready{master_, POLLIN, 0};
      char buffer[4096];
      if (poll(&ready, 1, 100) <= 0) break;
      const ssize_t got = read(master_, buffer, sizeof buffer);
      if (got <= 0) break;
      picture_.Feed(std::string_view(buffer, static_cast<std::size_t>(got)), master_);
    }
    return exited && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  void ExpectSettingsRestored() {
    termios after{};
    ASSERT_EQ(tcgetattr(slave_, &after), 0);
    EXPECT_EQ(after.c_lflag, before_.c_lflag);
    EXPECT_EQ(after.c_iflag, before_.c_iflag);
    EXPECT_EQ(after.c_oflag, before_.c_oflag);
    EXPECT_EQ(after.c_cc[VMIN], before_.c_cc[VMIN]);
    const std::string& raw = picture_.Raw();
    const std::size_t hidden = raw.rfind("\x1b[?25l");
    const std::size_t leave = raw.rfind("\x1b[?1000l\x1b[?1006l\x1b[?7h\x1b[0m\x1b[0 q\x1b[?25h");
    EXPECT_NE(leave, std::string::npos);
    EXPECT_TRUE(hidden == std::string::npos || leave > hidden);
  }

  int master_ = -1;
  int slave_ = -1;
  pid_t child_ = -1;
  bool ended_ = false;
  termios before_{};
  TerminalPicture picture_;
};

TEST_F(PseudoTerminalTest, KeysArriveAsCodesAndTheScreenShowsTheModel) {
  ASSERT_TRUE(ReadUntil([&] { return picture_.Row(0) == "start 4,6"; })) << picture_.Raw();
  termios raw{};
  ASSERT_EQ(tcgetattr(slave_, &raw), 0);
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(raw.c_iflag & (IXON | ICRNL), 0u);

  struct KeyCase {
    const char* bytes;
    int code;
  };
  const KeyCase keys[] = {
      {"\x1b[A", kKeyUp},          {"\x1bOH", kKeyHome},      {"\x1b[1;5C", kKeyCtrlRight}, {"\x1b[3~", kKeyDelete},
      {"\x7f", kKeyBackspace},     {"\x03", 3},               {"\x1a", 26},                 {"\x13", 19},
      {"\x16", 22},                {"\r", kKeyEnter},         {"\xc3\xa4", 0x84},           {"\x1b", kKeyEscape},
      {"\x1b[15~z", 'z'},          {"\x1b[Z", kKeyShiftTab},
  };
  int count = 0;
  for (const KeyCase& key : keys) {
    SCOPED_TRACE(testing::PrintToString(std::string(key.bytes)));
    Send(key.bytes);
    const std::string expected = "key " + std::to_string(++count) + ": " + std::to_string(key.code);
    ASSERT_TRUE(ReadUntil([&] { return picture_.Row(2) == expected; })) << picture_.Row(2);
  }
  EXPECT_EQ(picture_.Row(0), "start 4,6");
  Send("q");
  EXPECT_EQ(ExitStatus(), 0);
  ExpectSettingsRestored();
}

// Every end puts the terminal back: the program's own end, a cancel, and termination by signal. Standard
// error is the same terminal, so the report is drawn on the screen below the first row, and the cursor is
// left at column 0 of the row below it, where the shell goes on.
TEST_F(PseudoTerminalTest, EveryEndLeavesTheReportAboveTheCursor) {
  struct EndCase {
    const char* name;
    std::function<void()> end;
    int status;
    const char* report;  // the row below "start 4,6"; nullptr for none
  };
  const EndCase cases[] = {
      {"q", [this] { Send("q"); }, 0, nullptr},
      {"SIGTERM", [this] { kill(child_, SIGTERM); }, 128 + SIGTERM, "Terminated by signal 15"},
      {"SIGINT", [this] { kill(child_, SIGINT); }, 0, "Cancelled at: TAMBRIX (51)"},
      {"Alt+C", [this] { Send("\x1b" "c"); }, 0, "Cancelled at: TAMBRIX (51)"},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (&c != &cases[0]) Restart();
    ASSERT_TRUE(ReadUntil([&] { return picture_.Row(0) == "start 4,6"; })) << picture_.Raw();
    c.end();
    EXPECT_EQ(ExitStatus(), c.status);
    ExpectSettingsRestored();
    // "q" is drawn on row 2 as the key that ends the program.
    if (c.report != nullptr) {
      EXPECT_EQ(picture_.Row(1), c.report);
    }
    EXPECT_EQ(picture_.CursorRow(), c.report == nullptr ? 3 : 2);
    EXPECT_EQ(picture_.CursorColumn(), 0);
  }
}

// Shrunk below what the screen needs, the terminal shows the notice alone and the program goes on taking
// keys; grown back, it shows the screen as the program has drawn it meanwhile.
TEST_F(PseudoTerminalTest, TooSmallATerminalShowsTheNoticeUntilItGrows) {
  ASSERT_TRUE(ReadUntil([&] { return picture_.Row(0) == "start 4,6"; })) << picture_.Raw();
  Resize(12, 60);
  ASSERT_TRUE(ReadUntil([&] { return picture_.Row(0) == "tambrix needs 75 x 17, terminal is 60 x 12"; }))
      << picture_.Raw();
  for (int row = 1; row < kRows; ++row) EXPECT_EQ(picture_.Row(row), "") << row;
  Send("x");
  ASSERT_TRUE(ReadUntil([&] { return InputTaken(); }));
  Resize(kRows, kColumns);
  ASSERT_TRUE(ReadUntil([&] { return picture_.Row(0) == "start 4,6" && picture_.Row(2) == "key 1: 120"; }))
      << picture_.Raw();
  EXPECT_EQ(picture_.Row(1), "");
  Send("q");
  EXPECT_EQ(ExitStatus(), 0);
  ExpectSettingsRestored();
  EXPECT_EQ(picture_.CursorRow(), 3);
}

// Ended while the notice stands in for the screen: the report goes below the notice, where the shell goes on.
TEST_F(PseudoTerminalTest, AReportWhileTooSmallShowsBelowTheNotice) {
  ASSERT_TRUE(ReadUntil([&] { return picture_.Row(0) == "start 4,6"; })) << picture_.Raw();
  Resize(12, 60);
  ASSERT_TRUE(ReadUntil([&] { return picture_.Row(0) == "tambrix needs 75 x 17, terminal is 60 x 12"; }))
      << picture_.Raw();
  kill(child_, SIGTERM);
  EXPECT_EQ(ExitStatus(), 128 + SIGTERM);
  ExpectSettingsRestored();
  EXPECT_EQ(picture_.Row(0), "tambrix needs 75 x 17, terminal is 60 x 12");
  EXPECT_EQ(picture_.Row(1), "");
  EXPECT_EQ(picture_.Row(2), "Terminated by signal 15");
  EXPECT_EQ(picture_.CursorRow(), 3);
  EXPECT_EQ(picture_.CursorColumn(), 0);
}

// A crash leaves no chance to draw: the handler moves the cursor below what was last shown.
TEST_F(PseudoTerminalTest, FatalSignalLeavesTheCursorBelowTheScreen) {
  ASSERT_TRUE(ReadUntil([&] { return picture_.Row(0) == "start 4,6"; })) << picture_.Raw();
  Send("x");
  ASSERT_TRUE(ReadUntil([&] { return picture_.Row(2) == "key 1: 120"; })) << picture_.Raw();
  kill(child_, SIGQUIT);
  EXPECT_EQ(ExitStatus(), -1);
  ExpectSettingsRestored();
  EXPECT_EQ(picture_.CursorRow(), 3);
  EXPECT_EQ(picture_.CursorColumn(), 0);
}

// A signal that comes after the key wait looked at its flags and before it went to sleep still ends the wait:
// the child raises it between the two, and its wait for a key must end at once rather than at a key. The
// child's exit status is what the wait returned.
TEST(TerminalBackendKeyWait, ASignalJustBeforeTheWaitEndsIt) {
  for (const int signal_number : {SIGWINCH, SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(master);
      if (login_tty(slave) != 0) _exit(99);
      InstallTerminationHandlers();
      InstallCancelHandler();
      TerminalBackend backend(0, 1, 2);
      raise(signal_number);
      const ReadResult read = backend.Read(10'000);
      _exit(static_cast<int>(read.status));
    }
    close(slave);
    int status = 0;
    pid_t ended = 0;
    // Drains what the child draws, so that no write of its blocks on a full terminal.
    while ((ended = waitpid(child, &status, WNOHANG)) == 0) {
      pollfd ready{master, POLLIN, 0};
      char buffer[4096];
      if (poll(&ready, 1, 20) > 0 && read(master, buffer, sizeof buffer) <= 0) {
        ended = waitpid(child, &status, 0);
        break;
      }
    }
    close(master);
    ASSERT_EQ(ended, child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(ReadStatus::kInterrupted));
  }
}

// Standard error apart from the screen receives code page 437 as UTF-8, so that a name typed beyond ASCII reads
// as typed; on a terminal of its own it also ends on a line of its own.
TEST(TerminalBackendStandardError, OnATerminalOfItsOwnTextIsShownAndEndsTheLine) {
  struct ErrorCase {
    bool terminal;
    std::string text;
    std::string received;
  };
  const ErrorCase cases[] = {
      {true, "\r\nOpen error: g\x89o.txt", "\r\nOpen error: g\xc3\xabo.txt\r\n"},
      {true, "\r\nCancelled at: TAMBRIX (51)\r\n", "\r\nCancelled at: TAMBRIX (51)\r\n"},
      {false, "\r\nOpen error: g\x89o.txt", "\r\nOpen error: g\xc3\xabo.txt"},
      {false, "\r\nCalled from TAMBRIX(4)  ", "\r\nCalled from TAMBRIX(4)  "},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text) + (c.terminal ? " to a terminal" : " to a pipe"));
    int master = -1;
    int slave = -1;
    int ends[2] = {-1, -1};
    if (c.terminal) {
      ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    } else {
      ASSERT_EQ(pipe(ends), 0);
      master = ends[0];
      slave = ends[1];
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const int null_device = open("/dev/null", O_RDWR);
      dup2(null_device, 0);
      dup2(null_device, 1);
      dup2(slave, 2);
      TerminalBackend backend(0, 1, 2);
      if (backend.ErrorSharesScreen()) _exit(1);
      backend.WriteError(c.text);
      backend.Restore();
      _exit(0);
    }
    close(slave);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::string received;
    char buffer[256];
    for (pollfd ready{master, POLLIN, 0}; poll(&ready, 1, 100) > 0;) {
      const ssize_t got = read(master, buffer, sizeof buffer);
      if (got <= 0) break;
      received.append(buffer, static_cast<std::size_t>(got));
    }
    close(master);
    // The terminal's output processing turns each LF into CR LF.
    for (std::size_t at = received.find("\r\r\n"); at != std::string::npos; at = received.find("\r\r\n", at)) {
      received.erase(at, 1);
    }
    EXPECT_EQ(received, c.received);
  }
}

TEST(TerminalColours, SwapsBlueAndRedAndMarksBrightColours) {
  struct ColourCase {
    std::uint8_t attribute;
    const char* sgr;
  };
  const ColourCase cases[] = {
      {0x07, "0;37;40"},  // light grey on black
      {0x70, "0;30;47"},  // black on light grey
      {0x4F, "0;97;41"},  // bright white on red: console red (4) is terminal red (1)
      {0x1F, "0;97;44"},  // bright white on blue: console blue (1) is terminal blue (4)
      {0x2A, "0;92;42"},  // green stays green
      {0xE3, "0;36;103"},  // cyan on bright yellow
  };
  for (const ColourCase& c : cases) EXPECT_EQ(TerminalColours(c.attribute), c.sgr) << int(c.attribute);
}

// With neither standard descriptor a terminal: an 80 x 25 model, nothing drawn (no size notice either), input
// bytes are the keys.
TEST(TerminalBackendWithoutTerminal, ScriptedInputAndNoOutput) {
  int input[2];
  int output[2];
  ASSERT_EQ(pipe(input), 0);
  ASSERT_EQ(pipe(output), 0);
  const std::string script = "ab\r\n\x1b[B";
  ASSERT_EQ(write(input[1], script.data(), script.size()), ssize_t(script.size()));
  close(input[1]);
  {
    TerminalBackend backend(input[0], output[1], output[1], kNeeded);
    EXPECT_EQ(backend.Rows(), 25);
    EXPECT_EQ(backend.Columns(), 80);
    EXPECT_EQ(backend.Input(), InputKind::kScripted);
    Console console(backend, PosixFiles());
    console.QOut("not shown");
    std::vector<int> codes;
    for (KeyEvent key = console.Wait(); key.code != kKeyEndOfInput; key = console.Wait()) codes.push_back(key.code);
    EXPECT_EQ(codes, (std::vector<int>{'a', 'b', kKeyEnter, kKeyDown}));
    console.Restore();
  }
  close(output[1]);
  char buffer[16];
  EXPECT_EQ(read(output[0], buffer, sizeof buffer), 0);  // nothing was written
  close(input[0]);
  close(output[0]);
}

}  // namespace
}  // namespace tambrix::console
