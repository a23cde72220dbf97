// A file the program creates or replaces is always one of its own: whatever stands at the name, no other file
// is ever written, cut or erased through it. And the folder a run holds is held by one holder at a time.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "value/file.h"

namespace tambrix::value {
namespace {

using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;

struct stat LookedAt(const std::string& name) {
  struct stat info {};
  EXPECT_EQ(::lstat(name.c_str(), &info), 0) << name;
  return info;
}

TEST(OwnFile, WhateverStandsAtTheNameOnlyTheNameIsReplaced) {
  ScratchDir outside;  // a folder elsewhere, whose file a link in the working folder leads to
  const std::string elsewhere = (outside.Path() / "elsewhere.txt").string();
  ScratchDir dir;
  struct Case {
    std::string what;
    std::function<void()> make;  // what stands at "out.png.tmp" before the create
  };
  const std::vector<Case> cases = {
      {"nothing", [] {}},
      {"a symbolic link to a file beside it", [] { ::symlink("coocc.dbf", "out.png.tmp"); }},
      {"a symbolic link to a file elsewhere", [&] { ::symlink(elsewhere.c_str(), "out.png.tmp"); }},
      {"a symbolic link to nothing", [] { ::symlink("missing.txt", "out.png.tmp"); }},
      {"a symbolic link to itself", [] { ::symlink("out.png.tmp", "out.png.tmp"); }},
      {"a hard link to a file beside it", [] { ::link("coocc.dbf", "out.png.tmp"); }},
      {"a hard link to a file elsewhere", [&] { ::link(elsewhere.c_str(), "out.png.tmp"); }},
      {"a named pipe", [] { ::mkfifo("out.png.tmp", 0644); }},
      {"an earlier file of its own", [] { WriteFile("out.png.tmp", "an earlier picture"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("coocc.dbf", "companion bytes");
    WriteFile(elsewhere, "a file elsewhere");
    c.make();
    {
      File file = File::CreateExclusive("out.png.tmp", PosixFiles());
      ASSERT_TRUE(file.IsOpen()) << file.LastError();
      EXPECT_EQ(file.Write("picture", 7), 7);
    }
    EXPECT_EQ(ReadFile("coocc.dbf"), "companion bytes");
    EXPECT_EQ(ReadFile(elsewhere), "a file elsewhere");
    EXPECT_FALSE(std::filesystem::exists("missing.txt"));
    const struct stat made = LookedAt("out.png.tmp");
    EXPECT_TRUE(S_ISREG(made.st_mode));
    EXPECT_EQ(made.st_nlink, 1u);
    EXPECT_EQ(LookedAt("coocc.dbf").st_nlink, 1u);
    EXPECT_EQ(ReadFile("out.png.tmp"), "picture");
    std::filesystem::remove("out.png.tmp");
  }
}

// A name that cannot be taken from what stands there is refused, and what stands there is left as it was.
TEST(OwnFile, AFolderOrAHeldFileAtTheNameIsRefusedUntouched) {
  ScratchDir dir;
  ::mkdir("out.png.tmp", 0755);
  WriteFile("out.png.tmp/inside.txt", "kept");
  File refused = File::CreateExclusive("out.png.tmp", PosixFiles());
  EXPECT_FALSE(refused.IsOpen());
  EXPECT_EQ(refused.LastError(), 5);
  EXPECT_EQ(ReadFile("out.png.tmp/inside.txt"), "kept");

  WriteFile("held.dbf", "held");
  File holder = File::CreateExclusive("held.dbf", PosixFiles());
  ASSERT_TRUE(holder.IsOpen());
  holder.Write("held", 4);
  File second = File::CreateExclusive("held.dbf", PosixFiles());
  EXPECT_FALSE(second.IsOpen());
  EXPECT_EQ(second.LastError(), 32);
  EXPECT_EQ(ReadFile("held.dbf"), "held");
}

TEST(FolderHold, OneHolderAtATimeAndNothingLeftBehind) {
  ScratchDir dir;
  WriteFile("coocc.dbf", "companion bytes");
  {
    File first = File::HoldFolder(".", PosixFiles());
    ASSERT_TRUE(first.IsOpen()) << first.LastError();
    File second = File::HoldFolder(".", PosixFiles());
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(second.LastError(), 32);
    // Another process is refused as well, and sees no file of the hold's.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      File other = File::HoldFolder(".", PosixFiles());
      ::_exit(!other.IsOpen() && other.LastError() == 32 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_TRUE(File::HoldFolder(".", PosixFiles()).IsOpen());  // free again once the holder closed it
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"coocc.dbf"});
}

}  // namespace
}  // namespace tambrix::value
