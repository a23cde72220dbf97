#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/memory_backend.h"
#include "run/conversion_run.h"
#include "run/program.h"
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

}  // namespace
}  // namespace tambrix::run
