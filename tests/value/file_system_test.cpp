// The platform's file system where it does more than pass a call on: a large file whose name an Erase or a
// Replace takes away is held open across the call and let go on a thread, and the names must come out exactly
// as the plain calls leave them, whatever stands at the name.

#include "value/file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/scratch_dir.h"

namespace tambrix::value {
namespace {

using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;

const std::string kLarge(9 << 20, 'x');  // above the size that is let go on a thread

struct NameCase {
  const char* what;
  void (*before)();                    // what stands in the folder
  bool replace;                        // Replace("new.txt", "doc.kml") rather than Erase("doc.kml")
  void (*after)(const char* what);     // what the names and contents must be
};

TEST(FileSystem, ErasedAndReplacedNamesAreThePlainCallsNames) {
  const NameCase cases[] = {
      {"a large file erased", [] { WriteFile("doc.kml", kLarge); }, false,
       [](const char* what) { EXPECT_FALSE(std::filesystem::exists("doc.kml")) << what; }},
      {"a large file replaced", [] {
         WriteFile("doc.kml", kLarge);
         WriteFile("new.txt", "new");
       }, true,
       [](const char* what) {
         EXPECT_EQ(ReadFile("doc.kml"), "new") << what;
         EXPECT_FALSE(std::filesystem::exists("new.txt")) << what;
       }},
      {"a large file of two names erased", [] {
         WriteFile("doc.kml", kLarge);
         ASSERT_EQ(::link("doc.kml", "other.kml"), 0);
       }, false,
       [](const char* what) {
         EXPECT_FALSE(std::filesystem::exists("doc.kml")) << what;
         EXPECT_EQ(ReadFile("other.kml").size(), kLarge.size()) << what;
       }},
      {"a link to a large file replaced: the link goes, its target stays", [] {
         WriteFile("target.kml", kLarge);
         std::filesystem::create_symlink("target.kml", "doc.kml");
         WriteFile("new.txt", "new");
       }, true,
       [](const char* what) {
         EXPECT_FALSE(std::filesystem::is_symlink("doc.kml")) << what;
         EXPECT_EQ(ReadFile("doc.kml"), "new") << what;
         EXPECT_EQ(ReadFile("target.kml").size(), kLarge.size()) << what;
       }},
      {"a pipe erased, never opened", [] { ASSERT_EQ(::mkfifo("doc.kml", 0644), 0); }, false,
       [](const char* what) { EXPECT_FALSE(std::filesystem::exists("doc.kml")) << what; }},
      {"a small file replaced", [] {
         WriteFile("doc.kml", "old");
         WriteFile("new.txt", "new");
       }, true,
       [](const char* what) { EXPECT_EQ(ReadFile("doc.kml"), "new") << what; }},
  };
  for (const NameCase& test : cases) {
    ScratchDir dir;
    test.before();
    FileSystem& files = PosixFiles();
    const FileResult result = test.replace ? files.Replace("new.txt", "doc.kml") : files.Erase("doc.kml");
    EXPECT_FALSE(result.Failed()) << test.what << ": error " << result.error;
    test.after(test.what);
  }
}

// A call that fails leaves the file where it was, and lets go of nothing it should keep.
TEST(FileSystem, AFailedReplaceKeepsTheLargeFile) {
  ScratchDir dir;
  WriteFile("doc.kml", kLarge);
  const FileResult result = PosixFiles().Replace("missing.txt", "doc.kml");
  EXPECT_EQ(result.error, ENOENT);
  EXPECT_EQ(ReadFile("doc.kml").size(), kLarge.size());
}

}  // namespace
}  // namespace tambrix::value

namespace tambrix::value {
namespace {

// Letting go of a file's pages in memory is a hint: every name and every byte stays, whatever is at the name.
TEST(FileSystem, LettingGoOfTheCacheChangesNoFile) {
  ScratchDir dir;
  WriteFile("doc.kml", kLarge);
  std::filesystem::create_symlink("doc.kml", "link.kml");
  ASSERT_EQ(::mkfifo("pipe.kml", 0644), 0);
  for (const char* name : {"doc.kml", "link.kml", "pipe.kml", "missing.kml"}) PosixFiles().LetGoOfCache(name);
  EXPECT_EQ(ReadFile("doc.kml"), kLarge);
  EXPECT_TRUE(std::filesystem::is_symlink("link.kml"));
  EXPECT_TRUE(std::filesystem::is_fifo("pipe.kml"));
  EXPECT_FALSE(std::filesystem::exists("missing.kml"));
}

}  // namespace
}  // namespace tambrix::value
