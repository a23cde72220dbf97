#pragma once
// SIGTERM and SIGHUP only set a flag; the program looks at it at every key wait, line output and record
// step and then ends as after Quit, with "Terminated by signal N" and exit status 128 + N.

#include <csignal>

namespace tambrix::value {

class Faults;

// Installs the flag-setting handlers for SIGTERM and SIGHUP.
void InstallTerminationHandlers();

// Sets the flag as a signal would; for tests.
void RequestTermination(int signal_number);

namespace termination_detail {
// The flag the handlers set: the signal number, or 0.
extern volatile std::sig_atomic_t pending_signal;
// Clears the flag, writes the report and throws ProgramEnd{128 + N}.
[[noreturn]] void EndForSignal(Faults& faults);
}  // namespace termination_detail

// Whether termination was asked for, for a walk that looks at the flag itself before acting on it.
inline bool TerminationPending() { return termination_detail::pending_signal != 0; }

// When termination was asked for: writes the report and throws ProgramEnd{128 + N}. Inline: every line
// output and record step asks.
inline void CheckTermination(Faults& faults) {
  if (termination_detail::pending_signal != 0) termination_detail::EndForSignal(faults);
}

}  // namespace tambrix::value
