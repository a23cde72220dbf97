#pragma once
// A wait that a signal must end. A handler that only sets a flag leaves a gap: the signal can arrive after
// the waiter looked at the flag and before it went to sleep, and the wait then lasts until the next key.
// Every flag-setting handler also calls WakeWaiters, which writes a byte to a pipe of its own; a wait polls
// that pipe beside what it waits for, so a signal at any moment ends it.

namespace tambrix::value {

// Opens the pipe (once; both ends non-blocking and closed on exec). Called before the handlers that wake
// are installed. Without a pipe (no descriptors left) a wait is as before: ended by EINTR only.
void OpenSignalWake();

// From a signal handler: makes the pipe readable. Async-signal-safe; keeps errno.
void WakeWaiters();

// The pipe's read end for a poll, or -1 when there is none.
int SignalWakeDescriptor();

// Empties the pipe, after a wait it ended: the caller then looks at the flags.
void DrainSignalWake();

}  // namespace tambrix::value
