#pragma once
// A device held in memory, for tests: input comes from a script of byte chunks (named keys, text, raw bytes)
// and actions, and what was presented, rung and written to standard error stays open to inspection. It can be
// resized as a terminal window is, and then shows what a terminal of that size shows (size_notice.h).

#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "console/backend.h"
#include "console/size_notice.h"

namespace tambrix::console {

class MemoryBackend : public Backend {
 public:
  // A device of `rows` x `columns` at start, for a screen that needs `needed` (by default any size will do).
  MemoryBackend(int rows, int columns, InputKind input = InputKind::kTerminal, ScreenSize needed = {});

  // Script. Each chunk stands for what arrives at once; chunks are apart in time, so a Read with a time
  // limit between two of them times out (a lone Esc chunk is the Esc key) and only a Read without limit
  // takes the next one. When the script has run out, a Read without limit reports the end of input. Key and
  // Text add one chunk per key.
  MemoryBackend& Key(int code);                 // a key by its code, sent as a Linux terminal sends it
  MemoryBackend& Text(std::string_view bytes);  // code page 437 bytes, each sent as its UTF-8 character
  MemoryBackend& Bytes(std::string bytes);      // raw input bytes, one chunk
  MemoryBackend& Action(std::function<void()> action);  // run when Read reaches it (e.g. raise a signal flag)
  // Standard error shows on the same terminal as the screen (off at start).
  MemoryBackend& ShareErrorWithScreen() {
    error_shares_screen_ = true;
    return *this;
  }

  // The device becomes `rows` x `columns` and, as a terminal may, loses what it showed; the next present
  // draws for the new size. The screen model keeps its size.
  void Resize(int rows, int columns);

  // What the device showed when last presented, at the device's size.
  Screen& Shown() { return shown_; }
  int Bells() const { return bells_; }
  int Restores() const { return restores_; }
  const std::string& Errors() const { return errors_; }
  std::size_t RemainingInput() const { return script_.size(); }

  int Rows() const override { return model_.rows; }
  int Columns() const override { return model_.columns; }
  InputKind Input() const override { return input_; }
  void Present(Screen& screen) override;
  ReadResult Read(int timeout_ms) override;
  void Bell() override { ++bells_; }
  bool ErrorSharesScreen() const override { return error_shares_screen_ && !gate_.NoticeUp(); }
  void WriteError(std::string_view text) override { errors_.append(text); }
  void Restore() override { ++restores_; }
  bool WriteClosingLine(std::string_view) override { return true; }

  // The bytes a Linux terminal sends for the key `code` (the Ctrl letters as their bytes).
  static std::string TerminalBytes(int code);

 private:
  struct Step {
    std::string bytes;
    std::function<void()> action;
  };

  InputKind input_;
  bool error_shares_screen_ = false;
  ScreenSize model_;
  SizeGate gate_;
  Screen shown_;
  std::deque<Step> script_;
  int bells_ = 0;
  int restores_ = 0;
  std::string errors_;
};

}  // namespace tambrix::console
