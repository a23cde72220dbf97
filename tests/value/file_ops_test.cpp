#include "value/file_ops.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "support/faulty_files.h"
#include "support/scratch_dir.h"

namespace tambrix::value {
namespace {

using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;

TEST(FileOps, ReadFillsOnlyTheFrontOfTheBuffer) {
  ScratchDir dir;
  WriteFile("temp.txt", std::string(612, 'a').replace(512, 100, std::string(100, 'b')));
  FileOps plain_files{PosixFiles()};
  const int handle = plain_files.Open("temp.txt");
  ASSERT_GE(handle, 0);
  std::string buffer(512, ' ');
  EXPECT_EQ(plain_files.Read(handle, buffer, 512), 512);
  EXPECT_EQ(buffer, std::string(512, 'a'));
  EXPECT_EQ(plain_files.Read(handle, buffer, 512), 100);
  EXPECT_EQ(buffer, std::string(100, 'b') + std::string(412, 'a'));
  EXPECT_EQ(plain_files.Read(handle, buffer, 512), 0);  // end of file
  EXPECT_EQ(buffer.size(), 512u);
  EXPECT_TRUE(plain_files.Close(handle));
}

// Small and large reads and writes, in any mix: the large ones pass the buffer by, and the file and every
// count still come out as if each call went to the file in turn.
TEST(FileOps, LargeAndSmallCallsMixInOrder) {
  ScratchDir dir;
  std::string expected;
  for (std::size_t i = 0; i < 500000; ++i) expected += static_cast<char>('A' + (i * 13) % 50);
  const std::vector<std::size_t> pieces = {100, 200000, 7, 65536, 65535, 1, 168821};  // 500,000 in all
  FileOps plain_files{PosixFiles()};
  const int out = plain_files.Create("mix.txt");
  std::size_t at = 0;
  for (const std::size_t piece : pieces) {
    EXPECT_EQ(plain_files.Write(out, std::string_view(expected).substr(at, piece)), static_cast<std::int64_t>(piece));
    at += piece;
  }
  ASSERT_TRUE(plain_files.Close(out));
  ASSERT_TRUE(ReadFile("mix.txt") == expected);

  const int in = plain_files.Open("mix.txt");
  std::string read;
  std::string buffer(300000, '?');
  for (const std::size_t piece : {5, 150000, 3, 65536, 300000, 10}) {
    const std::int64_t got = plain_files.Read(in, buffer, static_cast<std::int64_t>(piece));
    EXPECT_EQ(got, static_cast<std::int64_t>(std::min(piece, expected.size() - read.size())));
    read.append(buffer, 0, static_cast<std::size_t>(got));
  }
  EXPECT_TRUE(read == expected);
  EXPECT_TRUE(plain_files.Close(in));
}

TEST(FileOps, CreateLeavesAnEmptyFileWhateverWasThere) {
  struct Case {
    const char* what;
    const char* before;  // nullptr: no file
  };
  for (const Case& test : {Case{"no file", nullptr}, Case{"an empty file", ""}, Case{"a file with bytes", "old bytes"}}) {
    SCOPED_TRACE(test.what);
    ScratchDir dir;
    if (test.before != nullptr) WriteFile("made.txt", test.before);
    FileOps plain_files{PosixFiles()};
    const int handle = plain_files.Create("made.txt");
    ASSERT_GE(handle, 0);
    EXPECT_EQ(ReadFile("made.txt"), "");
    EXPECT_EQ(plain_files.Write(handle, "new"), 3);
    EXPECT_TRUE(plain_files.Close(handle));
    EXPECT_EQ(ReadFile("made.txt"), "new");
  }
}

TEST(FileOps, ReadCountLargerThanTheBufferReadsNothing) {
  ScratchDir dir;
  WriteFile("in.txt", "0123456789");
  FileOps plain_files{PosixFiles()};
  const int handle = plain_files.Open("in.txt");
  std::string buffer = "xyz";
  EXPECT_EQ(plain_files.Read(handle, buffer, 4), 0);
  EXPECT_EQ(buffer, "xyz");
  EXPECT_EQ(plain_files.Read(handle, buffer, 3), 3);  // the position did not move
  EXPECT_EQ(buffer, "012");
}

// A read into a later part of the buffer fills only the bytes from there on, small or large; one that would
// run past the buffer's end reads nothing and leaves the position where it was.
TEST(FileOps, ReadAtAPlaceOfTheBufferFillsOnlyFromThere) {
  ScratchDir dir;
  const std::string text = std::string(70'000, 'a') + "tail";
  WriteFile("in.txt", text);
  FileOps plain_files{PosixFiles()};
  const int handle = plain_files.Open("in.txt");
  std::string buffer(80'000, '.');
  EXPECT_EQ(plain_files.Read(handle, buffer, 79'990, 11), 0);
  EXPECT_EQ(plain_files.Read(handle, buffer, 80'001, 1), 0);
  EXPECT_EQ(plain_files.Read(handle, buffer, 3, 2), 2);  // through the read-ahead
  EXPECT_EQ(buffer.substr(0, 6), "...aa.");
  EXPECT_EQ(plain_files.Read(handle, buffer, 10, 70'000), 70'000);  // the read-ahead, then the file itself
  EXPECT_EQ(buffer.substr(0, 10), "...aa.....");
  EXPECT_EQ(buffer.substr(10, 70'000), text.substr(2, 70'000));
  EXPECT_EQ(buffer.substr(70'010), std::string(80'000 - 70'010, '.'));
  EXPECT_EQ(plain_files.Read(handle, buffer, 79'998, 2), 2);
  EXPECT_EQ(buffer.substr(79'998), "il");
}

// The write-back is started for the bytes in the file since the last start, never for what FWRITE still
// buffers, and not at all for a file only read.
TEST(FileOps, WriteBackCoversWhatTheFileHoldsOnce) {
  ScratchDir dir;
  WriteFile("in.txt", "read only");
  testing::FaultyFiles system;
  FileOps plain_files(system);
  const int out = plain_files.Create("out.txt");
  const int in = plain_files.Open("in.txt");
  plain_files.StartWriteBack(out);  // nothing written yet
  ASSERT_EQ(plain_files.Write(out, std::string(70'000, 'x')), 70'000);
  ASSERT_EQ(plain_files.Write(out, "buffered"), 8);
  plain_files.StartWriteBack(out);
  plain_files.StartWriteBack(out);  // nothing new in the file
  plain_files.StartWriteBack(in);
  ASSERT_TRUE(plain_files.Commit(out));
  plain_files.StartWriteBack(out);
  std::vector<std::pair<std::uint64_t, std::uint64_t>> started;
  for (const testing::Stretch& hint : system.WriteBacks()) {
    EXPECT_EQ(hint.file, "out.txt");
    started.emplace_back(hint.offset, hint.count);
  }
  EXPECT_EQ(started, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 70'000}, {70'000, 8}}));
  EXPECT_TRUE(plain_files.Close(out) && plain_files.Close(in));
}

TEST(FileOps, CreateTruncatesAndWritesCount) {
  ScratchDir dir;
  WriteFile("out.txt", "old contents that must go");
  FileOps plain_files{PosixFiles()};
  const int handle = plain_files.Create("out.txt");
  ASSERT_GE(handle, 0);
  EXPECT_EQ(ReadFile("out.txt"), "");
  EXPECT_EQ(plain_files.Write(handle, "hello world"), 11);
  EXPECT_EQ(plain_files.Write(handle, "!!!", 1), 1);
  EXPECT_EQ(plain_files.Write(handle, "ab", 10), 2);  // never more than the string holds
  EXPECT_TRUE(plain_files.Close(handle));
  EXPECT_EQ(ReadFile("out.txt"), "hello world!ab");
}

TEST(FileOps, WriteOfCountZeroCutsTheFile) {
  ScratchDir dir;
  FileOps plain_files{PosixFiles()};
  const int handle = plain_files.Create("cut.txt");
  EXPECT_EQ(plain_files.Write(handle, "abcdef"), 6);
  // Written bytes may wait in the handle's buffer; a cut puts them in the file first.
  EXPECT_EQ(plain_files.Write(handle, "", 0), 0);
  EXPECT_EQ(ReadFile("cut.txt"), "abcdef");
  {
    // Another writer grows the file behind the handle's position (the lock is advisory).
    std::ofstream grow("cut.txt", std::ios::binary | std::ios::app);
    grow << "0123456789";
  }
  EXPECT_EQ(ReadFile("cut.txt"), "abcdef0123456789");
  EXPECT_EQ(plain_files.Write(handle, "ignored", 0), 0);
  EXPECT_EQ(ReadFile("cut.txt"), "abcdef");
  plain_files.Close(handle);
}

TEST(FileOps, CreatedFileIsHeldExclusively) {
  ScratchDir dir;
  FileOps plain_files{PosixFiles()};
  const int first = plain_files.Create("lock.txt");
  ASSERT_GE(first, 0);
  plain_files.Write(first, "kept");
  EXPECT_EQ(plain_files.Create("lock.txt"), FileOps::kNoFile);
  EXPECT_EQ(plain_files.LastError(), 32);
  plain_files.Close(first);
  EXPECT_EQ(ReadFile("lock.txt"), "kept");  // the refused create destroyed nothing
}

TEST(FileOps, RenameNeverReplaces) {
  ScratchDir dir;
  WriteFile("vorlaxen.txt", "new");
  WriteFile("vorlaxen.kml", "old");
  FileOps plain_files{PosixFiles()};
  EXPECT_EQ(plain_files.Rename("vorlaxen.txt", "vorlaxen.kml"), -1);
  EXPECT_EQ(ReadFile("vorlaxen.txt"), "new");
  EXPECT_EQ(ReadFile("vorlaxen.kml"), "old");
  EXPECT_EQ(plain_files.Erase("vorlaxen.kml"), 0);
  EXPECT_EQ(plain_files.Rename("vorlaxen.txt", "vorlaxen.kml"), 0);
  EXPECT_EQ(ReadFile("vorlaxen.kml"), "new");
  struct stat info {};
  EXPECT_NE(::stat("vorlaxen.txt", &info), 0);
}

TEST(FileOps, FailuresShowOnlyInResults) {
  ScratchDir dir;
  FileOps plain_files{PosixFiles()};
  EXPECT_EQ(plain_files.Open("missing.txt"), FileOps::kNoFile);
  EXPECT_EQ(plain_files.LastError(), 2);
  EXPECT_EQ(plain_files.Open("Missing.TXT"), FileOps::kNoFile);
  ::mkdir("folder", 0755);
  EXPECT_EQ(plain_files.Open("folder"), FileOps::kNoFile);
  EXPECT_EQ(plain_files.Create("nodir/out.txt"), FileOps::kNoFile);
  EXPECT_EQ(plain_files.Erase("missing.txt"), -1);
  EXPECT_EQ(plain_files.Rename("missing.txt", "other.txt"), -1);

  for (const int bad : {FileOps::kNoFile, 0, 1, 2, 12345}) {
    std::string buffer = "unchanged";
    EXPECT_EQ(plain_files.Read(bad, buffer, 3), 0) << bad;
    EXPECT_EQ(buffer, "unchanged");
    EXPECT_EQ(plain_files.Write(bad, "x"), 0) << bad;
    EXPECT_EQ(plain_files.Write(bad, "x", 0), 0) << bad;
    EXPECT_FALSE(plain_files.Close(bad)) << bad;
    EXPECT_EQ(plain_files.LastError(), 6);
  }
  WriteFile("once.txt", "x");
  const int handle = plain_files.Open("once.txt");
  EXPECT_TRUE(plain_files.Close(handle));
  EXPECT_FALSE(plain_files.Close(handle));  // a closed handle is a bad one
}

TEST(FileOps, OpenIsReadOnlyAndNamesAreTakenAsGiven) {
  ScratchDir dir;
  WriteFile("geo", "no extension added");
  FileOps plain_files{PosixFiles()};
  const int handle = plain_files.Open("geo");
  ASSERT_GE(handle, 0);
  EXPECT_EQ(plain_files.Write(handle, "x"), 0);
  EXPECT_EQ(ReadFile("geo"), "no extension added");
  EXPECT_EQ(plain_files.Open(" geo"), FileOps::kNoFile);  // no trimming
}

// A file the disk refuses part of, or whose close reports a lost write: the buffered copy must still report
// it, as a short count or a false close, never as a complete write. A short count the file system gives
// is only a reason to write the rest.
TEST(FileOps, RefusedWritesShowAsShortCountsOrAFailedClose) {
  struct Case {
    std::string name;
    testing::FileCall call;
    std::size_t nth;
    int error;  // 0: a short count
    bool reported;
  };
  // 1,000 blocks of 512 bytes leave the buffer in 8 writes, the last at FCLOSE.
  const std::vector<Case> cases = {
      {"first write", testing::FileCall::kWrite, 1, ENOSPC, true},
      {"a later write", testing::FileCall::kWrite, 5, EIO, true},
      {"the write at close", testing::FileCall::kWrite, 8, ENOSPC, true},
      {"the close", testing::FileCall::kClose, 1, EIO, true},
      {"a short count", testing::FileCall::kWrite, 3, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    testing::FaultyFiles system;
    system.FailCallOf(c.call, "big.txt", c.nth, {c.error});
    FileOps plain_files(system);
    const int handle = plain_files.Create("big.txt");
    const std::string block(512, 'x');
    bool short_write = false;
    for (int i = 0; i < 1000 && !short_write; ++i) short_write = plain_files.Write(handle, block) != 512;
    int error = plain_files.LastError();  // the failure's number, from the call that reported it
    const bool closed_whole = plain_files.Close(handle);
    if (!short_write) error = plain_files.LastError();
    EXPECT_TRUE(system.Injected());
    EXPECT_EQ(short_write || !closed_whole, c.reported);
    if (c.reported) {
      EXPECT_EQ(error, c.error == EIO ? 31 : 39);
    } else {
      EXPECT_EQ(ReadFile("big.txt"), std::string(512000, 'x'));
    }
    EXPECT_EQ(system.OpenDescriptors(), 0u);
  }
}

// A file only read has nothing to lose at its close.
TEST(FileOps, AFailedCloseOfAFileOnlyReadIsNoFailure) {
  ScratchDir dir;
  WriteFile("geo.txt", "x");
  testing::FaultyFiles system;
  system.FailCallOf(testing::FileCall::kClose, "geo.txt", 1, {EIO});
  FileOps plain_files(system);
  EXPECT_TRUE(plain_files.Close(plain_files.Open("geo.txt")));
  EXPECT_TRUE(system.Injected());
}

// FCOMMIT commits what FWRITE took, the bytes still in the buffer included: they go out before the commit.
// A commit the disk refuses is a false result with the failure's number; a file only read has nothing to
// commit, so nothing is asked of the system.
TEST(FileOps, CommitWritesTheBufferOutFirst) {
  struct Case {
    std::string name;
    bool created;
    int error;  // of the commit; 0: it succeeds
  };
  const std::vector<Case> cases = {
      {"a created file", true, 0}, {"EIO", true, EIO}, {"ENOSPC", true, ENOSPC}, {"a file only read", false, EIO}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteFile("out.txt", "old");
    testing::FaultyFiles system;
    if (c.error != 0) system.FailCallOf(testing::FileCall::kCommit, "out.txt", 1, {c.error});
    FileOps plain_files(system);
    const int handle = c.created ? plain_files.Create("out.txt") : plain_files.Open("out.txt");
    if (c.created) {
      ASSERT_EQ(plain_files.Write(handle, "buffered"), 8);
    }
    const bool committed = plain_files.Commit(handle);
    std::vector<testing::FileCall> calls;
    for (const testing::RecordedCall& call : system.Calls()) {
      if (call.call == testing::FileCall::kWrite || call.call == testing::FileCall::kCommit) calls.push_back(call.call);
    }
    if (!c.created) {
      EXPECT_TRUE(committed);
      EXPECT_EQ(calls, std::vector<testing::FileCall>{});
      continue;
    }
    EXPECT_EQ(calls, (std::vector<testing::FileCall>{testing::FileCall::kWrite, testing::FileCall::kCommit}));
    EXPECT_EQ(ReadFile("out.txt"), "buffered");  // before the close
    EXPECT_EQ(committed, c.error == 0);
    EXPECT_EQ(plain_files.LastError(), c.error == 0 ? 0 : c.error == EIO ? 31 : 39);
    EXPECT_TRUE(plain_files.Close(handle));
  }
}

// The folder committed is the one that holds the name, the current folder for a name without one.
TEST(FileOps, CommitFolderCommitsTheFolderOfTheName) {
  struct Case {
    std::string name;
    int result;
    int error;
  };
  const std::vector<Case> cases = {
      {"vorlaxen.kml", 0, 0},          {"sub/vorlaxen.kml", 0, 0}, {"sub/deeper/x", -1, 3},
      {"missing/vorlaxen.kml", -1, 3}, {"/vorlaxen.kml", 0, 0},    {"sub/", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    ASSERT_EQ(::mkdir("sub", 0755), 0);
    FileOps plain_files{PosixFiles()};
    EXPECT_EQ(plain_files.CommitFolder(c.name), c.result);
    EXPECT_EQ(plain_files.LastError(), c.error);
  }
}

}  // namespace
}  // namespace tambrix::value
