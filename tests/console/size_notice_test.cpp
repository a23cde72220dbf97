// A terminal too small for the program's screen: the in-memory device resized while the prompt's entry
// field or an alert box waits for keys. What it shows is checked against the console's own model, which goes
// on changing while hidden.

#include "console/size_notice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/alert_box.h"
#include "console/console.h"
#include "console/entry_field.h"
#include "console/memory_backend.h"
#include "support/scripted_alert.h"

namespace tambrix::console {

using namespace tambrix::value;

namespace {

using testing::TestFaults;

// What the program's screen needs: the prompt on row 16, its field ending at column 74.
constexpr ScreenSize kNeeded{17, 75};
constexpr int kPromptRow = 16;
constexpr int kFieldColumn = 63;

std::string Trimmed(std::string_view text) {
  std::string trimmed(text);
  return trimmed.erase(trimmed.find_last_not_of(' ') + 1);
}

// The device shows the model: every cell the device has room for as the model holds it, blank beyond the
// model, and the cursor where the model has it.
::testing::AssertionResult ShowsTheModel(Screen& shown, Screen& model) {
  for (int row = 0; row < shown.Rows(); ++row) {
    for (int column = 0; column < shown.Columns(); ++column) {
      const bool inside = row < model.Rows() && column < model.Columns();
      const Cell expected = inside ? model.At(row, column) : Cell{};
      if (!(shown.At(row, column) == expected)) {
        return ::testing::AssertionFailure() << "cell " << row << "," << column << ": shown '"
                                             << shown.At(row, column).byte << "', model '" << expected.byte
                                             << "'; row " << row << " shown: " << Trimmed(shown.RowText(row));
      }
    }
  }
  if (shown.CursorRow() != model.CursorRow() || shown.CursorColumn() != model.CursorColumn() ||
      shown.Shape() != model.Shape()) {
    return ::testing::AssertionFailure() << "cursor shown at " << shown.CursorRow() << "," << shown.CursorColumn()
                                         << ", model at " << model.CursorRow() << "," << model.CursorColumn();
  }
  return ::testing::AssertionSuccess();
}

// The device shows the notice alone: on row 0, every other cell blank, the cursor hidden.
::testing::AssertionResult ShowsOnly(Screen& shown, const std::string& notice) {
  if (Trimmed(shown.RowText(0)) != notice) {
    return ::testing::AssertionFailure() << "row 0: " << Trimmed(shown.RowText(0));
  }
  for (int row = 1; row < shown.Rows(); ++row) {
    if (!Trimmed(shown.RowText(row)).empty()) {
      return ::testing::AssertionFailure() << "row " << row << ": " << Trimmed(shown.RowText(row));
    }
  }
  if (shown.Shape() != CursorShape::kHidden) return ::testing::AssertionFailure() << "the cursor shows";
  return ::testing::AssertionSuccess();
}

// The prompt as the run draws it, read through the console's key wait on a device that can be resized.
struct PromptScreen {
  TestFaults faults;
  MemoryBackend backend;
  Console console{backend, PosixFiles()};
  Value name{std::string(12, ' ')};
  GetList fields;
  // Copies of what the device showed and of the model, taken by Snapshot steps of the key script.
  std::vector<Screen> shown;
  std::vector<Screen> model;

  PromptScreen(int rows, int columns) : backend(rows, columns, InputKind::kTerminal, kNeeded) {
    console.AttachFaults(faults.faults);
    console.ClearScreen();
    console.QOut("Introduction");
    console.QOut("a second line");
    console.DevPos(kPromptRow, 1);
    console.DevOut(std::string(kFieldColumn - 2, 'P'));
    console.SetPos(kPromptRow, kFieldColumn);
    fields.push_back(CreateGet(console.GetScreen(), "vname",
                               {[this] { return name; }, [this](const Value& value) { name = value; }}));
    DrawField(fields.back(), console.GetScreen());
  }

  // Script steps, between keys of the backend's script.
  PromptScreen& Snapshot() {
    backend.Action([this] {
      shown.push_back(backend.Shown());
      model.push_back(console.GetScreen());
    });
    return *this;
  }
  PromptScreen& Resize(int rows, int columns) {
    backend.Action([this, rows, columns] { backend.Resize(rows, columns); });
    return *this;
  }
  bool Read() {
    return ReadModal(fields, EntryContext{console.GetScreen(), console, console.InsertMode(), faults.faults.Calls()});
  }
};

TEST(SizeNotice, SaysTheSizeNeededFirstAndIsCutToTheWidth) {
  struct Case {
    ScreenSize size;
    const char* notice;
  };
  const Case cases[] = {
      {{12, 60}, "tambrix needs 75 x 17, terminal is 60 x 12"},
      {{16, 80}, "tambrix needs 75 x 17, terminal is 80 x 16"},
      {{17, 74}, "tambrix needs 75 x 17, terminal is 74 x 17"},
      {{3, 42}, "tambrix needs 75 x 17, terminal is 42 x 3"},
      {{3, 40}, "tambrix needs 75 x 17, terminal is 40 x "},
      {{24, 20}, "tambrix needs 75 x 1"},
      {{1, 1}, "t"},
  };
  for (const Case& c : cases) EXPECT_EQ(SizeNotice(kNeeded, c.size), c.notice) << c.size.columns;
}

TEST(SizeNotice, TheModelIsRaisedToTheSizeNeededWhereTheDeviceFallsShort) {
  struct Case {
    ScreenSize start;
    ScreenSize model;
  };
  const Case cases[] = {
      {{12, 60}, {17, 75}},
      {{25, 80}, {25, 80}},
      {{12, 200}, {17, 200}},
      {{40, 74}, {40, 75}},
      {{17, 75}, {17, 75}},
  };
  for (const Case& c : cases) {
    const MemoryBackend device(c.start.rows, c.start.columns, InputKind::kTerminal, kNeeded);
    EXPECT_EQ((ScreenSize{device.Rows(), device.Columns()}), c.model) << c.start.columns << " x " << c.start.rows;
  }
}

// The terminal shrinks while the prompt waits, the user types, and it grows back: meanwhile the notice alone
// (or, at a size that still holds the screen, the screen cut to it), and then the whole screen with what was
// typed, as though nothing had happened.
TEST(SizeNotice, KeysTypedWhileTooSmallShowOnceTheTerminalGrows) {
  struct Case {
    ScreenSize small;
    std::optional<std::string> notice;  // none: the screen shows, cut to the size
    ScreenSize grown;
  };
  const Case cases[] = {
      {{12, 60}, "tambrix needs 75 x 17, terminal is 60 x 12", {25, 80}},
      {{16, 80}, "tambrix needs 75 x 17, terminal is 80 x 16", {25, 80}},
      {{25, 74}, "tambrix needs 75 x 17, terminal is 74 x 25", {25, 80}},
      {{1, 1}, "t", {25, 80}},
      {{17, 75}, std::nullopt, {25, 80}},
      {{12, 60}, "tambrix needs 75 x 17, terminal is 60 x 12", {40, 120}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.small.columns) + " x " + std::to_string(c.small.rows));
    PromptScreen prompt(25, 80);
    prompt.Resize(c.small.rows, c.small.columns).backend.Text("geo");
    prompt.Snapshot();
    prompt.Resize(c.grown.rows, c.grown.columns);
    prompt.Snapshot().backend.Text(".txt").Key(kKeyEnter);
    EXPECT_TRUE(prompt.Read());
    EXPECT_EQ(prompt.name.Str(), "geo.txt     ");
    ASSERT_EQ(prompt.shown.size(), 2u);

    Screen& small = prompt.shown[0];
    EXPECT_EQ((ScreenSize{small.Rows(), small.Columns()}), c.small);
    EXPECT_EQ(prompt.model[0].RowText(kPromptRow).substr(kFieldColumn, 12), "geo         ");
    if (c.notice) {
      EXPECT_TRUE(ShowsOnly(small, *c.notice));
    } else {
      EXPECT_TRUE(ShowsTheModel(small, prompt.model[0]));
    }
    // Grown back: the screen as the model has it by then, typing included, and the cursor after "geo".
    EXPECT_TRUE(ShowsTheModel(prompt.shown[1], prompt.model[1]));
    EXPECT_EQ(Trimmed(prompt.shown[1].RowText(1)), "Introduction");
    EXPECT_EQ(prompt.shown[1].RowText(kPromptRow).substr(kFieldColumn, 12), "geo         ");
    EXPECT_EQ(prompt.shown[1].CursorColumn(), kFieldColumn + 3);
    // And the screen goes on being drawn as it changes.
    prompt.console.Flush();
    EXPECT_TRUE(ShowsTheModel(prompt.backend.Shown(), prompt.console.GetScreen()));
  }
}

// A terminal too small from the start: the model takes the size the screen needs, so the prompt exists and
// takes keys while hidden, and shows once the terminal is large enough.
TEST(SizeNotice, ATerminalTooSmallAtStartShowsThePromptOnceItGrows) {
  PromptScreen prompt(12, 60);
  EXPECT_EQ(prompt.console.GetScreen().Rows(), 17);
  EXPECT_EQ(prompt.console.GetScreen().Columns(), 75);
  prompt.Snapshot().backend.Text("geo");
  prompt.Resize(20, 70).Snapshot();  // larger, still too narrow: the notice says the new size
  prompt.Resize(25, 80).Snapshot().backend.Key(kKeyEnter);
  EXPECT_TRUE(prompt.Read());
  EXPECT_EQ(prompt.name.Str(), "geo         ");
  ASSERT_EQ(prompt.shown.size(), 3u);
  EXPECT_TRUE(ShowsOnly(prompt.shown[0], "tambrix needs 75 x 17, terminal is 60 x 12"));
  EXPECT_TRUE(ShowsOnly(prompt.shown[1], "tambrix needs 75 x 17, terminal is 70 x 20"));
  EXPECT_TRUE(ShowsTheModel(prompt.shown[2], prompt.model[2]));
  EXPECT_EQ(prompt.shown[2].RowText(kPromptRow).substr(kFieldColumn, 3), "geo");
  EXPECT_EQ(prompt.shown[2].CursorRow(), kPromptRow);
}

// The same with the alert box up: it takes keys while hidden, shows with the button chosen meanwhile once
// the terminal grows, and when answered leaves the screen as it was.
TEST(SizeNotice, AnAlertBoxUpWhileTooSmallShowsAgainAndIsAnsweredAsUsual) {
  PromptScreen prompt(25, 80);
  AlertBox box(prompt.console.GetScreen(), prompt.console, [&prompt] { prompt.console.Flush(); },
               [&prompt](std::string_view text) { prompt.console.WriteText(text); });
  const Screen before = prompt.console.GetScreen();
  prompt.Resize(12, 60).backend.Key(kKeyRight);
  prompt.Snapshot();
  prompt.Resize(25, 80).Snapshot().backend.Key(kKeyEnter);
  EXPECT_EQ(box.Show("Error DBFNTX/1001  Open error: coocc.dbf;(DOS Error 2)", {"Quit", "Retry", "Default"}), 2);
  ASSERT_EQ(prompt.shown.size(), 2u);
  EXPECT_TRUE(ShowsOnly(prompt.shown[0], "tambrix needs 75 x 17, terminal is 60 x 12"));

  Screen& grown = prompt.shown[1];
  EXPECT_TRUE(ShowsTheModel(grown, prompt.model[1]));
  EXPECT_EQ(grown.RowText(10).substr(20, 40), "Error DBFNTX/1001  Open error: coocc.dbf");
  EXPECT_EQ(grown.RowText(13).substr(36, 5), "Retry");
  EXPECT_EQ(grown.At(13, 36).attribute, kAlertSelectedColour);  // Right was pressed while hidden
  EXPECT_EQ(grown.At(13, 28).attribute, kAlertColour);
  EXPECT_EQ(Trimmed(grown.RowText(1)), "Introduction");  // what lies outside the box shows too

  // Answered: the box is gone from the model and from the terminal.
  prompt.console.Flush();
  Screen after = prompt.console.GetScreen();
  Screen expected = before;
  EXPECT_TRUE(ShowsTheModel(after, expected));
  EXPECT_TRUE(ShowsTheModel(prompt.backend.Shown(), after));
}

// A box put up while the terminal is too small is drawn on the model all the same.
TEST(SizeNotice, AnAlertBoxPutUpWhileTooSmallShowsOnceTheTerminalGrows) {
  PromptScreen prompt(25, 80);
  AlertBox box(prompt.console.GetScreen(), prompt.console, [&prompt] { prompt.console.Flush(); },
               [&prompt](std::string_view text) { prompt.console.WriteText(text); });
  prompt.backend.Resize(12, 60);
  prompt.console.Flush();
  EXPECT_TRUE(ShowsOnly(prompt.backend.Shown(), "tambrix needs 75 x 17, terminal is 60 x 12"));
  prompt.Snapshot();
  prompt.Resize(25, 80).Snapshot().backend.Text("d");
  EXPECT_EQ(box.Show("Error DBFNTX/1001  Open error: coocc.dbf;(DOS Error 2)", {"Quit", "Retry", "Default"}), 3);
  ASSERT_EQ(prompt.shown.size(), 2u);
  EXPECT_TRUE(ShowsOnly(prompt.shown[0], "tambrix needs 75 x 17, terminal is 60 x 12"));
  EXPECT_EQ(prompt.model[0].RowText(10).substr(20, 40), "Error DBFNTX/1001  Open error: coocc.dbf");
  EXPECT_TRUE(ShowsTheModel(prompt.shown[1], prompt.model[1]));
  EXPECT_EQ(prompt.shown[1].RowText(10).substr(20, 40), "Error DBFNTX/1001  Open error: coocc.dbf");
}

// A report on standard error, which shares the terminal, is drawn through the screen while the screen shows;
// while the notice stands in for it, the report goes to the terminal past the screen, below the notice, so
// that it is read after the program ends.
TEST(SizeNotice, AReportWhileTooSmallGoesBelowTheNotice) {
  struct Case {
    ScreenSize size;
    std::string errors;       // what the device received past the screen
    std::string bottom_row;   // the model's bottom row afterwards
  };
  const std::string report = "\r\nTerminated by signal 15";
  const Case cases[] = {
      {{12, 60}, report, ""},
      {{25, 80}, "", "Terminated by signal 15"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size.columns);
    PromptScreen prompt(25, 80);
    prompt.backend.ShareErrorWithScreen();
    prompt.console.SetPos(24, 0);
    prompt.backend.Resize(c.size.rows, c.size.columns);
    prompt.console.WriteStandardError(report);
    EXPECT_EQ(prompt.backend.Errors(), c.errors);
    EXPECT_EQ(Trimmed(prompt.console.GetScreen().RowText(24)), c.bottom_row);
    if (c.errors.empty()) {
      EXPECT_TRUE(ShowsTheModel(prompt.backend.Shown(), prompt.console.GetScreen()));
    } else {
      EXPECT_TRUE(ShowsOnly(prompt.backend.Shown(), "tambrix needs 75 x 17, terminal is 60 x 12"));
    }
  }
}

}  // namespace
}  // namespace tambrix::console
