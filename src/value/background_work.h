#pragma once
// Work that nobody waits for, done in order on one thread of its own while the caller goes on: the file system
// hands it what only costs time, such as freeing the pages of a file whose last name went, or starting the
// write-back of what a file holds. What is still queued is done before the object is gone.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace tambrix::value {

class BackgroundWork {
 public:
  BackgroundWork() = default;
  BackgroundWork(const BackgroundWork&) = delete;
  BackgroundWork& operator=(const BackgroundWork&) = delete;
  ~BackgroundWork();

  // Queues `task`, starting the thread at the first; false (nothing queued) when no thread can be had, so
  // that the caller does it itself.
  bool Post(std::function<void()> task);

 private:
  void Work();

  std::mutex mutex_;
  std::condition_variable woken_;
  std::deque<std::function<void()>> tasks_;
  bool ending_ = false;
  std::thread thread_;
};

}  // namespace tambrix::value
