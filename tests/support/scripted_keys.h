#pragma once
// A KeyInput that answers from a script, for testing whatever waits for keys (the entry field, the alert
// box) without a terminal. It behaves as the console's own key wait does: a scripted Alt+C or cancel
// request writes the cancel report and ends the program with status 0, and a script that has run out
// answers kKeyEndOfInput, as scripted standard input does when it ends.
//
//   ScriptedKeys keys(&faults.Calls());
//   keys.Text("geo.txt").Key(kKeyEnter);

#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "console/cancel_report.h"
#include "console/keys.h"
#include "value/faults.h"

namespace tambrix::testing {

using namespace tambrix::value;
using namespace tambrix::console;

class ScriptedKeys : public KeyInput {
 public:
  // `calls` (may be null, then the report lists no level) supplies the levels of the cancel report; it must
  // outlive this object.
  explicit ScriptedKeys(const CallStack* calls = nullptr) : calls_(calls) {}

  // One key by its code: a named key (kKeyEnter, kKeyLeft ...), a Ctrl letter (1 to 26) or a character.
  ScriptedKeys& Key(int code) {
    script_.push_back({KeyEvent{code, -1, -1}, false});
    return *this;
  }
  // Every byte of `bytes` as the key of that code (code page 437 codes, 0 to 255).
  ScriptedKeys& Text(std::string_view bytes) {
    for (const char byte : bytes) Key(static_cast<unsigned char>(byte));
    return *this;
  }
  // A press of the left mouse button on a cell.
  ScriptedKeys& Click(int row, int column) {
    script_.push_back({KeyEvent{kKeyMouseLeft, row, column}, false});
    return *this;
  }
  // The cancel request (Ctrl+Break, SIGINT); Key(kKeyAltC) cancels the same way.
  ScriptedKeys& CancelRequest() {
    script_.push_back({KeyEvent{}, true});
    return *this;
  }

  // Called at every wait, before the key is taken, with the number of the wait counting from 0: the place
  // to look at the screen as the user would see it while the key is awaited.
  std::function<void(int wait)> on_wait;

  KeyEvent Wait() override {
    const int wait = waits_++;
    if (on_wait) on_wait(wait);
    if (script_.empty()) return KeyEvent{kKeyEndOfInput, -1, -1};
    const Step step = script_.front();
    script_.pop_front();
    if (step.cancel || step.event.code == kKeyAltC) End(0);
    return step.event;
  }

  [[noreturn]] void Abandon() override { End(1); }

  int Waits() const { return waits_; }
  // Keys scripted but not yet taken.
  std::size_t Remaining() const { return script_.size(); }
  // What the console would have written to standard error (the cancel report).
  std::string errors;

 private:
  struct Step {
    KeyEvent event;
    bool cancel = false;
  };

  [[noreturn]] void End(int status) {
    errors += calls_ != nullptr ? CancelReport(*calls_) : CancelReport(CallStack{});
    throw ProgramEnd{status};
  }

  const CallStack* calls_;
  std::deque<Step> script_;
  int waits_ = 0;
};

}  // namespace tambrix::testing
