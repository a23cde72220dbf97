#include "value/termination.h"

#include <string>

#include "value/faults.h"

namespace tambrix {
namespace {

volatile std::sig_atomic_t pending_signal = 0;

extern "C" void SetTerminationFlag(int signal_number) { pending_signal = signal_number; }

}  // namespace

void InstallTerminationHandlers() {
  struct sigaction action {};
  action.sa_handler = SetTerminationFlag;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked key wait returns with EINTR and looks at the flag
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

int PendingTermination() { return pending_signal; }

void RequestTermination(int signal_number) { pending_signal = signal_number; }

void CheckTermination(Faults& faults) {
  const int signal_number = pending_signal;
  if (signal_number == 0) return;
  pending_signal = 0;
  faults.WriteStandardError("\r\nTerminated by signal " + std::to_string(signal_number));
  throw ProgramEnd{128 + signal_number};
}

}  // namespace tambrix
