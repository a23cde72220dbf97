/*
 * Checks that RunParts calls the work once for each part index, keeps index order on one thread
 * and reports the failure with the lowest index, and that PartsFor bounds the number of parts.
 */
#include "value/work_split.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace tambrix::value {
namespace {

TEST(WorkSplit, EveryPartRunsOnceWhateverTheThreads) {
  for (const int threads : {1, 2, 3, 8, 64}) {
    for (const std::size_t parts : {0u, 1u, 2u, 7u, 100u}) {
      // One slot per part, so threads working on different indexes need no lock. With 0 parts the
      // vector stays empty and the work must not be called.
      std::vector<int> runs(parts, 0);
      RunParts(threads, parts, [&](std::size_t i) { ++runs[i]; });
      EXPECT_EQ(runs, std::vector<int>(parts, 1)) << threads << " threads, " << parts << " parts";
    }
  }
}

TEST(WorkSplit, OneThreadRunsThePartsInOrderOnTheCallersThread) {
  std::vector<std::size_t> order;
  RunParts(1, 5, [&](std::size_t i) { order.push_back(i); });
  EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
}

TEST(WorkSplit, TheFirstFailingPartIsThrownAfterEveryPartEnded) {
  for (const int threads : {1, 4}) {
    // Atomic because several threads raise it; it goes up before the throw, so failing parts count
    // too.
    std::atomic<int> ended{0};
    try {
      RunParts(threads, 20, [&](std::size_t i) {
        ++ended;
        if (i == 5 || i == 12) throw std::runtime_error("part " + std::to_string(i));
      });
      ADD_FAILURE() << "no exception with " << threads << " threads";
    } catch (const std::runtime_error& failure) {
      EXPECT_STREQ(failure.what(), "part 5");
    }
    // One thread stops at the first failure, as a loop would; several let the others end.
    EXPECT_EQ(ended.load(), threads == 1 ? 6 : 20);
  }
}

TEST(WorkSplit, PartsFollowTheThreadsAndTheLeastSize) {
  EXPECT_EQ(PartsFor(1, 1'000'000, 1), 1u);
  EXPECT_EQ(PartsFor(4, 1'000'000, 1000), 16u);
  // 3000 items at 1000 or more each allow only 3 parts, below the 16 above; 10 or 0 items still
  // give one.
  EXPECT_EQ(PartsFor(4, 3000, 1000), 3u);
  EXPECT_EQ(PartsFor(4, 10, 1000), 1u);
  EXPECT_EQ(PartsFor(4, 0, 1000), 1u);
  EXPECT_GE(MachineWorkThreads(), 1);
  EXPECT_LE(MachineWorkThreads(), kMostWorkThreads);
}

}  // namespace
}  // namespace tambrix::value
