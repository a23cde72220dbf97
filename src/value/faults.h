#pragma once
// The one raise path: a failing operation builds a RunError and calls Faults::Raise, which hands it to the
// default handler and gives the raiser its answer. Quit never returns: it writes the message and call
// trace to standard error and unwinds to main as a ProgramEnd.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "value/run_error.h"
#include "value/value.h"

namespace tambrix::value {

// Ends the program: thrown by Quit, cancel and termination, caught only in main, which closes tables and
// the alternate file once and exits with `status`. Whatever had to be written to standard error already was.
struct ProgramEnd {
  int status = 0;
};

// The user's side of a failure. The console implements it; tests script it.
class Alert {
 public:
  virtual ~Alert() = default;
  // Shows `text` (";" separates lines) with the buttons; returns the button chosen counting from 1, or 0 for Esc.
  virtual int Show(std::string_view text, const std::vector<std::string>& buttons) = 0;
  // Brings the screen up to date before anything is written to standard error.
  virtual void Flush() {}
};

struct CallLevel {
  std::string name;
  int line = 0;
};

// The active call levels, outermost first: the main procedure, built-in operations (line 0) and stored
// expressions ("(b)" and the writing procedure's name, at the line that created them).
//
// Every built-in pushes a level, millions of times in a long walk, while the names are read only when a
// failure or a report needs them; so a level holds views of its name and they are spelled out on demand.
class CallStack {
 public:
  // Pushes the level `prefix` + `name`; both must stay valid until the level is popped (a literal, or text
  // owned by whoever pops it).
  void Push(std::string_view name, int line, std::string_view prefix = {}) {
    levels_.push_back({prefix, name, line});
  }
  void Pop() { levels_.pop_back(); }
  // The main procedure records the source line of the statement it is executing.
  void SetLine(int line) {
    if (!levels_.empty()) levels_.back().line = line;
  }
  // The levels with their names spelled out; valid until the next call.
  const std::vector<CallLevel>& Levels() const;

 private:
  struct Level {
    std::string_view prefix;
    std::string_view name;
    int line = 0;
  };
  std::vector<Level> levels_;
  mutable std::vector<CallLevel> spelled_;
};

// Pushes a call level for its lifetime. The names are views, never copies (a built-in names itself with a
// literal; a stored expression with text it owns): guards are pushed for every step of a record walk.
class CallGuard {
 public:
  CallGuard(CallStack& stack, std::string_view name, int line = 0) : stack_(stack) { stack_.Push(name, line); }
  // The level `prefix` + `name`; both must outlive the guard.
  CallGuard(CallStack& stack, std::string_view prefix, std::string_view name, int line) : stack_(stack) {
    stack_.Push(name, line, prefix);
  }
  ~CallGuard() { stack_.Pop(); }
  CallGuard(const CallGuard&) = delete;
  CallGuard& operator=(const CallGuard&) = delete;

 private:
  CallStack& stack_;
};

enum class Answer { kRetry, kDefault, kSubstitute };

struct Reply {
  Answer answer = Answer::kDefault;
  Value value;  // the substituted value, for kSubstitute
};

class Faults {
 public:
  using ErrorWriter = std::function<void(std::string_view)>;

  Faults(Alert& alert, ErrorWriter write_stderr)
      : alert_(alert), write_stderr_(std::move(write_stderr)) {}

  CallStack& Calls() { return calls_; }

  // The one raise path. Returns retry, default or a substituted value; Quit throws ProgramEnd{1}.
  Reply Raise(RunError error);
  // Raises a failure that offers nothing but Quit, for a step that cannot go on after it: the run ends
  // here even when no one is left to answer (the program already ending), with ProgramEnd{1}.
  [[noreturn]] void RaiseFatal(RunError error);

  // Evaluates a stored expression as a call level of its own.
  Value Evaluate(const Block& block);

  // How many failures have been raised so far: a caller that remembers a result can tell whether it was
  // reached without any failure answered on the way.
  std::uint64_t RaisedCount() const { return raised_; }

  // Writes to standard error after the screen is brought up to date (cancel and termination reports).
  void WriteStandardError(std::string_view text);

  // Once the program is ending (after Quit, cancel or termination, while main closes what is open), no one
  // is left to answer: every later failure is answered default without a box, and only counted.
  void EndQuietly() { ending_ = true; }
  int QuietFailures() const { return quiet_failures_; }

 private:
  Reply Handle(const RunError& error);
  [[noreturn]] void Quit(const RunError& error);

  Alert& alert_;
  ErrorWriter write_stderr_;
  CallStack calls_;
  bool ending_ = false;
  int quiet_failures_ = 0;
  std::uint64_t raised_ = 0;
};

// Runs `attempt` until it succeeds or the handler answers other than retry. `attempt` returns an empty
// optional-like result on failure and fills `error`; a simple loop every raiser with retry shares.
template <typename Attempt>
bool RetryWhileAsked(Faults& faults, Attempt attempt) {
  for (;;) {
    RunError error;
    if (attempt(error)) return true;
    if (faults.Raise(std::move(error)).answer != Answer::kRetry) return false;
  }
}

}  // namespace tambrix::value
