/*
 * Threads take part numbers from one shared counter, and exceptions wait until every helper has
 * joined.
 */
#include "picture/parts_on_threads.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

namespace tambrix::picture {

void RunPictureParts(int threads, std::size_t parts, const std::function<void(std::size_t)>& part) {
  // Zero or negative `threads` counts as one; 8 threads for 3 parts make 3 workers.
  const std::size_t workers = std::min<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)), parts);
  if (workers <= 1) {
    for (std::size_t i = 0; i < parts; ++i) part(i);
    return;
  }
  // One slot a part, so threads store failures without a lock.
  std::vector<std::exception_ptr> failures(parts);
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    // Each worker stops at its first number past the end: 3 parts on 2 workers leave `next` at 5.
    for (std::size_t i = next++; i < parts; i = next++) {
      try {
        part(i);
      } catch (...) {
        failures[i] = std::current_exception();
      }
    }
  };
  std::vector<std::thread> helpers;
  helpers.reserve(workers - 1);
  for (std::size_t i = 1; i < workers; ++i) helpers.emplace_back(work);
  work();
  for (std::thread& helper : helpers) helper.join();
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

}  // namespace tambrix::picture
