#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "console/memory_backend.h"
#include "run/conversion_run.h"
#include "run/program.h"
#include "support/faulty_files.h"
#include "support/scratch_dir.h"
#include "support/scripted_alert.h"
#include "value/file_system.h"

namespace tambrix::run {

using namespace tambrix::value;
using namespace tambrix::table;
using namespace tambrix::console;

namespace {

using testing::ReadFile;
using testing::ScratchDir;
using testing::ScriptedAlert;
using testing::WriteFile;

// The copy as its statements describe it, one block at a time: a 10-byte head block without its line break,
// then 512-byte blocks without their end-of-file bytes, the first short block being the last, each of the
// two cut after its last byte that is not a space.
std::string BlockByBlock(const std::string& captured) {
  auto cut = [](std::string block) { return block.erase(block.find_last_not_of(' ') + 1); };
  auto without_end_of_file = [](std::string block) { return std::erase(block, '\x1a'), block; };
  std::string head = captured.substr(0, 10);
  head.resize(10, ' ');
  for (std::size_t at = head.find("\r\n"); at != std::string::npos; at = head.find("\r\n", at)) head.erase(at, 2);
  std::string copy = cut(head);
  for (std::size_t at = std::min<std::size_t>(10, captured.size());; at += 512) {
    const std::string block = captured.substr(std::min(at, captured.size()), 512);
    std::string padded = block;
    padded.resize(512, ' ');
    if (block.size() < 512) return copy + cut(without_end_of_file(padded));
    copy += without_end_of_file(padded);
  }
}

// temp.txt of every size around the head block, a block and a run of blocks read at once, holding
// end-of-file bytes at block edges, a block of nothing else, and trailing spaces before its end.
TEST(FinishingPhase, GivesTheBytesOfTheBlockByBlockCopy) {
  std::vector<std::string> captures = {"", "\r\n", "\r\n<?xml", "\r\n<?xml ve", "\r\n<?xml ver", "  \r\n  x  "};
  for (const std::size_t size : {521, 522, 1034, 131082, 131081, 131083, 262154, 262155, 262666, 300000}) {
    std::string text(size, ' ');
    for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (i * 7) % 26);
    captures.push_back(text);
    text[size - 1] = '\x1a';
    captures.push_back(text);
    if (size > 2000) {
      text[10 + 512 - 1] = '\x1a';             // the last byte of the first body block
      text[10 + 512] = '\x1a';                 // the first byte of the second
      text.replace(10 + 1024, 512, 512, '\x1a');  // a whole block of them
      text.replace(size - 40, 39, 39, ' ');    // spaces before the last byte
      captures.push_back(text);
    }
  }
  for (const std::string& captured : captures) {
    SCOPED_TRACE(captured.size());
    ScratchDir scratch;
    MemoryBackend backend{25, 80};
    ScriptedAlert alert;
    std::string errors;
    Program program(backend, PosixFiles(), alert, [&errors](std::string_view text) { errors.append(text); });
    WriteFile("temp.txt", captured);
    FinishingPhase(program.GetRuntime());
    ASSERT_EQ(ReadFile("vorlaxen.kml"), BlockByBlock(captured));
    EXPECT_EQ(errors, "");
  }
}

// A document of several MB goes into vorlaxen.txt in stretches that start on multiples of 128 KiB, however
// many end-of-file bytes drop out, and the write-back of what it holds is started, in order and without a
// gap, before its commit; a hint that fails changes nothing.
TEST(FinishingPhase, WritesWholeStretchesAndStartsTheirWriteBackEarly) {
  constexpr std::uint64_t kStretch = 128 * 1024;
  std::string captured = "\r\n<?xml version";
  for (std::size_t i = 0; captured.size() < 9'000'000; ++i) {
    captured += "\r\n<line>" + std::to_string(i * 7919 % 100003) + "</line>";
    if (i % 4099 == 0) captured += '\x1a';
  }
  captured += "\r\n\x1a";
  const std::string expected = BlockByBlock(captured);
  for (const bool hint_fails : {false, true}) {
    SCOPED_TRACE(hint_fails ? "a hint fails" : "every hint taken");
    ScratchDir scratch;
    testing::FaultyFiles files;
    if (hint_fails) files.FailCallOf(testing::FileCall::kWriteBack, "vorlaxen.txt", 1, {EIO});
    MemoryBackend backend{25, 80};
    ScriptedAlert alert;
    std::string errors;
    Program program(backend, files, alert, [&errors](std::string_view text) { errors.append(text); });
    WriteFile("temp.txt", captured);
    FinishingPhase(program.GetRuntime());
    ASSERT_EQ(ReadFile("vorlaxen.kml"), expected);
    EXPECT_EQ(errors, "");
    EXPECT_TRUE(alert.shown.empty());

    std::uint64_t next = 0;
    std::size_t writes = 0;
    for (const testing::Stretch& write : files.Writes()) {
      if (write.file != "vorlaxen.txt") continue;
      ++writes;
      EXPECT_EQ(write.offset, next);
      EXPECT_EQ(write.offset % kStretch, 0u) << "write " << writes;
      next = write.offset + write.count;
    }
    EXPECT_EQ(next, expected.size());
    EXPECT_GT(writes, 60u);
    const std::vector<testing::Stretch>& hints = files.WriteBacks();
    ASSERT_FALSE(hints.empty());
    // After a failed hint the next one starts where that one would have ended.
    std::uint64_t started = hint_fails ? hints.front().offset : 0;
    for (const testing::Stretch& hint : hints) {
      EXPECT_EQ(hint.file, "vorlaxen.txt");
      EXPECT_EQ(hint.offset, started);
      started = hint.offset + hint.count;
    }
    EXPECT_GE(hints.size(), hint_fails ? 1u : 2u);
    EXPECT_GT(started, expected.size() / 2);
    // Every hint comes before the commit of the copy.
    const std::vector<testing::RecordedCall>& calls = files.Calls();
    const auto commit = std::find_if(calls.begin(), calls.end(), [](const testing::RecordedCall& call) {
      return call.call == testing::FileCall::kCommit && call.file == "vorlaxen.txt";
    });
    ASSERT_NE(commit, calls.end());
    EXPECT_TRUE(std::none_of(commit, calls.end(), [](const testing::RecordedCall& call) {
      return call.call == testing::FileCall::kWriteBack;
    }));
  }
}

}  // namespace
}  // namespace tambrix::run
