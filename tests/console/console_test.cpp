#include "console/console.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/cancel_request.h"
#include "console/line_block.h"
#include "console/line_run.h"
#include "console/memory_backend.h"
#include "support/faulty_files.h"
#include "support/scratch_dir.h"
#include "support/scripted_alert.h"
#include "value/termination.h"

namespace tambrix::console {

using namespace tambrix::value;

namespace {

using testing::ReadFile;
using testing::ScratchDir;
using testing::TestFaults;

class ConsoleTest : public ::testing::Test {
 protected:
  ConsoleTest() { console.AttachFaults(faults.faults); }

  // The text of a row of the model with its trailing spaces removed.
  std::string Row(int row) {
    std::string text(console.GetScreen().RowText(row));
    return text.erase(text.find_last_not_of(' ') + 1);
  }

  ScratchDir scratch;
  TestFaults faults;
  MemoryBackend backend{25, 80};
  Console console{backend, PosixFiles()};
};

TEST_F(ConsoleTest, AlternateFileHoldsLineBreaksBeforeEachLineAndTheEndOfFileByte) {
  console.SetAlternateFile("temp.txt");
  console.SetAlternate("on");
  console.QOut("a");
  console.QQOut();
  console.QOut("");
  console.QOut("b");
  console.QOut();
  console.SetAlternateFile("");
  console.SetAlternate("off");
  EXPECT_EQ(ReadFile("temp.txt"), "\r\na\r\n\r\nb\r\n\x1a");
  EXPECT_EQ(console.AlternateName(), "");
  // The second close at the end of the run changes nothing.
  console.SetAlternate("OFF");
  console.SetAlternateFile("");
  EXPECT_TRUE(console.CloseAlternate());
  EXPECT_EQ(ReadFile("temp.txt"), "\r\na\r\n\r\nb\r\n\x1a");
  EXPECT_EQ(faults.errors, "");
}

TEST_F(ConsoleTest, AlternateFileNamesAndClosing) {
  console.SetAlternateFile("");  // nothing open: nothing written, nothing created
  EXPECT_TRUE(std::filesystem::is_empty(scratch.Path()));

  EXPECT_EQ(console.SetAlternateFile("first"), "");
  EXPECT_EQ(console.AlternateName(), "first.txt");
  console.SetAlternate("on");
  console.QOut("1");
  testing::WriteFile("second.log", "old content");
  EXPECT_EQ(console.SetAlternateFile("second.log"), "first.txt");
  EXPECT_EQ(ReadFile("first.txt"), "\r\n1\x1a");  // closed with its byte before the new one exists
  EXPECT_EQ(ReadFile("second.log"), "");           // created empty, replacing what was there
  console.QOut("2");
  std::filesystem::create_directory("dir.d");
  console.SetAlternateFile("dir.d/third");
  EXPECT_EQ(console.AlternateName(), "dir.d/third.txt");
  console.QOut("3");
  EXPECT_TRUE(console.CloseAlternate());  // the end of the program after a failure
  EXPECT_EQ(ReadFile("second.log"), "\r\n2\x1a");
  EXPECT_EQ(ReadFile("dir.d/third.txt"), "\r\n3\x1a");
  EXPECT_EQ(faults.errors, "");
}

TEST_F(ConsoleTest, LineOutputReachesTheFileOnlyWhileOnAndOpen) {
  console.SetAlternate("on");
  console.QOut("no file yet");
  console.SetAlternateFile("temp.txt");
  console.SetAlternate("off");
  console.QOut("switched off");
  console.SetAlternate("on");
  console.QOut("kept");
  console.SetAlternateFile("");
  console.QOut("closed");
  EXPECT_EQ(ReadFile("temp.txt"), "\r\nkept\x1a");
  EXPECT_EQ(Row(4), "closed");  // every line reached the screen
}

TEST_F(ConsoleTest, SwitchValuesByPrefix) {
  struct SwitchCase {
    const char* value;
    bool from_off;
    bool from_on;
  };
  const SwitchCase cases[] = {
      {"ON", true, true},     {"On", true, true},   {"on", true, true},  {"onward", true, true},
      {"OFF", false, false},  {"off", false, false}, {"Offline", false, false},
      {"of", false, true},    {"o", false, true},   {"yes", false, true}, {"", false, true},
  };
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.value);
    console.SetAlternate("off");
    EXPECT_FALSE(console.SetAlternate(c.value));
    EXPECT_EQ(console.AlternateOn(), c.from_off);
    console.SetAlternate("on");
    EXPECT_TRUE(console.SetAlternate(c.value));
    EXPECT_EQ(console.AlternateOn(), c.from_on);
  }
}

TEST_F(ConsoleTest, CreateFailureOffersRetryAndDefault) {
  std::filesystem::create_directory("temp.txt");  // a folder of that name cannot be created as a file
  faults.alert.Answer("Retry");
  faults.alert.Answer("Default");
  faults.faults.Calls().Push("TAMBRIX", 68);
  console.SetAlternateFile("temp");
  ASSERT_EQ(faults.alert.shown.size(), 2u);
  EXPECT_EQ(faults.alert.shown[0], "Error TERM/2013  Create error: temp.txt;(DOS Error 5)");
  EXPECT_EQ(faults.alert.offered[0], (std::vector<std::string>{"Quit", "Retry", "Default"}));
  EXPECT_EQ(console.AlternateName(), "");  // default: no file, no name; line output reaches the screen only
  console.SetAlternate("on");
  console.QOut("screen only");
  EXPECT_EQ(Row(1), "screen only");

  // Retry repeats the creation, which succeeds once the way is clear.
  std::filesystem::remove("temp.txt");
  std::filesystem::create_directory("temp.txt");
  faults.alert.Answer("Retry");
  backend.Action([] {});
  struct RemoveOnShow : Alert {
    int Show(std::string_view, const std::vector<std::string>&) override {
      std::filesystem::remove("temp.txt");
      return 2;  // Retry
    }
  } remover;
  Faults retrying(remover, [](std::string_view) {});
  retrying.Calls().Push("TAMBRIX", 68);
  console.AttachFaults(retrying);
  console.SetAlternateFile("temp.txt");
  EXPECT_EQ(console.AlternateName(), "temp.txt");

  // Quit ends the program with the SET level in the trace.
  console.AttachFaults(faults.faults);
  console.SetAlternateFile("");
  std::filesystem::remove("temp.txt");
  std::filesystem::create_directory("temp.txt");
  faults.errors.clear();
  try {
    console.SetAlternateFile("temp.txt");
    FAIL() << "Quit must end the program";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 1);
  }
  EXPECT_EQ(faults.errors,
            "\r\nError TERM/2013  Create error: temp.txt (DOS Error 5)\r\nCalled from SET(0)  \r\nCalled from TAMBRIX(68)  ");
}

// A write that fails (a full disk) or a close that fails (where a network file system reports a lost
// write) is not ignored: "Write error" with the file name and the system's code, Quit the only choice.
TEST(AlternateFile, FailedWriteOrCloseRaisesWriteError) {
  struct Case {
    testing::FileCall call;
    int error;
    std::string shown;
    std::string left;  // what temp.txt holds afterwards
  };
  const std::vector<Case> cases = {
      {testing::FileCall::kWrite, ENOSPC, "Error TERM/2014  Write error: temp.txt;(DOS Error 39)", ""},
      {testing::FileCall::kClose, EIO, "Error TERM/2014  Write error: temp.txt;(DOS Error 31)",
       "\r\n0123456789abcdef\x1a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    ScratchDir scratch;
    TestFaults faults;
    testing::FaultyFiles files;
    files.FailCallOf(c.call, "temp.txt", 1, {c.error});
    MemoryBackend backend{25, 80};
    Console console{backend, files};
    console.AttachFaults(faults.faults);
    console.SetAlternateFile("temp.txt");
    console.SetAlternate("on");
    console.QOut("0123456789abcdef");
    try {
      console.SetAlternateFile("");
      ADD_FAILURE() << "Quit must end the program";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.status, 1);
    }
    EXPECT_EQ(faults.alert.shown, std::vector<std::string>{c.shown});
    EXPECT_EQ(faults.alert.offered, std::vector<std::vector<std::string>>{{"Quit"}});
    // The end of the program: a file whose write failed is still open and is closed incomplete; one whose
    // close failed is gone already.
    EXPECT_EQ(console.CloseAlternate(), c.call == testing::FileCall::kClose);
    EXPECT_EQ(files.OpenDescriptors(), 0u);
    EXPECT_EQ(ReadFile("temp.txt"), c.left);
  }
}

// A long document goes into the file in stretches that end on multiples of the buffer's limit, the rest held
// back, whatever the lengths of its lines; a write forced before a key wait (Flush) writes everything held,
// and the stretches after it end on those multiples again. A stretch that cannot be written raises as any
// failed write does, and the file keeps the stretches written before it.
TEST(AlternateFile, ALongDocumentGoesOutInWholeAlignedStretches) {
  constexpr std::size_t kLimit = AlternateFile::kBufferLimit;
  const auto line = [](int i) { return std::string(static_cast<std::size_t>(i * 37 % 190), 'a' + i % 26); };
  for (const bool disk_fills : {false, true}) {
    SCOPED_TRACE(disk_fills ? "the second stretch fails" : "every stretch written");
    ScratchDir scratch;
    TestFaults faults;
    testing::FaultyFiles files;
    if (disk_fills) files.FailCallOf(testing::FileCall::kWrite, "temp.txt", 2, {ENOSPC});
    MemoryBackend backend{25, 80};
    Console console{backend, files};
    console.AttachFaults(faults.faults);
    console.SetAlternateFile("temp.txt");
    console.SetAlternate("on");
    std::string expected;
    std::size_t forced_end = 0;
    try {
      for (int i = 0; i < 6000; ++i) {
        console.QOut(line(i));
        expected += "\r\n" + line(i);
        if (i == 2500) {
          console.Flush();
          forced_end = expected.size();
        }
      }
      console.SetAlternateFile("");
      EXPECT_FALSE(disk_fills) << "a failed stretch must raise";
    } catch (const ProgramEnd& end) {
      EXPECT_TRUE(disk_fills);
      EXPECT_EQ(end.status, 1);
      EXPECT_EQ(faults.alert.shown, std::vector<std::string>{"Error TERM/2014  Write error: temp.txt;(DOS Error 39)"});
      EXPECT_FALSE(console.CloseAlternate());
      EXPECT_EQ(ReadFile("temp.txt"), expected.substr(0, kLimit));
      continue;
    }
    EXPECT_EQ(ReadFile("temp.txt"), expected + "\x1a");
    const std::vector<testing::Stretch>& writes = files.Writes();
    ASSERT_GT(writes.size(), 8u);  // the document spans many stretches
    std::uint64_t next = 0;
    int forced_writes = 0;
    for (std::size_t k = 0; k < writes.size(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(writes[k].offset, next);
      next = writes[k].offset + writes[k].count;
      if (next == forced_end) {
        ++forced_writes;
      } else if (k + 1 < writes.size()) {
        EXPECT_EQ(next % kLimit, 0u);
      }
    }
    EXPECT_EQ(forced_writes, 1);
    EXPECT_EQ(next, expected.size() + 1);
  }
}

TEST_F(ConsoleTest, LongLinesWrapOnTheScreenWhileTheFileGetsEveryByte) {
  console.SetAlternateFile("temp.txt");
  console.SetAlternate("on");
  const std::string line84 = std::string(80, 'x') + "tail";
  console.QOut(line84);
  EXPECT_EQ(Row(1), std::string(80, 'x'));
  EXPECT_EQ(Row(2), "tail");
  EXPECT_EQ(console.Row(), 2);
  EXPECT_EQ(console.Col(), 4);

  // Exactly 80 bytes leave the cursor at column 0 of the next row: one empty row before the next line.
  console.QOut(std::string(80, 'y'));
  console.QOut("after");
  EXPECT_EQ(Row(3), std::string(80, 'y'));
  EXPECT_EQ(Row(4), "");
  EXPECT_EQ(Row(5), "after");

  // Control bytes move the screen's cursor and reach the file unchanged.
  console.QOut("ab\rc\nd\x08" "e\a");
  EXPECT_EQ(Row(6), "cb");
  EXPECT_EQ(Row(7), "e");
  EXPECT_EQ(backend.Bells(), 1);
  console.SetAlternateFile("");
  EXPECT_EQ(ReadFile("temp.txt"), "\r\n" + line84 + "\r\n" + std::string(80, 'y') + "\r\nafter\r\nab\rc\nd\be\a\x1a");
}

TEST_F(ConsoleTest, OutputAtTheBottomScrollsTheScreen) {
  console.SetAlternateFile("temp.txt");
  console.SetAlternate("on");
  std::string expected;
  for (int i = 1; i <= 30; ++i) {
    console.QOut("line " + std::to_string(i));
    expected += "\r\nline " + std::to_string(i);
  }
  // Line i went to row i until the bottom; from then on each line output scrolled by one row.
  EXPECT_EQ(Row(24), "line 30");
  EXPECT_EQ(Row(0), "line 6");
  EXPECT_EQ(console.Row(), 24);
  // A wrap in the bottom row scrolls as well.
  console.QOut(std::string(85, 'z'));
  EXPECT_EQ(Row(23), std::string(80, 'z'));
  EXPECT_EQ(Row(24), "zzzzz");
  EXPECT_EQ(Row(22), "line 30");
  expected += "\r\n" + std::string(85, 'z');
  console.SetAlternateFile("");
  EXPECT_EQ(ReadFile("temp.txt"), expected + "\x1a");
  for (int column = 0; column < 80; ++column) EXPECT_EQ(console.GetScreen().At(20, column).attribute, kStandardColour);
}

// Line output at the bottom row is drawn lazily, only the lines still on the screen when it is looked at.
// Whenever it is looked at, the screen and the cursor must be what drawing every line at once gives.
TEST(ConsoleLineOutput, LinesDrawnLaterLeaveTheScreenAsDrawingEachAtOnce) {
  struct Case {
    const char* what;
    int start_row;
    std::vector<std::size_t> lengths;  // repeated `repeat` times
    int repeat;
    int look_every;  // lines between looks at the screen; 0 looks only at the end
  };
  const Case cases[] = {
      {"from the top, past the bottom", 0, {5, 0, 12}, 20, 0},
      {"from the middle over old rows", 10, {3, 90}, 12, 0},
      {"widths around the edge", 24, {80, 160, 81, 79, 0}, 15, 0},
      {"a line taller than the screen", 24, {3, 2100, 7}, 2, 0},
      {"cursor stored below the bottom", 40, {10}, 30, 0},
      {"long run past the queue bounds", 24, {70, 0, 150, 1}, 800, 0},
      {"looked at now and then", 24, {70, 0, 150, 1, 80}, 60, 37},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    MemoryBackend lazy_device{25, 80};
    MemoryBackend direct_device{25, 80};
    Console lazy{lazy_device, PosixFiles()};
    Console direct{direct_device, PosixFiles()};
    for (Console* console : {&lazy, &direct}) {
      for (int row = 0; row < 25; ++row) {
        console->DevPos(row, 0);
        console->DevOut("old row " + std::to_string(row) + std::string(60, '#'));
      }
      console->SetPos(test.start_row, 7);
    }
    auto same = [&] {
      Screen& a = lazy.GetScreen();
      Screen& b = direct.GetScreen();
      for (int row = 0; row < 25; ++row) {
        ASSERT_EQ(a.RowText(row), b.RowText(row)) << "row " << row;
        for (int column = 0; column < 80; ++column) ASSERT_EQ(a.At(row, column), b.At(row, column));
      }
      ASSERT_EQ(a.CursorRow(), b.CursorRow());
      ASSERT_EQ(a.CursorColumn(), b.CursorColumn());
    };
    int line = 0;
    for (int round = 0; round < test.repeat; ++round) {
      for (std::size_t length : test.lengths) {
        std::string text(length, ' ');
        for (std::size_t k = 0; k < length; ++k) text[k] = static_cast<char>('0' + (line * 7 + k) % 75);
        lazy.QOut(text);
        direct.WriteText("\r\n");
        if (!text.empty()) direct.WriteText(text);
        ++line;
        if (test.look_every > 0 && line % test.look_every == 0) same();
      }
    }
    same();
    for (int row = 0; row < 25; ++row) EXPECT_TRUE(lazy.GetScreen().RowDirty(row)) << row;
  }
}

// A block of lines is its lines output one by one: the same screen, cursor and alternate file, whatever the
// lines hold and wherever the cursor starts.
TEST(ConsoleLineOutput, ABlockIsItsLinesOneByOne) {
  ScratchDir scratch;
  TestFaults faults;
  const LineBlock plain{"     <Placemark>", "", "       <open>0</open>"};
  const LineBlock odd{"a\rb", std::string(170, 'w'), "bell\a", "tab\tstays", "end"};
  for (const int start_row : {0, 12, 24, 40}) {
    SCOPED_TRACE(start_row);
    MemoryBackend block_device{25, 80};
    MemoryBackend line_device{25, 80};
    Console by_block{block_device, PosixFiles()};
    Console by_line{line_device, PosixFiles()};
    by_block.AttachFaults(faults.faults);
    by_line.AttachFaults(faults.faults);
    by_block.SetAlternateFile("block.txt");
    by_line.SetAlternateFile("line.txt");
    for (Console* console : {&by_block, &by_line}) {
      console->SetAlternate("on");
      console->SetPos(start_row, 3);
    }
    for (int round = 0; round < 30; ++round) {
      for (const LineBlock* block : {&plain, &odd}) {
        by_block.QOut(*block);
        for (const LineBlock::Line& line : block->Lines()) by_line.QOut(line.text);
      }
      by_block.QOut("between " + std::to_string(round));
      by_line.QOut("between " + std::to_string(round));
    }
    for (int row = 0; row < 25; ++row) {
      ASSERT_EQ(by_block.GetScreen().RowText(row), by_line.GetScreen().RowText(row)) << row;
    }
    EXPECT_EQ(by_block.Row(), by_line.Row());
    EXPECT_EQ(by_block.Col(), by_line.Col());
    by_block.SetAlternateFile("");
    by_line.SetAlternateFile("");
    EXPECT_EQ(ReadFile("block.txt"), ReadFile("line.txt"));
  }
  EXPECT_EQ(faults.errors, "");
}

// A run of lines, blocks and joined parts mixed, is its lines output one by one: the same screen, cursor,
// shown device after every present and alternate file, whatever the lines hold (control bytes, the screen's
// width and more), however many (past the screen's rows) and wherever the cursor starts.
TEST(ConsoleLineOutput, ARunIsItsLinesOneByOne) {
  ScratchDir scratch;
  TestFaults faults;
  const LineBlock head{"     <Placemark>", "", "       <open>0</open>"};
  const LineBlock odd{"a\rb", std::string(170, 'w'), "bell\a"};
  const std::string wide(80, 'x');
  const std::string narrower(79, 'y');
  struct Case {
    const char* what;
    std::function<void(LineRun&, int)> fill;
  };
  const Case cases[] = {
      {"fixed and joined lines",
       [&](LineRun& run, int round) {
         run.Add(head);
         run.Line(FixedText("  <name>"), std::to_string(round), FixedText("</name>"));
         run.Add(head);
         run.Line(KnownText{"known", true}, std::string_view());
       }},
      {"lines as wide as the screen and one narrower",
       [&](LineRun& run, int) {
         run.Line(std::string_view(narrower));
         run.Line(std::string_view(wide));
         run.Add(head);
       }},
      {"control bytes in a block and in a joined part",
       [&](LineRun& run, int round) {
         run.Add(odd);
         run.Line(FixedText("tab\tstays "), std::string(round % 3 == 0 ? "new\nline" : "plain"));
       }},
      {"more lines than the screen has rows",
       [&](LineRun& run, int round) {
         for (int i = 0; i < 12; ++i) {
           run.Add(head);
           run.Line(std::to_string(round * 100 + i));
         }
       }},
  };
  for (const Case& test : cases) {
    for (const int start_row : {0, 12, 24, 40}) {
      SCOPED_TRACE(std::string(test.what) + ", from row " + std::to_string(start_row));
      MemoryBackend run_device{25, 80};
      MemoryBackend line_device{25, 80};
      Console by_run{run_device, PosixFiles()};
      Console by_line{line_device, PosixFiles()};
      by_run.AttachFaults(faults.faults);
      by_line.AttachFaults(faults.faults);
      by_run.SetAlternateFile("run.txt");
      by_line.SetAlternateFile("line.txt");
      for (Console* console : {&by_run, &by_line}) {
        console->SetAlternate("on");
        console->SetPos(start_row, 3);
      }
      LineRun run;
      for (int round = 0; round < 40; ++round) {
        run.Clear();
        test.fill(run, round);
        ASSERT_EQ(by_run.QOutLines(run), run.Count());
        for (std::size_t i = 0; i < run.Count(); ++i) by_line.QOut(run.Text(i));
        if (round % 7 == 3) {
          by_run.Flush();
          by_line.Flush();
          for (int row = 0; row < 25; ++row) {
            ASSERT_EQ(run_device.Shown().RowText(row), line_device.Shown().RowText(row)) << round << " " << row;
          }
        }
      }
      for (int row = 0; row < 25; ++row) {
        ASSERT_EQ(by_run.GetScreen().RowText(row), by_line.GetScreen().RowText(row)) << row;
        for (int column = 0; column < 80; ++column) {
          ASSERT_EQ(by_run.GetScreen().At(row, column), by_line.GetScreen().At(row, column));
        }
      }
      EXPECT_EQ(by_run.Row(), by_line.Row());
      EXPECT_EQ(by_run.Col(), by_line.Col());
      by_run.SetAlternateFile("");
      by_line.SetAlternateFile("");
      EXPECT_EQ(ReadFile("run.txt"), ReadFile("line.txt"));
    }
  }
  EXPECT_EQ(faults.errors, "");
}

// While a block takes no write, its output writes nothing; once it would, its lines one by one do write.
TEST_F(ConsoleTest, ABlockIsTakenWholeOnlyWhenNoLineOfItWouldWrite) {
  const LineBlock block{std::string(300, 'a'), std::string(500, 'b')};
  EXPECT_TRUE(console.TakesWithoutWrite(block));  // no alternate file: nothing is buffered
  console.SetAlternateFile("temp.txt");
  EXPECT_TRUE(console.TakesWithoutWrite(block));  // open, but off
  console.SetAlternate("on");
  int blocks = 0;
  while (console.TakesWithoutWrite(block)) {
    console.QOut(block);
    ++blocks;
    ASSERT_EQ(std::filesystem::file_size("temp.txt"), 0u) << blocks;
  }
  EXPECT_GT(blocks, 60);
  for (const LineBlock::Line& line : block.Lines()) console.QOut(line.text);
  EXPECT_GT(std::filesystem::file_size("temp.txt"), 0u);
  console.SetAlternateFile("");
  EXPECT_EQ(ReadFile("temp.txt").size(), (blocks + 1) * block.Joined().size() + 1);
  EXPECT_EQ(faults.errors, "");
}

TEST_F(ConsoleTest, TextWriterBringsTheCursorOntoTheScreenAndBacksUpOverRows) {
  console.SetPos(40, 200);  // nothing clipped when set
  EXPECT_EQ(console.Row(), 40);
  EXPECT_EQ(console.Col(), 200);
  console.WriteText("A");  // drawn in the last column of the bottom row, then wraps and scrolls
  EXPECT_EQ(console.GetScreen().At(23, 79).byte, 'A');
  EXPECT_EQ(console.Row(), 24);
  EXPECT_EQ(console.Col(), 0);

  console.SetPos(1, 0);
  console.GetScreen().Put(0, 79, 'q', kStandardColour);
  console.WriteText("\b");  // from column 0 back to the right edge of the row above, blanking it
  EXPECT_EQ(console.Row(), 0);
  EXPECT_EQ(console.Col(), 79);
  EXPECT_EQ(console.GetScreen().At(0, 79).byte, ' ');
  console.SetPos(0, 0);
  console.WriteText("\b\b");  // at the top-left corner nothing happens
  EXPECT_EQ(console.Row(), 0);
  EXPECT_EQ(console.Col(), 0);
}

TEST_F(ConsoleTest, TextWriterFindsAControlByteAtAnyOffsetOfARun) {
  // A carriage return after k ordinary bytes: the byte after it overwrites column 0 and nothing else. The
  // lengths pass every offset inside and across the runs of sixteen and eight bytes looked at together, and
  // line output must find the byte as surely as the text writer.
  for (std::size_t k = 1; k <= 40; ++k) {
    SCOPED_TRACE(k);
    console.ClearScreen();
    console.WriteText(std::string(k, 'x') + "\rZ");
    EXPECT_EQ(Row(0), "Z" + std::string(k - 1, 'x'));
    EXPECT_EQ(console.Col(), 1);
    console.ClearScreen();
    console.QOut(std::string(k, 'y') + "\rZ");
    EXPECT_EQ(Row(1), "Z" + std::string(k - 1, 'y'));
    EXPECT_EQ(console.Col(), 1);
  }
  // Other bytes below 14, NUL and bytes above 127 are drawn as they are, also within a long run.
  console.ClearScreen();
  const std::string drawn("ab\x01\x0c\t\0\x80\xff" "cdefghij", 16);
  console.WriteText(drawn + "\nk");
  for (std::size_t column = 0; column < drawn.size(); ++column) {
    EXPECT_EQ(console.GetScreen().At(0, static_cast<int>(column)).byte, static_cast<unsigned char>(drawn[column]));
  }
  EXPECT_EQ(Row(1), "k");
}

TEST_F(ConsoleTest, PositionedOutputIsCutAtTheRightEdge) {
  console.DevPos(16, 1);
  const std::string prompt(61, 'p');
  console.DevOut(prompt);
  EXPECT_EQ(console.Row(), 16);
  EXPECT_EQ(console.Col(), 62);
  console.DevPos(3, 75);
  console.DevOut("abcdefghij");
  EXPECT_EQ(Row(3), std::string(75, ' ') + "abcde");
  EXPECT_EQ(console.Col(), 85);
  console.DevOut("more");  // beyond the edge: nothing drawn, the column still grows
  EXPECT_EQ(console.Col(), 89);
  console.DevPos(30, 0);
  console.DevOut("below");
  EXPECT_EQ(console.Row(), 30);
  console.DevPos(5, 0);
  console.DevOut("a\r\nb");  // control bytes are drawn as characters
  EXPECT_EQ(Row(5), "a\r\nb");
}

TEST_F(ConsoleTest, ClearScreenBlanksEveryCellAndKeepsTheShape) {
  console.QOut("text");
  console.GetScreen().Put(24, 79, 'x', 0x4F);
  console.GetScreen().SetShape(CursorShape::kHidden);
  console.ClearScreen();
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      ASSERT_EQ(console.GetScreen().At(row, column), (Cell{' ', kStandardColour}));
    }
  }
  EXPECT_EQ(console.Row(), 0);
  EXPECT_EQ(console.Col(), 0);
  EXPECT_EQ(console.GetScreen().Shape(), CursorShape::kHidden);
}

// At the key wait the user sees the screen as it is and the alternate file holds every line so far.
TEST_F(ConsoleTest, KeyWaitBringsScreenAndFileUpToDate) {
  console.SetAlternateFile("temp.txt");
  console.SetAlternate("on");
  for (int i = 0; i < 40; ++i) console.QOut("line");
  console.DevPos(3, 3);
  console.DevOut("prompt");
  std::string file_at_wait;
  bool screen_matches = false;
  backend.Action([&] {
    file_at_wait = ReadFile("temp.txt");
    screen_matches = true;
    for (int row = 0; row < 25; ++row) {
      screen_matches = screen_matches && backend.Shown().RowText(row) == console.GetScreen().RowText(row);
    }
    screen_matches = screen_matches && backend.Shown().CursorColumn() == 9;
  });
  backend.Text("k");
  EXPECT_EQ(console.Wait().code, 'k');
  EXPECT_TRUE(screen_matches);
  std::string expected;
  for (int i = 0; i < 40; ++i) expected += "\r\nline";
  EXPECT_EQ(file_at_wait, expected);
}

TEST_F(ConsoleTest, KeyWaitDecodesKeysAndSkipsWhatMeansNothing) {
  backend.Key(kKeyUp).Key(kKeyFunction).Text("\x82").Key(kKeyEscape).Text("x").Bytes("\x1b[1;5C\x7f\x1b\r");
  backend.Key(kKeyCtrlBackspace);
  EXPECT_EQ(console.Wait().code, kKeyUp);
  EXPECT_EQ(console.Wait().code, 0x82);  // typed as UTF-8, returned as its code page byte
  EXPECT_EQ(console.Wait().code, kKeyEscape);
  EXPECT_EQ(console.Wait().code, 'x');
  EXPECT_EQ(console.Wait().code, kKeyCtrlRight);
  EXPECT_EQ(console.Wait().code, kKeyBackspace);  // and Alt+Enter after it means nothing
  EXPECT_EQ(console.Wait().code, kKeyCtrlBackspace);
  EXPECT_EQ(console.Wait().code, kKeyEndOfInput);
  EXPECT_EQ(console.Wait().code, kKeyEndOfInput);
}

TEST(ConsoleScripted, LinefeedOrCarriageReturnLinefeedIsOneEnter) {
  MemoryBackend backend(25, 80, InputKind::kScripted);
  Console console(backend, PosixFiles());
  backend.Bytes("ab\r\ncd\ne\r");
  std::string keys;
  for (KeyEvent key = console.Wait(); key.code != kKeyEndOfInput; key = console.Wait()) {
    keys += key.code == kKeyEnter ? '|' : static_cast<char>(key.code);
  }
  EXPECT_EQ(keys, "ab|cd|e|");
}

// Every way a key wait ends the program, with the report on standard error and the exit status.
TEST(ConsoleEnd, CancelAbandonAndTermination) {
  struct EndCase {
    const char* what;
    std::function<void(MemoryBackend&)> script;
    bool abandon;
    int status;
    std::string backend_errors;
    std::string faults_errors;
  };
  const std::string report = "\r\nCancelled at: READMODAL (0)\r\nTAMBRIX (51)\r\n";
  const EndCase cases[] = {
      {"Alt+c", [](MemoryBackend& b) { b.Text("a").Key(kKeyAltC); }, false, 0, report, ""},
      {"Alt+C", [](MemoryBackend& b) { b.Text("a").Bytes("\x1b" "C"); }, false, 0, report, ""},
      {"cancel request while waiting", [](MemoryBackend& b) { b.Text("a").Action([] { RequestCancel(); }); }, false, 0,
       report, ""},
      {"SIGTERM while waiting", [](MemoryBackend& b) { b.Text("a").Action([] { RequestTermination(15); }); }, false,
       143, "", "\r\nTerminated by signal 15"},
      {"SIGHUP while waiting", [](MemoryBackend& b) { b.Text("a").Action([] { RequestTermination(1); }); }, false, 129,
       "", "\r\nTerminated by signal 1"},
      {"scripted input ended", [](MemoryBackend& b) { b.Text("a"); }, true, 1, report, ""},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.what);
    TestFaults faults;
    MemoryBackend backend(25, 80);
    Console console(backend, PosixFiles());
    console.AttachFaults(faults.faults);
    CallGuard main_level(faults.faults.Calls(), "TAMBRIX", 51);
    CallGuard entry_level(faults.faults.Calls(), "READMODAL");
    c.script(backend);
    int status = -1;
    try {
      EXPECT_EQ(console.Wait().code, 'a');
      const KeyEvent key = console.Wait();
      if (c.abandon && key.code == kKeyEndOfInput) console.Abandon();
      ADD_FAILURE() << "the wait returned " << key.code;
    } catch (const ProgramEnd& end) {
      status = end.status;
    }
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(backend.Errors(), c.backend_errors);
    EXPECT_EQ(faults.errors, c.faults_errors);
  }
}

TEST(ConsoleEnd, CancelRequestBeforeTheWaitIsRememberedUntilIt) {
  TestFaults faults;
  MemoryBackend backend(25, 80);
  Console console(backend, PosixFiles());
  console.AttachFaults(faults.faults);
  CallGuard main_level(faults.faults.Calls(), "TAMBRIX", 51);
  RequestCancel();  // during the introduction
  console.QOut("introduction");
  backend.Text("x");
  EXPECT_THROW(console.Wait(), ProgramEnd);
  EXPECT_EQ(backend.Errors(), "\r\nCancelled at: TAMBRIX (51)\r\n");
  EXPECT_EQ(backend.RemainingInput(), 1u);  // the key typed was never taken
}

// A run of lines with the flag up outputs none of them and leaves the raise to its caller, at its first line.
TEST(ConsoleEnd, ARunOfLinesStopsBeforeALineWhileTheFlagIsUp) {
  ScratchDir scratch;
  TestFaults faults;
  MemoryBackend backend(25, 80);
  Console console(backend, PosixFiles());
  console.AttachFaults(faults.faults);
  console.SetAlternateFile("temp.txt");
  console.SetAlternate("on");
  LineRun run;
  run.Line(FixedText("before"));
  EXPECT_EQ(console.QOutLines(run), 1u);
  RequestTermination(15);
  run.Clear();
  run.Line(FixedText("after"));
  run.Line(FixedText("later"));
  EXPECT_EQ(console.QOutLines(run), 0u);
  RequestTermination(0);
  EXPECT_EQ(faults.errors, "");
  console.SetAlternateFile("");
  EXPECT_EQ(ReadFile("temp.txt"), "\r\nbefore\x1a");
  EXPECT_EQ(std::string(console.GetScreen().RowText(1)).substr(0, 6), "before");
  EXPECT_EQ(std::string(console.GetScreen().RowText(2)).find("after"), std::string::npos);
}

TEST(ConsoleEnd, LineOutputLooksAtTheTerminationFlag) {
  TestFaults faults;
  MemoryBackend backend(25, 80);
  Console console(backend, PosixFiles());
  console.AttachFaults(faults.faults);
  console.QOut("before");
  RequestTermination(15);
  try {
    console.QOut("after");
    FAIL() << "termination must end the program";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 143);
  }
  EXPECT_EQ(faults.errors, "\r\nTerminated by signal 15");
  EXPECT_EQ(std::string(console.GetScreen().RowText(2)).find("after"), std::string::npos);
  console.Restore();
  console.Restore();
  EXPECT_EQ(backend.Restores(), 1);
  EXPECT_EQ(backend.Shown().RowText(1).substr(0, 6), "before");
}

// However the program ends, the shell goes on at column 0 of the row below everything on the screen, and
// a report on standard error that shares the screen's terminal is part of the screen, so nothing covers it.
TEST(ConsoleEnd, RestoreLeavesTheCursorBelowEverythingShown) {
  struct LeaveCase {
    const char* what;
    bool shares;
    std::function<void(Console&)> act;
    std::vector<std::string> rows;  // every row of the 6 x 20 screen as shown at the end, trailing spaces cut
    int cursor_row;
    std::string errors;  // what standard error received past the screen
  };
  const std::string quit = "\r\nErr X\r\nCalled from T(6)  ";
  const auto lines = [](Console& console, std::string_view letters) {
    for (const char letter : letters) console.QOut(std::string(1, letter));
  };
  const LeaveCase cases[] = {
      {"Quit report mid-screen", true, [&](Console& c) {
         lines(c, "ab");
         c.WriteStandardError(quit);
       },
       {"", "a", "b", "Err X", "Called from T(6)", ""}, 5, ""},
      {"Quit report reaching the bottom row: one more row scrolls in", true,
       [&](Console& c) {
         lines(c, "abcd");
         c.WriteStandardError(quit);
       },
       {"b", "c", "d", "Err X", "Called from T(6)", ""}, 5, ""},
      {"cancel report ending its line: no blank row after it", true,
       [&](Console& c) {
         lines(c, "a");
         c.WriteStandardError("\r\nCancelled: T (51)\r\n");
       },
       {"", "a", "Cancelled: T (51)", "", "", ""}, 3, ""},
      {"report in code page 437 drawn as it is", true, [&](Console& c) { c.WriteStandardError("\r\ng\x89o"); },
       {"", "g\x89o", "", "", "", ""}, 2, ""},
      {"complete run, its last line empty at the bottom", true, [&](Console& c) {
         lines(c, "abcde");
         c.QOut();
       },
       {"a", "b", "c", "d", "e", ""}, 5, ""},
      {"report past the screen, the prompt's cursor past its text", false,
       [&](Console& c) {
         c.DevPos(2, 1);
         c.DevOut("Name:");
         c.WriteStandardError("\r\nTerminated by signal 15");
       },
       {"", "", " Name:", "", "", ""}, 3, "\r\nTerminated by signal 15"},
      {"text below the cursor", false,
       [&](Console& c) {
         c.DevPos(3, 0);
         c.DevOut("x");
         c.SetPos(1, 4);
       },
       {"", "", "", "x", "", ""}, 4, ""},
      {"an empty field in the enhanced colour shows", false,
       [&](Console& c) { c.GetScreen().Fill(2, 1, 2, 12, ' ', kEnhancedColour); }, {"", "", "", "", "", ""}, 3, ""},
      {"the cursor past the right edge of an empty row", false, [&](Console& c) { c.SetPos(1, 40); },
       {"", "", "", "", "", ""}, 2, ""},
      {"nothing written", false, [](Console&) {}, {"", "", "", "", "", ""}, 0, ""},
  };
  for (const LeaveCase& c : cases) {
    SCOPED_TRACE(c.what);
    TestFaults faults;
    MemoryBackend backend(6, 20);
    if (c.shares) backend.ShareErrorWithScreen();
    Console console(backend, PosixFiles());
    console.AttachFaults(faults.faults);
    c.act(console);
    console.GetScreen().SetShape(CursorShape::kHidden);
    console.Restore();
    std::vector<std::string> rows;
    for (int row = 0; row < 6; ++row) {
      std::string text(backend.Shown().RowText(row));
      rows.push_back(text.erase(text.find_last_not_of(' ') + 1));
    }
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(backend.Shown().CursorRow(), c.cursor_row);
    EXPECT_EQ(backend.Shown().CursorColumn(), 0);
    EXPECT_EQ(backend.Shown().Shape(), CursorShape::kNormal);
    EXPECT_EQ(backend.Errors(), c.errors);
    EXPECT_EQ(backend.Restores(), 1);
  }
}

}  // namespace
}  // namespace tambrix::console
