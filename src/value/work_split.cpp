/*
 * Hands out numbered parts to a few threads through one shared counter, so a thread that finishes
 * early takes the next part. With several threads, exceptions are kept by part and looked at only
 * once every helper has been joined.
 */
#include "value/work_split.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

namespace tambrix::value {

int MachineWorkThreads() {
  const unsigned cores = std::thread::hardware_concurrency();
  // hardware_concurrency may return 0 when the count is unknown; the clamp makes that 1.
  return static_cast<int>(std::clamp<unsigned>(cores, 1, kMostWorkThreads));
}

void RunParts(int threads, std::size_t parts, const std::function<void(std::size_t)>& part) {
  const std::size_t workers = std::min<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)), parts);
  if (workers <= 1) {
    for (std::size_t i = 0; i < parts; ++i) part(i);
    return;
  }
  // One slot per part: threads write different elements, so no lock is needed.
  std::vector<std::exception_ptr> failures(parts);
  std::atomic<std::size_t> next{0};
  auto work = [&] {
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

// With 4 threads, 100 items and a least of 10, 16 parts are wanted but only 10 fit.
std::size_t PartsFor(int threads, std::size_t count, std::size_t least) {
  if (threads <= 1 || count == 0) return 1;
  const std::size_t wanted = static_cast<std::size_t>(threads) * 4;
  const std::size_t most = std::max<std::size_t>(count / std::max<std::size_t>(least, 1), 1);
  return std::min(wanted, most);
}

}  // namespace tambrix::value
