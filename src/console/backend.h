#pragma once
// What the console needs from the device it runs on: its size, a way to show the screen model, bytes from
// the keyboard, the bell, standard error, and the device put back as it was found. A real terminal and an
// in-memory device for tests implement it; everything above runs the same code with either.

#include <string>
#include <string_view>

#include "console/key_decoder.h"
#include "console/screen.h"

namespace tambrix::console {

enum class ReadStatus {
  kBytes,        // `bytes` holds at least one byte
  kTimeout,      // nothing came within the time asked for
  kInterrupted,  // a signal arrived: the caller looks at its flags, presents again (a resize) and reads again
  kEnd,          // the input has ended (closed standard input, a hung-up terminal)
};

struct ReadResult {
  ReadStatus status = ReadStatus::kTimeout;
  std::string bytes;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // The size of the screen model, taken once at start: the device's, or larger when the screen needs more
  // (size_notice.h). The device may change its size later; the model keeps this one.
  virtual int Rows() const = 0;
  virtual int Columns() const = 0;
  // Where the device's cursor stood at start; (0, 0) when it could not be learnt.
  virtual int StartRow() const { return 0; }
  virtual int StartColumn() const { return 0; }
  // How the input's bytes are to be decoded.
  virtual InputKind Input() const = 0;

  // Shows the rows of `screen` marked dirty and the cursor (position and shape), then marks the screen
  // presented. A device that shows nothing only marks it. A device too small for the screen shows the size
  // notice instead, and the whole screen at the first present after it has grown large enough.
  virtual void Present(Screen& screen) = 0;
  // Waits at most `timeout_ms` milliseconds (negative: without limit) for input bytes.
  virtual ReadResult Read(int timeout_ms) = 0;
  virtual void Bell() = 0;
  // Whether standard error shows on the same terminal as the screen. Text written there past the screen
  // would land wherever the device's cursor happens to be and be drawn over later, so the console draws it
  // through the screen instead and never calls WriteError. False while the size notice stands in for the
  // screen, as of the last present: text drawn through the screen would not show, and written past it the
  // text lands below the notice, where the shell goes on.
  virtual bool ErrorSharesScreen() const { return false; }
  // Writes `text`, held in code page 437, to standard error. The terminal device writes it as UTF-8 (bytes
  // 128 to 255 as the characters the code page gives them) wherever standard error goes, and on a terminal
  // of its own ends it with a line break at Restore when it did not end with one.
  virtual void WriteError(std::string_view text) = 0;
  // Puts the device's settings, cursor visibility and shape, colours and mouse reporting back as they were
  // found. The content shown and the cursor position stay (the console put the cursor where the shell
  // goes on). Safe to call more than once.
  virtual void Restore() = 0;
  // After Restore: `line` (no line end of its own) as plain text on standard output, on a line of its own
  // below everything shown, followed by a line end. False when it could not be written whole.
  virtual bool WriteClosingLine(std::string_view line) = 0;
};

}  // namespace tambrix::console
