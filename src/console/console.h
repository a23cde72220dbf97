#pragma once
// The console: the screen model and the device that shows it, line output, same-line output and positioned
// output, the alternate file with its switch, insert mode, and the one key wait of the program.
//
// One Console exists per run (tests make their own); it borrows the Backend, which must outlive it. It can
// be built before the Faults object (whose Alert is drawn on this console) and is given it by AttachFaults
// before anything that raises or reports runs: creating the alternate file, line output and key waits.
//
// The device is brought up to date at most every 50 ms, looked at on each screen operation, and always
// before every key wait, after a signal during one (a resize among them), before every bell, write to
// standard error and at the end. The alternate file is buffered in the program and written out before every
// key wait, write to standard error and at the end (and whenever the buffer grows large).

#include <chrono>
#include <string>
#include <string_view>

#include "console/alternate_file.h"
#include "console/backend.h"
#include "console/key_decoder.h"
#include "console/keys.h"
#include "console/line_block.h"
#include "console/line_run.h"
#include "console/screen.h"
#include "value/faults.h"
#include "value/file_system.h"

namespace tambrix::console {

class Console : public KeyInput {
 public:
  // The screen model takes the device's size and starts blank, with the cursor where the device had it.
  // The alternate file is created through `files`, which must outlive the Console.
  Console(Backend& backend, tambrix::value::FileSystem& files);
  ~Console() override;
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  void AttachFaults(tambrix::value::Faults& faults) {
    faults_ = &faults;
    alternate_.AttachFaults(faults);
  }

  Screen& GetScreen() { return screen_; }
  // Insert mode of the entry field: off at start, it keeps its last state for the whole run.
  bool& InsertMode() { return insert_mode_; }

  // Every cell becomes a space in the standard colour; the cursor goes to row 0, column 0; its shape stays.
  void ClearScreen();
  // The cursor to (row, column); nothing is drawn or cut. DEVPOS is the same.
  void SetPos(int row, int column);
  void DevPos(int row, int column) { SetPos(row, column); }
  // The cursor as stored; the column may lie beyond the right edge.
  int Row() { return screen_.CursorRow(); }
  int Col() { return screen_.CursorColumn(); }

  // Line output: CR LF, then `text`, through the console text writer, and byte for byte into the alternate
  // file while the switch is on and a file is open. Looks at the termination flag first (may throw
  // ProgramEnd); a failed write to the alternate file raises "Write error" (Quit only).
  void QOut(std::string_view text);
  void QOut() { QOut(std::string_view{}); }
  // Line output of every line of `block` in turn, the termination flag looked at once, before the first.
  // That is exactly the line outputs one by one when TakesWithoutWrite(block): none of them would write out
  // the alternate file's buffer, and so none could raise.
  void QOut(const LineBlock& block);
  bool TakesWithoutWrite(const LineBlock& block) const;
  // Line output of the lines of `run` in turn, the termination flag looked at before each: returns how many
  // were output, all of them or those before the first line before which the flag was found up (the caller
  // then raises at that line). That is exactly the line outputs one by one when TakesWithoutWrite(run).
  std::size_t QOutLines(const LineRun& run);
  bool TakesWithoutWrite(const LineRun& run) const;
  // Same-line output with no value: nothing at all.
  void QQOut() {}
  // Positioned output at the cursor, no control byte interpreted, cut at the right edge; the cursor then
  // stands at its column plus the full length of `text`.
  void DevOut(std::string_view text);
  // The console text writer: CR, LF, BS, BEL, automatic wrap and scrolling. Screen only.
  void WriteText(std::string_view bytes);

  // The alternate file (alternate_file.h has the whole contract). SET 19: SetAlternateFile creates it and
  // returns the previous name; SET 18: SetAlternate switches line output into it and returns the previous
  // state. CloseAlternate is for the end of the program: it closes an open file with its byte 26, raising
  // nothing, and is false when the file could not be written in full.
  std::string SetAlternateFile(std::string_view name) { return alternate_.Set(name); }
  bool SetAlternate(std::string_view value) { return alternate_.Switch(value); }
  bool AlternateOn() const { return alternate_.On(); }
  const std::string& AlternateName() const { return alternate_.Name(); }
  bool CloseAlternate() { return alternate_.CloseQuietly(); }

  // Brings the device up to date now and writes out the alternate file's buffer (which may raise).
  void Flush();
  // Shows the screen, then sounds the bell.
  void Bell();
  // Writes to standard error after the screen and the alternate file are brought up to date. Faults is
  // built with this as its writer. When standard error shows on the screen's terminal the text is drawn
  // through the console text writer (CR LF, wrap and scrolling as for line output) and shown, so that the
  // screen model holds it and nothing drawn later covers it.
  void WriteStandardError(std::string_view text);

  // The key wait: brings everything up to date, then takes the termination flag (CheckTermination), the
  // cancel request and Alt+C (the cancel report, then ProgramEnd{0}) before returning a key to act on.
  // When scripted input ends it returns kKeyEndOfInput.
  KeyEvent Wait() override;
  // The cancel report, then ProgramEnd{1}.
  [[noreturn]] void Abandon() override;

  // The end of the program: puts the cursor, visible, at column 0 of the row below everything on the
  // screen (Screen::FreeRowBelow; the screen scrolls up by one when that is past the bottom row), shows the
  // screen a last time and puts the device back, so the shell goes on below the program's output. Raises
  // nothing; safe to call more than once. The alternate file is closed separately, by CloseAlternate.
  void Restore();
  // After Restore: `line` on standard output, on a line of its own below the screen (Backend::
  // WriteClosingLine). False when it could not be written whole.
  bool WriteClosingLine(std::string_view line) { return backend_.WriteClosingLine(line); }

 private:
  [[noreturn]] void Cancel(int status);
  void Present();
  // Counts `operations` screen operations, and shows the screen when it is due.
  void MaybePresent(int operations = 1);
  // The screen part of line output; `ordinary` when `text` holds no byte the text writer acts on.
  void ShowLine(std::string_view text, bool ordinary);
  // Takes the first key off the pending input (DecodeKey, `more_may_follow` as there) and cancels on Alt+C.
  DecodedKey TakeKey(bool more_may_follow);
  tambrix::value::Faults& RequireFaults();

  Backend& backend_;
  Screen screen_;
  tambrix::value::Faults* faults_ = nullptr;
  bool insert_mode_ = false;
  std::chrono::steady_clock::time_point last_present_{};
  int operations_since_clock_ = 0;
  std::string pending_input_;
  bool input_ended_ = false;
  bool restored_ = false;
  AlternateFile alternate_;
};

}  // namespace tambrix::console
