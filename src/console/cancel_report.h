#pragma once
// The report written to standard error when the program is cancelled at a key wait (Alt+C, the cancel
// request) or abandoned because scripted input ended.

#include <string>

#include "value/faults.h"

namespace tambrix::console {

// A line break, "Cancelled at: ", then one entry per call level, innermost first, each "NAME (line)" followed
// by a line break. With the levels TAMBRIX (51) and READMODAL (0) active:
// "\r\nCancelled at: READMODAL (0)\r\nTAMBRIX (51)\r\n".
std::string CancelReport(const value::CallStack& calls);

}  // namespace tambrix::console
