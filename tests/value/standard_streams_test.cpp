/*
 * Forks one child process for each combination of closed standard descriptors and checks there
 * what OpenClosedStandardStreams makes of them. The child rewires its own descriptors 0 to 2, so
 * the test process keeps its own streams. It sends its findings back as text through a second
 * pipe, and the parent takes empty text together with exit status 0 as success.
 */
#include "value/standard_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace tambrix::value {
namespace {

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Runs in a child whose descriptors 0 to 2 are a pipe's ends except those in `closed`; returns what went
// wrong, empty when nothing did.
std::string CheckInChild(const bool closed[3]) {
  int ends[2];
  if (pipe(ends) != 0) return "no pipe";
  struct stat pipe_end[2];
  fstat(ends[0], &pipe_end[0]);
  fstat(ends[1], &pipe_end[1]);
  // Kept above the standard descriptors, so that closing these leaves nothing else open below 3.
  const int kept[2] = {fcntl(ends[0], F_DUPFD, 10), fcntl(ends[1], F_DUPFD, 10)};
  // The duplicates keep both pipe ends alive, so the identities recorded above still describe an
  // existing pipe.
  close(ends[0]);
  close(ends[1]);
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (closed[descriptor]) {
      close(descriptor);
    } else {
      dup2(kept[descriptor == 0 ? 0 : 1], descriptor);
    }
  }

  OpenClosedStandardStreams();

  struct stat null_device {};
  stat("/dev/null", &null_device);
  std::string problems;
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    struct stat now {};
    if (fstat(descriptor, &now) != 0) {
      problems += "descriptor " + std::to_string(descriptor) + " closed; ";
      continue;
    }
    // F_GETFL also returns other status flags, so the mask leaves just the access mode to compare.
    const int mode = fcntl(descriptor, F_GETFL) & O_ACCMODE;
    const int wanted_mode = descriptor == 0 ? O_RDONLY : O_WRONLY;
    if (closed[descriptor] && (!SameFile(now, null_device) || mode != wanted_mode)) {
      problems += "descriptor " + std::to_string(descriptor) + " not /dev/null in its direction; ";
    }
    if (!closed[descriptor] && !SameFile(now, pipe_end[descriptor == 0 ? 0 : 1])) {
      problems += "descriptor " + std::to_string(descriptor) + " replaced; ";
    }
  }
  char byte = 0;
  // A read of 0 bytes means end of file. A descriptor 0 left open is not read: the kept write end
  // would make that read block.
  if (closed[0] && read(0, &byte, 1) != 0) problems += "standard input not empty; ";
  // open takes the lowest free number, so a result of 0 to 2 reveals a gap among the standard
  // descriptors.
  const int file = open("/dev/null", O_RDONLY);
  if (file <= 2) problems += "a file opened afterwards took descriptor " + std::to_string(file) + "; ";
  return problems;
}

// Every combination of closed standard descriptors, each in a child process of its own.
TEST(OpenClosedStandardStreams, ClosedOnesGoToDevNullAndOpenOnesStay) {
  for (int mask = 0; mask < 8; ++mask) {
    const bool closed[3] = {(mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0};
    SCOPED_TRACE("closed: " + std::string(closed[0] ? "0 " : "") + (closed[1] ? "1 " : "") + (closed[2] ? "2" : ""));
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(report[0]);
      // Moved to 20 or above, so that the report survives the closing and replacing of descriptors
      // 0 to 2.
      const int out = fcntl(report[1], F_DUPFD, 20);
      close(report[1]);
      const std::string problems = CheckInChild(closed);
      const ssize_t ignored = write(out, problems.data(), problems.size());
      (void)ignored;
      // _exit skips the exit handlers and stdio flushing inherited from the parent, so buffered
      // test output is not written twice.
      _exit(0);
    }
    // While the parent held a write end, the read loop below would never see end of file.
    close(report[1]);
    std::string problems;
    char buffer[256];
    for (ssize_t got; (got = read(report[0], buffer, sizeof buffer)) > 0;) problems.append(buffer, std::size_t(got));
    close(report[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(problems, "");
  }
}

}  // namespace
}  // namespace tambrix::value
