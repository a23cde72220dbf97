#pragma once
// A picture's independent work, done in parts on several threads. The parts are fixed by the work alone, never
// by the number of threads; each writes only its own result, and the caller joins the results in the parts'
// order, so that the picture is the same whatever the number of threads.

#include <cstddef>
#include <functional>

namespace tambrix::picture {

// Calls part(i) for every i in [0, parts), on up to `threads` threads, the caller's among them; returns when
// every part has ended. When parts throw, the exception of the first of them (by part) is thrown again once all
// have ended. With one thread, or one part, the parts run in order on the caller's thread.
void RunPictureParts(int threads, std::size_t parts, const std::function<void(std::size_t)>& part);

}  // namespace tambrix::picture
