/*
 * Checks the alert box from key press to answer, along with its layout, its line breaking and the
 * restoring of the screen. AlertFixture joins a patterned screen, scripted keys and the box; a
 * test queues its keys first, then calls Show, then reads the screens copied at each key wait,
 * because the live screen has been put back by then. Layout, line breaking and the effect of a
 * single key are also tested directly, without drawing.
 */
#include "console/alert_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scripted_keys.h"
#include "value/run_error.h"

namespace tambrix::console {

using namespace tambrix::value;

namespace {

using testing::ScriptedKeys;

// The missing coocc.dbf: a 40-byte message and the DOS note on a line of its own.
const std::string kMissingTable = "Error DBFNTX/1001  Open error: coocc.dbf;(DOS Error 2)";
// A non-numeric co-occurrence column: one line of 34 bytes.
const std::string kNotNumeric = "Error BASE/1075  Argument error: >";
// A button's answer is its place here counted from 1, and the first letters differ, so one letter
// picks one button.
const std::vector<std::string> kAllButtons = {"Quit", "Retry", "Default"};

// A screen with something on every cell, so that a box that leaves a trace shows it.
Screen PatternScreen(int rows, int columns) {
  Screen screen(rows, columns);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      // Neighbouring cells in a row or column hold different letters, so cells put back one place
      // off show as a difference too.
      screen.Put(row, column, static_cast<std::uint8_t>('a' + (row + column) % 26), kStandardColour);
    }
  }
  screen.SetCursor(rows / 2, 3);
  screen.SetShape(CursorShape::kNormal);
  return screen;
}

// Compares cells only; the cursor's place and shape need checks of their own. Sizes come first so
// that At stays within both screens.
bool SameCells(Screen& a, Screen& b) {
  if (a.Rows() != b.Rows() || a.Columns() != b.Columns()) return false;
  for (int row = 0; row < a.Rows(); ++row) {
    for (int column = 0; column < a.Columns(); ++column) {
      if (!(a.At(row, column) == b.At(row, column))) return false;
    }
  }
  return true;
}

// Members are initialised in the order declared, so screen and keys must stand before box, which
// takes them. The callbacks hold this, so a fixture has to stay where it was built: a copy's
// callbacks would still write into the first one.
struct AlertFixture {
  Screen screen;
  ScriptedKeys keys;
  std::string written;  // what the plain form wrote through the console text writer
  int flushes = 0;
  AlertBox box{screen, keys, [this] { ++flushes; }, [this](std::string_view text) { written.append(text); }};
  std::vector<Screen> seen;  // the screen at every key wait

  explicit AlertFixture(int rows = 25, int columns = 80) : screen(PatternScreen(rows, columns)) {
    // Copies the whole screen, since Show has put the old cells back by the time it returns.
    keys.on_wait = [this](int) { seen.push_back(screen); };
  }
};

std::string Cells(Screen& screen, int row, int column, int count) {
  return std::string(screen.RowText(row).substr(static_cast<std::size_t>(column), static_cast<std::size_t>(count)));
}

TEST(AlertBoxTest, MissingTableBoxOnAnEightyByTwentyFiveScreen) {
  AlertFixture alert;
  Screen before = alert.screen;
  alert.keys.Key(kKeyEnter);
  EXPECT_EQ(alert.box.Show(kMissingTable, kAllButtons), 1);
  ASSERT_EQ(alert.seen.size(), 1u);
  Screen& shown = alert.seen[0];

  // Six rows: top edge, two text lines, a blank line, the buttons, bottom edge. The 40-byte line
  // plus 4 gives 44 columns, and centring puts the box at row (25 - 6) / 2 = 9 and column (80 -
  // 44) / 2 = 18.
  for (int row = 9; row <= 14; ++row) {
    for (int column = 18; column <= 61; ++column) {
      const std::uint8_t attribute = shown.At(row, column).attribute;
      EXPECT_TRUE(attribute == kAlertColour || attribute == kAlertSelectedColour) << row << "," << column;
    }
  }
  // Nothing outside the rectangle changes.
  for (const auto& [row, column] : std::vector<std::pair<int, int>>{{8, 18}, {9, 17}, {14, 62}, {15, 61}}) {
    EXPECT_EQ(shown.At(row, column), before.At(row, column)) << row << "," << column;
  }
  EXPECT_EQ(shown.At(9, 18).byte, 0xDA);
  EXPECT_EQ(shown.At(9, 61).byte, 0xBF);
  EXPECT_EQ(shown.At(14, 18).byte, 0xC0);
  EXPECT_EQ(shown.At(14, 61).byte, 0xD9);
  EXPECT_EQ(shown.At(9, 30).byte, 0xC4);
  EXPECT_EQ(shown.At(12, 18).byte, 0xB3);
  EXPECT_EQ(shown.At(12, 61).byte, 0xB3);

  EXPECT_EQ(Cells(shown, 10, 19, 42), " Error DBFNTX/1001  Open error: coocc.dbf ");
  // The 13 bytes start at column 34: of the 42 cells between the edges 29 are spare, 15 on the
  // left and 14 on the right.
  EXPECT_EQ(Cells(shown, 11, 33, 15), " (DOS Error 2) ");
  EXPECT_EQ(Cells(shown, 12, 19, 42), std::string(42, ' '));
  // Each button is its name with a blank on either side, and two cells part it from the next: 6 +
  // 2 + 7 + 2 + 9 = 26, centred from column (80 - 26) / 2 = 27.
  EXPECT_EQ(Cells(shown, 13, 19, 42), std::string(8, ' ') + " Quit    Retry    Default " + std::string(8, ' '));
  for (int column = 27; column <= 32; ++column) EXPECT_EQ(shown.At(13, column).attribute, kAlertSelectedColour);
  EXPECT_EQ(shown.At(13, 26).attribute, kAlertColour);
  EXPECT_EQ(shown.At(13, 33).attribute, kAlertColour);
  for (int column = 35; column <= 52; ++column) EXPECT_EQ(shown.At(13, column).attribute, kAlertColour);
  EXPECT_EQ(shown.At(13, 36).byte, 'R');
  EXPECT_EQ(shown.At(13, 45).byte, 'D');
  EXPECT_EQ(shown.Shape(), CursorShape::kHidden);

  // Afterwards the screen, the cursor and its shape are as before.
  EXPECT_TRUE(SameCells(alert.screen, before));
  EXPECT_EQ(alert.screen.CursorRow(), before.CursorRow());
  EXPECT_EQ(alert.screen.CursorColumn(), before.CursorColumn());
  EXPECT_EQ(alert.screen.Shape(), CursorShape::kNormal);
}

TEST(AlertBoxTest, OneLineMessageGetsFourMoreColumns) {
  AlertFixture alert;
  alert.keys.Key(kKeyEscape);
  // The single line of 34 bytes gets an inner width of 38 and a box of 42 columns, 19 to 60.
  EXPECT_EQ(alert.box.Show(kNotNumeric, {"Quit"}), 0);
  ASSERT_EQ(alert.seen.size(), 1u);
  Screen& shown = alert.seen[0];
  EXPECT_EQ(shown.At(10, 19).byte, 0xDA);
  EXPECT_EQ(shown.At(14, 60).byte, 0xD9);
  // Show has returned, so alert.screen holds the old cells again and serves as the copy from
  // before.
  EXPECT_EQ(shown.At(9, 19), alert.screen.At(9, 19));
  EXPECT_EQ(shown.At(10, 61), alert.screen.At(10, 61));
  EXPECT_EQ(Cells(shown, 11, 20, 40), "   " + kNotNumeric + "   ");
  EXPECT_EQ(Cells(shown, 12, 20, 40), std::string(40, ' '));
  EXPECT_EQ(Cells(shown, 13, 36, 8), "  Quit  ");
  EXPECT_EQ(shown.At(13, 36).attribute, kAlertColour);
  EXPECT_EQ(shown.At(13, 37).attribute, kAlertSelectedColour);
  EXPECT_EQ(shown.At(13, 42).attribute, kAlertSelectedColour);
  EXPECT_EQ(shown.At(13, 43).attribute, kAlertColour);
}

// The keys are played in order against a fresh box; want is what Show returns, a button counted
// from 1 or 0 for Esc.
struct KeyCase {
  const char* name;
  std::vector<KeyEvent> keys;
  int want;
};

// A key from the keyboard has no cell, so row and column are -1.
KeyEvent K(int code) { return {code, -1, -1}; }
KeyEvent Click(int row, int column) { return {kKeyMouseLeft, row, column}; }

TEST(AlertBoxTest, KeysChooseButtons) {
  // The first button is selected at the start, so Shift+Tab twice goes from 1 to 3 to 2. In this
  // layout Retry's letters are columns 36 to 40 of row 13 and Default's 45 to 51; the blanks
  // beside them do not take a press. When the script runs out Quit is chosen, although Right has
  // moved the selection to Retry.
  const std::vector<KeyCase> cases = {
      {"Enter chooses the first", {K(kKeyEnter)}, 1},
      {"Space chooses the first", {K(kKeySpace)}, 1},
      {"q", {K('q')}, 1},
      {"Q", {K('Q')}, 1},
      {"r", {K('r')}, 2},
      {"d", {K('d')}, 3},
      {"Right twice, Enter", {K(kKeyRight), K(kKeyRight), K(kKeyEnter)}, 3},
      {"Right wraps from the last", {K(kKeyRight), K(kKeyRight), K(kKeyRight), K(kKeyEnter)}, 1},
      {"Left from the first wraps to the last", {K(kKeyLeft), K(kKeyEnter)}, 3},
      {"Tab", {K(kKeyTab), K(kKeySpace)}, 2},
      {"Shift+Tab twice", {K(kKeyShiftTab), K(kKeyShiftTab), K(kKeyEnter)}, 2},
      {"Esc", {K(kKeyEscape)}, 0},
      {"Esc after moving", {K(kKeyRight), K(kKeyEscape)}, 0},
      {"a letter of no button is ignored", {K('x'), K(kKeyFunction), K(kKeyUp), K(kKeyEnter)}, 1},
      {"mouse on the text of Retry", {Click(13, 36)}, 2},
      {"mouse on the last letter of Default", {Click(13, 51)}, 3},
      {"mouse on the space before Retry is ignored", {Click(13, 35), K(kKeyEnter)}, 1},
      {"mouse on the space after Default is ignored", {Click(13, 52), K(kKeyEnter)}, 1},
      {"mouse on another row is ignored", {Click(12, 36), K(kKeyEnter)}, 1},
      {"end of scripted input chooses Quit", {K(kKeyRight)}, 1},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    AlertFixture alert;
    for (const KeyEvent& key : c.keys) {
      if (key.code == kKeyMouseLeft) {
        alert.keys.Click(key.row, key.column);
      } else {
        alert.keys.Key(key.code);
      }
    }
    EXPECT_EQ(alert.box.Show(kMissingTable, kAllButtons), c.want);
  }
}

// Deciding without a screen: only a key that moves the selection asks for the buttons to be drawn again,
// and a key that answers leaves the selection where it was.
TEST(AlertBoxTest, AKeyIsDecidedApartFromDrawing) {
  const AlertLayout layout = LayOutAlert(kMissingTable, kAllButtons, 25, 80);
  struct Row {
    const char* name;
    KeyEvent key;
    bool redraw;
    // In these pairs current counts buttons from 0 and answer from 1, with -1 for no answer yet,
    // so Enter on current 1 gives answer 2.
    AlertChoice after;
  };
  const std::vector<Row> rows = {
      {"Right moves", K(kKeyRight), true, {2, -1}},
      {"Shift+Tab moves", K(kKeyShiftTab), true, {0, -1}},
      {"Enter answers", K(kKeyEnter), false, {1, 2}},
      {"a letter answers", K('q'), false, {1, 1}},
      {"a press on Default answers", Click(13, 51), false, {1, 3}},
      {"Esc answers 0", K(kKeyEscape), false, {1, 0}},
      {"an unknown key does nothing", K(kKeyUp), false, {1, -1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Starting on the middle button lets Right and Shift+Tab each move without wrapping.
    AlertChoice choice{1, -1};
    EXPECT_EQ(ChooseByKey(choice, row.key, layout, kAllButtons), row.redraw);
    EXPECT_EQ(choice.current, row.after.current);
    EXPECT_EQ(choice.answer, row.after.answer);
  }
}

TEST(AlertBoxTest, MovingTheSelectionRedrawsTheButtons) {
  AlertFixture alert;
  alert.keys.Key(kKeyLeft).Key(kKeyEnter);
  EXPECT_EQ(alert.box.Show(kMissingTable, kAllButtons), 3);
  ASSERT_EQ(alert.seen.size(), 2u);
  Screen& after_left = alert.seen[1];
  EXPECT_EQ(after_left.At(13, 28).attribute, kAlertColour);          // Quit
  EXPECT_EQ(after_left.At(13, 36).attribute, kAlertColour);          // Retry
  for (int column = 44; column <= 52; ++column) EXPECT_EQ(after_left.At(13, column).attribute, kAlertSelectedColour);
}

TEST(AlertBoxTest, HandlerShowsTheBoxAgainAfterEsc) {
  AlertFixture alert;
  Screen before = alert.screen;
  std::string errors;
  Faults faults(alert.box, [&](std::string_view text) { errors.append(text); });
  RunError error = MakeError("DBFNTX", kGenOpen, 1001);
  error.filename = "coocc.dbf";
  error.oscode = 2;
  error.can_retry = error.can_default = true;

  // Esc does not settle the fault, so the handler asks again, and 'd' answers the second box.
  alert.keys.Key(kKeyEscape).Key('d');
  EXPECT_EQ(faults.Raise(error).answer, Answer::kDefault);
  ASSERT_EQ(alert.seen.size(), 2u);
  for (Screen& shown : alert.seen) {
    EXPECT_EQ(Cells(shown, 10, 20, 40), "Error DBFNTX/1001  Open error: coocc.dbf");
    EXPECT_EQ(shown.At(13, 28).attribute, kAlertSelectedColour);  // drawn afresh: Quit is current again
  }
  EXPECT_TRUE(SameCells(alert.screen, before));
  EXPECT_EQ(errors, "");
}

// With C = 80 columns, a line longer than 57 bytes, three quarters of C - 4 = 76, breaks at its
// last space at offset 57 or before. Without one, a space further on but within the 76 is used;
// failing that, the line is cut after 76 bytes. The space at a break is dropped.
TEST(AlertBoxTest, LineBreaking) {
  // These 69 bytes have spaces at offsets 49 and 59, so the break falls at 49.
  const std::string words = "wordword1 wordword2 wordword3 wordword4 wordword5 wordword6 wordword7";
  const struct {
    const char* name;
    std::string text;
    int columns;
    std::vector<std::string> want;
  } cases[] = {
      {"short lines stay whole", "one;two\nthree", 80, {"one", "two", "three"}},
      {"empty text is one empty line", "", 80, {""}},
      {"the last space within three quarters of C - 4", words, 80, {words.substr(0, 49), words.substr(50)}},
      {"a single space before the limit", std::string(50, 'a') + " " + std::string(10, 'b') + " " +
                                              std::string(20, 'c'),
       80, {std::string(50, 'a'), std::string(10, 'b') + " " + std::string(20, 'c')}},
      {"a space exactly at the limit is dropped", std::string(57, 'a') + " b", 80, {std::string(57, 'a'), "b"}},
      {"a space one past the limit waits for C - 4", std::string(58, 'a') + " " + std::string(30, 'b'), 80,
       {std::string(58, 'a'), std::string(30, 'b')}},
      {"no space: hard break after C - 4 bytes", std::string(100, 'x'), 80,
       {std::string(76, 'x'), std::string(24, 'x')}},
      {"a space beyond C - 4 does not help", std::string(80, 'x') + " y", 80, {std::string(76, 'x'), "xxxx y"}},
      {"a wrap at the very end adds no empty line", std::string(57, 'a') + " ", 80, {std::string(57, 'a')}},
      {"each line of a multi-line text breaks on its own", "ab;" + std::string(20, 'z'), 10,
       {"ab", "zzzzzz", "zzzzzz", "zzzzzz", "zz"}},
      {"narrow screen", "abc defgh", 10, {"abc", "defgh"}},
  };
  // With 10 columns the two limits are 4 and 6: "abc defgh" breaks at offset 3, while "defgh", 5
  // bytes without a space, stays whole.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BreakAlertLines(c.text, c.columns), c.want);
  }
}

TEST(AlertBoxTest, Geometry) {
  // In each row right - left + 1 is inner + 4. Three buttons of 26 cells need an inner width of
  // 28, which decides when the text is shorter. Eight lines on 8 rows are cut to R - 4 = 4, so
  // that box fills rows 0 to 7.
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> buttons;
    int rows, columns;
    int top, left, bottom, right, inner, first_button;
  } cases[] = {
      {"missing table", kMissingTable, kAllButtons, 25, 80, 9, 18, 14, 61, 40, 27},
      {"one short line", kNotNumeric, {"Quit"}, 25, 80, 10, 19, 14, 60, 38, 37},
      {"buttons wider than the text", "x", kAllButtons, 25, 80, 10, 24, 14, 55, 28, 27},
      {"smallest program screen", kMissingTable, kAllButtons, 17, 75, 5, 15, 10, 58, 40, 24},
      {"lines capped at R - 4", "1;2;3;4;5;6;7;8", {"Quit"}, 8, 20, 0, 4, 7, 15, 8, 7},
      {"button span capped at C - 4", "x", {"Alpha", "Bravo", "Charlie"}, 10, 12, 2, 0, 6, 11, 8, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const AlertLayout layout = LayOutAlert(c.text, c.buttons, c.rows, c.columns);
    EXPECT_EQ(layout.top, c.top);
    EXPECT_EQ(layout.left, c.left);
    EXPECT_EQ(layout.bottom, c.bottom);
    EXPECT_EQ(layout.right, c.right);
    EXPECT_EQ(layout.inner_width, c.inner);
    EXPECT_EQ(layout.first_button_column, c.first_button);
  }
}

TEST(AlertBoxTest, ScreenIsRestoredOnEverySize) {
  // The 300 letters sent below hold no space, so on 5 columns they are cut into pieces of one
  // byte, far more lines than the screen has.
  for (const auto& [rows, columns] : std::vector<std::pair<int, int>>{{5, 5}, {6, 9}, {25, 80}, {8, 200}}) {
    SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(columns));
    AlertFixture alert(rows, columns);
    Screen before = alert.screen;
    // Right has the buttons drawn a second time before Esc closes the box, so the restoring has to
    // undo both drawings.
    alert.keys.Key(kKeyRight).Key(kKeyEscape);
    EXPECT_EQ(alert.box.Show(kMissingTable + ";" + std::string(300, 'w'), {"Quit", "Retry", "Default", "More"}), 0);
    EXPECT_TRUE(SameCells(alert.screen, before));
    EXPECT_EQ(alert.screen.CursorRow(), before.CursorRow());
    EXPECT_EQ(alert.screen.CursorColumn(), before.CursorColumn());
    EXPECT_EQ(alert.screen.Shape(), before.Shape());
  }
}

TEST(AlertBoxTest, PlainFormOnTinyScreens) {
  // Each case has fewer than five rows or five columns. The text's semicolon becomes a line break,
  // and only the letter that answers is echoed, as typed: 'x' and Enter leave no mark, 'D' stays
  // upper case.
  const struct {
    const char* name;
    int rows, columns;
    std::vector<int> keys;
    int want;
    std::string want_written;
  } cases[] = {
      {"a letter chooses and is echoed", 4, 80, {'x', kKeyEnter, 'r'}, 2,
       "Error DBFNTX/1001  Open error: coocc.dbf\r\n(DOS Error 2) (Quit, Retry, Default) r"},
      {"upper case matches too", 25, 4, {'D'}, 3,
       "Error DBFNTX/1001  Open error: coocc.dbf\r\n(DOS Error 2) (Quit, Retry, Default) D"},
      {"Esc answers 0", 1, 1, {kKeyEscape}, 0,
       "Error DBFNTX/1001  Open error: coocc.dbf\r\n(DOS Error 2) (Quit, Retry, Default) "},
      {"end of scripted input chooses Quit", 3, 3, {}, 1,
       "Error DBFNTX/1001  Open error: coocc.dbf\r\n(DOS Error 2) (Quit, Retry, Default) "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AlertFixture alert(c.rows, c.columns);
    Screen before = alert.screen;
    for (const int key : c.keys) alert.keys.Key(key);
    EXPECT_EQ(alert.box.Show(kMissingTable, kAllButtons), c.want);
    EXPECT_EQ(alert.written, c.want_written);
    EXPECT_TRUE(SameCells(alert.screen, before));  // no box: all output went through the text writer
  }
}

TEST(AlertBoxTest, ScreenIsRestoredWhenTheKeyWaitEndsTheProgram) {
  // Show is left by an exception here, so cells and cursor shape must be back by the time
  // ProgramEnd is caught.
  const struct {
    const char* name;
    std::vector<std::string> buttons;
    bool cancel;
    int want_status;
  } cases[] = {
      {"Alt+C at the box", kAllButtons, true, 0},
      {"scripted input ends with no Quit to choose", {"Retry", "Default"}, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AlertFixture alert;
    Screen before = alert.screen;
    // Without Alt+C the script is empty: the first wait finds no key, there is no Quit to fall
    // back on, and the program ends with status 1.
    if (c.cancel) alert.keys.Key(kKeyAltC);
    try {
      alert.box.Show(kMissingTable, c.buttons);
      ADD_FAILURE() << "the box answered";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.status, c.want_status);
    }
    EXPECT_TRUE(SameCells(alert.screen, before));
    EXPECT_EQ(alert.screen.Shape(), CursorShape::kNormal);
  }
}

TEST(AlertBoxTest, FlushReachesTheConsole) {
  AlertFixture alert;
  // Show is not called, so the one flush counted comes from this call alone.
  alert.box.Flush();
  EXPECT_EQ(alert.flushes, 1);
}

}  // namespace
}  // namespace tambrix::console
