#include "value/background_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace tambrix::value {
namespace {

// The tasks run in the order they were posted, and every one posted has run once the work is gone, however
// long the earlier ones take.
TEST(BackgroundWork, EveryTaskRunsInOrderBeforeTheEnd) {
  std::vector<int> done;
  {
    BackgroundWork work;
    for (int k = 0; k < 50; ++k) {
      ASSERT_TRUE(work.Post([&done, k] {
        if (k == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        done.push_back(k);
      }));
    }
  }
  ASSERT_EQ(done.size(), 50u);
  for (int k = 0; k < 50; ++k) EXPECT_EQ(done[static_cast<std::size_t>(k)], k);
}

TEST(BackgroundWork, NoTaskNoThread) {
  const BackgroundWork work;  // ends at once, with nothing to join
  SUCCEED();
}

TEST(BackgroundWork, TasksRunBesideTheCaller) {
  std::atomic<bool> started{false};
  std::atomic<bool> let_go{false};
  BackgroundWork work;
  ASSERT_TRUE(work.Post([&] {
    started = true;
    while (!let_go) std::this_thread::yield();
  }));
  while (!started) std::this_thread::yield();  // the caller went on while the task waits for it
  let_go = true;
}

}  // namespace
}  // namespace tambrix::value
