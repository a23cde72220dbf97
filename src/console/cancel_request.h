#pragma once
// The cancel request: terminals have no Ctrl+Break, so a SIGINT sent to the program (kill -INT) asks for the
// cancel. The handler only sets a flag; the request is remembered until the next key wait takes it.

namespace tambrix::console {

// Installs the flag-setting SIGINT handler, without restarting interrupted calls, so that a key wait
// blocked in a read returns and takes the request at once.
void InstallCancelHandler();

// True once if a cancel was requested since the last call; clears the request.
bool TakeCancelRequest();

// Asks for the cancel as the signal would; for tests.
void RequestCancel();

}  // namespace tambrix::console
