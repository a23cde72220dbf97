/*
 * Turns a signal into an ordinary exception: the handler only stores the number and wakes waiters,
 * and a later check in normal code writes the report and throws, which a handler must not do.
 */
#include "value/termination.h"

#include <string>

#include "value/faults.h"
#include "value/signal_wake.h"

namespace tambrix::value {
namespace termination_detail {

volatile std::sig_atomic_t pending_signal = 0;

void EndForSignal(Faults& faults) {
  const int signal_number = pending_signal;
  // Cleared first, so a check made while reporting or unwinding does not throw again.
  pending_signal = 0;
  faults.WriteStandardError("\r\nTerminated by signal " + std::to_string(signal_number));
  throw ProgramEnd{128 + signal_number};
}

}  // namespace termination_detail

namespace {

using termination_detail::pending_signal;

extern "C" void SetTerminationFlag(int signal_number) {
  // Set before the wake, so a woken waiter already finds it.
  pending_signal = signal_number;
  WakeWaiters();
}

}  // namespace

void InstallTerminationHandlers() {
  OpenSignalWake();
  struct sigaction action {};
  action.sa_handler = SetTerminationFlag;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked read returns with EINTR and looks at the flag
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

void RequestTermination(int signal_number) { pending_signal = signal_number; }

}  // namespace tambrix::value
