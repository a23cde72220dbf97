/*
 * Answers failures and provides the way out of the program. Raise counts each failure, then either
 * answers default at once when the program is ending or passes it to Handle, which tries a few
 * silent rules before asking through the alert box. A choice of neither Retry nor Default goes to
 * Quit, which reports the call levels and throws ProgramEnd.
 */
#include "value/faults.h"

namespace tambrix::value {

const std::vector<CallLevel>& CallStack::Levels() const {
  spelled_.clear();
  for (const Level& level : levels_) {
    std::string name(level.prefix);
    name.append(level.name);
    spelled_.push_back({std::move(name), level.line});
  }
  return spelled_;
}

Reply Faults::Raise(RunError error) {
  ++raised_;
  if (ending_) {
    ++quiet_failures_;
    return {Answer::kDefault, {}};
  }
  return Handle(error);
}

void Faults::RaiseFatal(RunError error) {
  // Each silent rule in Handle needs one of these flags, so clearing all three keeps a lock
  // failure, for one, from being answered with a retry.
  error.can_retry = false;
  error.can_default = false;
  error.can_substitute = false;
  Raise(std::move(error));
  throw ProgramEnd{1};
}

Reply Faults::Handle(const RunError& error) {
  // The silent rules, in order.
  if (!error.always_shown) {
    if (error.gencode == kGenZeroDivisor && error.can_substitute) {
      return {Answer::kSubstitute, Value(Number::Integer(0))};
    }
    if (error.gencode == kGenLockFailure && error.can_retry) return {Answer::kRetry, {}};
    if (error.gencode == kGenOpen && error.oscode == 32 && error.can_default) return {Answer::kDefault, {}};
    if (error.gencode == kGenAppendLock && error.can_default) return {Answer::kDefault, {}};
  }

  std::string text = ErrorMessage(error);
  const std::string note = DosNote(error);
  if (!note.empty()) text += ";" + note;
  const std::vector<std::string> buttons = ButtonsFor(error);

  // Esc gives 0 and brings the box back; a choice of 2 picks buttons[1].
  int choice = 0;
  while (choice == 0) choice = alert_.Show(text, buttons);
  const std::string& chosen = buttons.at(static_cast<std::size_t>(choice - 1));
  if (chosen == "Retry") return {Answer::kRetry, {}};
  if (chosen == "Default") return {Answer::kDefault, {}};
  Quit(error);
}

void Faults::Quit(const RunError& error) {
  std::string report = "\r\n";
  report.append(ErrorMessage(error));
  const std::string note = DosNote(error);
  if (!note.empty()) report.append(" ").append(note);
  const auto& levels = calls_.Levels();
  // Levels are stored outermost first, so walking them backwards reports the innermost call first.
  for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
    report.append("\r\nCalled from ").append(level->name);
    report.append("(").append(std::to_string(level->line)).append(")  ");
  }
  WriteStandardError(report);
  throw ProgramEnd{1};
}

Value Faults::Evaluate(const Block& block) {
  // The guard pops the level even when the body throws.
  CallGuard level(calls_, "(b)", block->procedure, block->line);
  return block->body();
}

void Faults::WriteStandardError(std::string_view text) {
  alert_.Flush();
  write_stderr_(text);
}

}  // namespace tambrix::value
