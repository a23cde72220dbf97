/*
 * Runs posted tasks one at a time, in order, on a thread started by the first Post; the destructor
 * lets the queue drain and joins it.
 */
#include "value/background_work.h"

#include <system_error>
#include <utility>

namespace tambrix::value {

BackgroundWork::~BackgroundWork() {
  {
    // Set under the lock, so the worker cannot miss it between its check and its sleep.
    const std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  woken_.notify_one();
  if (thread_.joinable()) thread_.join();
}

bool BackgroundWork::Post(std::function<void()> task) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!thread_.joinable()) {
      try {
        thread_ = std::thread([this] { Work(); });
      } catch (const std::system_error&) {
        return false;
      }
    }
    tasks_.push_back(std::move(task));
  }
  woken_.notify_one();
  return true;
}

void BackgroundWork::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    woken_.wait(lock, [this] { return ending_ || !tasks_.empty(); });
    if (tasks_.empty()) return;  // ending, and nothing left
    std::function<void()> task = std::move(tasks_.front());
    tasks_.pop_front();
    // Unlocked while the task runs, so Post need not wait for it.
    lock.unlock();
    task();
    lock.lock();
  }
}

}  // namespace tambrix::value
