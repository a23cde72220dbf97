#pragma once
// SIGTERM and SIGHUP only set a flag; the program looks at it at every key wait, line output and record
// step and then ends as after Quit, with "Terminated by signal N" and exit status 128 + N.

#include <csignal>

namespace tambrix {

class Faults;

// Installs the flag-setting handlers for SIGTERM and SIGHUP.
void InstallTerminationHandlers();

// The signal number that asked for termination, or 0.
int PendingTermination();

// Sets the flag as a signal would; for tests.
void RequestTermination(int signal_number);

// When termination was asked for: writes the report and throws ProgramEnd{128 + N}.
void CheckTermination(Faults& faults);

}  // namespace tambrix
