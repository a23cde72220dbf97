#include "value/signal_wake.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace tambrix::value {

namespace {

// Read by handlers: plain ints of static storage, set once before any handler that reads them exists.
volatile std::sig_atomic_t wake_read = -1;
volatile std::sig_atomic_t wake_write = -1;

}  // namespace

void OpenSignalWake() {
  if (wake_read >= 0) return;
  int ends[2];
  if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) return;
  wake_read = ends[0];
  wake_write = ends[1];
}

void WakeWaiters() {
  const int saved = errno;
  const int descriptor = wake_write;
  if (descriptor >= 0) {
    const char byte = 0;
    // A full pipe is already readable: the waiter wakes all the same.
    [[maybe_unused]] const ssize_t put = write(descriptor, &byte, 1);
  }
  errno = saved;
}

int SignalWakeDescriptor() { return wake_read; }

void DrainSignalWake() {
  const int descriptor = wake_read;
  if (descriptor < 0) return;
  char buffer[64];
  while (read(descriptor, buffer, sizeof buffer) > 0) {
  }
}

}  // namespace tambrix::value
