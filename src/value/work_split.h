#pragma once
// Work that falls into independent parts, done on several threads. Each part writes only its own result, and
// whoever joins the results does it in the parts' order, so that the outcome is the one thread's outcome
// whatever the number of threads.

#include <cstddef>
#include <functional>

namespace tambrix::value {

// The most threads any split uses: past it the work is bound by memory and the disk, not by the cores.
inline constexpr int kMostWorkThreads = 8;

// How many threads a split uses on this machine: its cores up to kMostWorkThreads, 1 where it has one.
int MachineWorkThreads();

// Calls part(i) for every i in [0, parts), on up to `threads` threads, the caller's among them; returns when
// every part has ended. A part that throws lets the others end; then the exception of the first such part (by
// part) is thrown again. With one thread, or one part, the parts run in order on the caller's thread.
void RunParts(int threads, std::size_t parts, const std::function<void(std::size_t)>& part);

// The parts a range of `count` items splits into for `threads` threads: a few per thread, so that unequal parts
// even out, and none smaller than `least` items.
std::size_t PartsFor(int threads, std::size_t count, std::size_t least);

}  // namespace tambrix::value
