#include "console/cancel_request.h"

#include <csignal>

#include "value/signal_wake.h"

namespace tambrix::console {

namespace {

// A signal handler can reach nothing but a flag of static storage.
volatile std::sig_atomic_t cancel_requested = 0;

extern "C" void SetCancelFlag(int) {
  cancel_requested = 1;
  value::WakeWaiters();
}

}  // namespace

void InstallCancelHandler() {
  value::OpenSignalWake();
  struct sigaction action {};
  action.sa_handler = SetCancelFlag;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigaction(SIGINT, &action, nullptr);
}

bool TakeCancelRequest() {
  if (cancel_requested == 0) return false;
  cancel_requested = 0;
  return true;
}

void RequestCancel() { cancel_requested = 1; }

}  // namespace tambrix::console
