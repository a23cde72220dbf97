#pragma once
// The bytes of a line that the console text writer draws as they are, as opposed to CR, LF, BS and BEL,
// which it acts on.

#include <cstddef>
#include <string_view>

namespace tambrix::console {

// The length of the run of ordinary bytes `bytes` starts with.
std::size_t OrdinaryRun(std::string_view bytes);

}  // namespace tambrix::console
