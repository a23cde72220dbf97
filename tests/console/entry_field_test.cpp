/*
 * Runs the entry field editor against an in-memory screen with scripted keys, so no terminal or
 * user is needed. Most tests build an EntryFixture, queue the whole key script and then call Read,
 * which hands the field list to ReadModal and comes back only when a key ends the entry or an
 * exception ends the program. An on_wait hook fires at each key wait and samples the screen, which
 * is how the tests see states that are gone once the entry is over. The remaining checks compare
 * the bound variable, the field's exit state and the call levels afterwards.
 */
#include "console/entry_field.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "support/scripted_keys.h"

namespace tambrix::console {

using namespace tambrix::value;

namespace {

using testing::ScriptedKeys;

// With a width of 12 the field covers columns 63 to 74, so it fits in the 80 columns and the first
// cell after it is column 75.
constexpr int kFieldRow = 16;
constexpr int kFieldColumn = 63;
const std::string kBlank(12, ' ');

// A key script written as named codes and runs of typed text.
using Step = std::variant<int, const char*>;

// Queues the steps in their written order. The whole script has to be queued before the entry
// starts, because nothing adds keys while ReadModal is running.
void Feed(ScriptedKeys& keys, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    // get_if gives null when the step holds text. A plain 0 in a script is deduced as int and so
    // is queued as a key code, not taken as a null string.
    if (const int* code = std::get_if<int>(&step)) {
      keys.Key(*code);
    } else {
      keys.Text(std::get<const char*>(step));
    }
  }
}

// The prompt's field on an 80 x 25 screen, bound to a variable held here.
struct EntryFixture {
  // The key source is given the address of calls, so calls has to be declared before keys. The
  // hook and the accessors capture this, so a fixture must stay where it was built and not be
  // copied or moved.
  Screen screen{25, 80};
  CallStack calls;
  ScriptedKeys keys{&calls};
  bool insert_mode = false;
  Value variable{kBlank};
  GetList fields;
  std::vector<int> positions;  // the edit position shown at each key wait
  std::vector<CursorShape> shapes;

  // The cursor is placed first because the field takes its place on the screen from it. The get
  // and set functions work on the fixture's own variable, so Text shows what the editor has really
  // stored, not what is merely in its edit buffer.
  explicit EntryFixture(std::string initial = kBlank) : variable(std::move(initial)) {
    screen.SetCursor(kFieldRow, kFieldColumn);
    fields.push_back(CreateGet(screen, "vname",
                               {[this] { return variable; }, [this](const Value& v) { variable = v; }}));
    DrawField(fields.back(), screen);
    // Positions count from 1: cursor column 63 gives 1 and column 74 gives 12. A test that
    // installs its own hook replaces this one, and positions then stays empty.
    keys.on_wait = [this](int) {
      positions.push_back(screen.CursorColumn() - kFieldColumn + 1);
      shapes.push_back(screen.Shape());
    };
  }

  // insert_mode is shared with the editor: a toggle made during the entry is still visible in the
  // fixture afterwards.
  bool Read() { return ReadModal(fields, {screen, keys, insert_mode, calls}); }
  std::string Text() const { return variable.Str(); }
};

struct EntryCase {
  const char* name;
  std::string initial;
  bool insert_mode;
  std::vector<Step> keys;
  std::string want_value;
  // The wait for the ending key counts too: "geo.txt" and Enter make eight waits, at positions 1
  // to 8. Where the cursor would go after the last key is not recorded.
  std::vector<int> want_positions;  // at every key wait, in order
  int want_exit;
  // The result of ReadModal: true once an edit has been stored, even if a later pass ends with
  // Esc, and false when Enter leaves the text unchanged.
  bool want_assigned;
  std::size_t want_unread = 0;  // scripted keys left untouched after the entry ended
};

// Both ends are included, so Positions(1, 8) holds eight numbers; a from above to gives an empty
// list.
std::vector<int> Positions(int from, int to) {
  std::vector<int> run;
  for (int p = from; p <= to; ++p) run.push_back(p);
  return run;
}

TEST(EntryFieldTest, KeyScripts) {
  // In the Down row, "abc" is stored and editing restarts at position 1; the "x" typed next is all
  // that Esc discards, so the value stays "abc" and the result is true. In the twelve-character
  // row, "l" fills position 12 and ends the entry after twelve waits, leaving "Z" unread. Page Up,
  // Page Down and Ctrl+End store the text as Enter does but leave kExitWrite as the exit state.
  const std::vector<EntryCase> cases = {
      {"typing geo.txt and Enter", kBlank, false, {"geo.txt", kKeyEnter}, "geo.txt     ", Positions(1, 8),
       kExitEnter, true},
      {"the twelfth character ends the entry", kBlank, false, {"abcdefghijklZ"}, "abcdefghijkl", Positions(1, 12),
       kExitEnter, true, 1},
      {"Esc at once keeps the spaces", kBlank, false, {kKeyEscape}, kBlank, {1}, kExitEscape, false},
      {"Down assigns and makes a new original before Esc", kBlank, false, {"abc", kKeyDown, "x", kKeyEscape},
       "abc         ", {1, 2, 3, 4, 1, 2}, kExitEscape, true},
      {"Esc after edits restores the value from focus", "geo.txt     ", false, {"zz", kKeyEscape},
       "geo.txt     ", {1, 2, 3}, kExitEscape, false},
      {"the first character overwrites only position 1", "geo.txt     ", false, {"x", kKeyEnter},
       "xeo.txt     ", {1, 2}, kExitEnter, true},
      {"insert mode shifts a full field right", "abcdefghijkl", true, {"X", kKeyEnter}, "Xabcdefghijk", {1, 2},
       kExitEnter, true},
      {"insert into the last position ends the entry", "abcdefghijk ", true, {kKeyEnd, "Z"}, "abcdefghijkZ",
       {1, 12}, kExitEnter, true},
      {"Backspace at position 1 does nothing", "abc         ", false, {kKeyBackspace, kKeyEnter}, "abc         ",
       {1, 1}, kExitEnter, false},
      {"Backspace deletes before the position", "abc         ", false, {kKeyEnd, kKeyBackspace, kKeyEnter},
       "ab          ", {1, 4, 3}, kExitEnter, true},
      {"Delete at position 12 blanks the last byte", "abcdefghijkl", false, {kKeyEnd, kKeyDelete, kKeyEnter},
       "abcdefghijk ", {1, 12, 12}, kExitEnter, true},
      {"Delete pulls the rest left", "abcdef      ", false, {kKeyRight, kKeyDelete, kKeyEnter}, "acdef       ",
       {1, 2, 2}, kExitEnter, true},
      {"End goes past the text, then to the last position", "abc         ", false,
       {kKeyEnd, kKeyEnd, kKeyHome, kKeyEnter}, "abc         ", {1, 4, 12, 1}, kExitEnter, false},
      {"Ctrl+Y at position 3 blanks to the end", "abcdef      ", false,
       {kKeyRight, kKeyRight, kKeyCtrlY, kKeyEnter}, "ab          ", {1, 2, 3, 3}, kExitEnter, true},
      {"Left and Right stop at the edges", "abc         ", false,
       {kKeyLeft, kKeyRight, kKeyRight, kKeyLeft, kKeyEnter}, "abc         ", {1, 1, 2, 3, 2}, kExitEnter,
       false},
      {"Right at position 12 stays and does not end the entry", "abc         ", false,
       {kKeyEnd, kKeyEnd, kKeyRight, kKeyEnter}, "abc         ", {1, 4, 12, 12}, kExitEnter, false},
      {"Up, Down, Tab, Shift+Tab and Ctrl+Home start over at position 1", kBlank, false,
       {"ab", kKeyUp, kKeyRight, kKeyDown, kKeyTab, kKeyCtrlHome, kKeyShiftTab, kKeyEnter}, "ab          ",
       {1, 2, 3, 1, 2, 1, 1, 1, 1}, kExitEnter, true},
      {"Page Up ends like Enter", kBlank, false, {"ab", kKeyPageUp, "z"}, "ab          ", {1, 2, 3}, kExitWrite,
       true, 1},
      {"Page Down and Ctrl+C end like Enter", kBlank, false, {"ab", kKeyPageDown, "z"}, "ab          ",
       {1, 2, 3}, kExitWrite, true, 1},
      {"Ctrl+End and Ctrl+W end like Enter", kBlank, false, {"ab", kKeyCtrlEnd, "z"}, "ab          ",
       {1, 2, 3}, kExitWrite, true, 1},
      {"function keys and unlisted codes are ignored", kBlank, false,
       {"a", kKeyFunction, kKeyNone, kKeyCtrlEnter, kKeyCtrlPageUp, kKeyCtrlPageDown, 0, 28, 256, "b", kKeyEnter},
       "ab          ", {1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3}, kExitEnter, true},
      {"a mouse press is ignored", kBlank, false, {kKeyMouseLeft, "q", kKeyEnter}, "q           ", {1, 1, 2},
       kExitEnter, true},
      {"bytes above 127 are typed as they are", kBlank, false, {"\x81\xE1", kKeyEnter}, "\x81\xE1          ",
       {1, 2, 3}, kExitEnter, true},
      {"Ctrl+U undoes the edits of this pass", "abc         ", false, {"xy", kKeyCtrlU, kKeyEnter}, "abc         ",
       {1, 2, 3, 1}, kExitEnter, false},
      {"Ctrl+Right and Ctrl+Left move by words", "abc def ghi ", false,
       {kKeyCtrlRight, kKeyCtrlRight, kKeyCtrlRight, kKeyCtrlLeft, kKeyCtrlLeft, kKeyCtrlLeft, kKeyEnter},
       "abc def ghi ", {1, 5, 9, 12, 5, 1, 1}, kExitEnter, false},
      {"Ctrl+T deletes the word and its space", "abc def ghi ", false, {kKeyCtrlT, kKeyEnter}, "def ghi     ",
       {1, 1}, kExitEnter, true},
      {"Ctrl+T at position 12 deletes nothing", "abcdefghijkl", false, {kKeyEnd, kKeyCtrlT, kKeyEnter},
       "abcdefghijkl", {1, 12, 12}, kExitEnter, false},
      {"Ctrl+Backspace on the space after a word deletes that word", "abc def ghi ", false,
       {kKeyCtrlRight, kKeyCtrlRight, kKeyLeft, kKeyCtrlBackspace, kKeyEnter}, "abc ghi     ", {1, 5, 9, 8, 5},
       kExitEnter, true},
      {"Ctrl+Backspace at a word's start deletes the word before it", "abc def ghi ", false,
       {kKeyCtrlRight, kKeyCtrlBackspace, kKeyEnter}, "def ghi     ", {1, 5, 1}, kExitEnter, true},
      {"Insert toggles insert mode for the next characters", "abc         ", false,
       {kKeyInsert, "XY", kKeyInsert, "Z", kKeyEnter}, "XYZbc       ", {1, 1, 2, 3, 3, 4}, kExitEnter, true},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets a fresh fixture, so no insert mode, leftover key or recorded position carries
    // over to the next.
    EntryFixture entry(c.initial);
    entry.insert_mode = c.insert_mode;
    Feed(entry.keys, c.keys);
    const bool assigned = entry.Read();
    EXPECT_EQ(entry.Text(), c.want_value);
    EXPECT_EQ(entry.positions, c.want_positions);
    EXPECT_EQ(entry.fields[0].exit_state, c.want_exit);
    EXPECT_EQ(assigned, c.want_assigned);
    EXPECT_EQ(entry.keys.Remaining(), c.want_unread);
    // Whichever key ended the entry, the field is left without focus and with its position reset
    // to 0.
    EXPECT_EQ(entry.fields[0].pos, 0);
    EXPECT_FALSE(entry.fields[0].has_focus);
  }
}

TEST(EntryFieldTest, FieldIsDrawnAtTheCursorBeforeTheEntry) {
  EntryFixture entry("geo.txt     ");
  // Thirteen columns are compared: the twelve of the field and one beyond it, which must still be
  // blank.
  EXPECT_EQ(entry.screen.RowText(kFieldRow).substr(kFieldColumn, 13), "geo.txt      ");
  for (int column = kFieldColumn; column < kFieldColumn + 12; ++column) {
    EXPECT_EQ(entry.screen.At(kFieldRow, column).attribute, kUnselectedColour) << column;
  }
  EXPECT_EQ(entry.screen.At(kFieldRow, kFieldColumn + 12).attribute, kStandardColour);
  EXPECT_EQ(entry.screen.CursorRow(), kFieldRow);
  // Drawing leaves the cursor just past the field: 63 + 12 = 75.
  EXPECT_EQ(entry.screen.CursorColumn(), 75);
  EXPECT_EQ(entry.screen.Shape(), CursorShape::kNormal);
}

TEST(EntryFieldTest, ScreenDuringAndAfterTheEntry) {
  EntryFixture entry;
  // Without these marks a blank scoreboard at the first wait would prove nothing; with them it
  // shows that the entry itself cleared the three cells.
  entry.screen.PutText(0, 60, "XXX", kStandardColour);
  std::vector<std::string> scoreboards;
  std::vector<std::string> levels;
  entry.keys.on_wait = [&](int) {
    entry.shapes.push_back(entry.screen.Shape());
    scoreboards.emplace_back(entry.screen.RowText(0).substr(60, 3));
    levels.push_back(entry.calls.Levels().back().name);
  };
  // Five keys make five waits. Insert is read at the third, so "Ins" first shows at the fourth.
  Feed(entry.keys, {"ab", kKeyInsert, "c", kKeyEnter});
  entry.screen.SetShape(CursorShape::kNormal);
  entry.Read();

  // The cursor shows only while a key is awaited; READMODAL is the innermost call level then.
  EXPECT_EQ(entry.shapes, std::vector<CursorShape>(5, CursorShape::kNormal));
  EXPECT_EQ(scoreboards, (std::vector<std::string>{"   ", "   ", "   ", "Ins", "Ins"}));
  EXPECT_EQ(levels, std::vector<std::string>(5, "READMODAL"));

  EXPECT_TRUE(entry.calls.Levels().empty());
  EXPECT_TRUE(entry.insert_mode);
  EXPECT_EQ(entry.screen.RowText(0).substr(60, 3), "Ins");
  EXPECT_EQ(entry.screen.RowText(kFieldRow).substr(kFieldColumn, 12), "abc         ");
  EXPECT_EQ(entry.screen.At(kFieldRow, kFieldColumn).attribute, kUnselectedColour);
  // The entry parks the cursor at row 23, column 0, as it also does for an empty list.
  EXPECT_EQ(entry.screen.CursorRow(), 23);
  EXPECT_EQ(entry.screen.CursorColumn(), 0);
  EXPECT_EQ(entry.screen.Shape(), CursorShape::kNormal);
}

TEST(EntryFieldTest, EditedTextIsDrawnInTheEnhancedColourWhileEditing) {
  EntryFixture entry;
  entry.fields[0].enhanced_colour = 0x1E;  // tell the two colours apart
  std::vector<std::string> texts;
  std::vector<std::uint8_t> colours;
  entry.keys.on_wait = [&](int) {
    texts.emplace_back(entry.screen.RowText(kFieldRow).substr(kFieldColumn, 12));
    colours.push_back(entry.screen.At(kFieldRow, kFieldColumn).attribute);
  };
  Feed(entry.keys, {"ab", kKeyEnter});
  entry.Read();
  // Each sample is taken before the key of that wait is handled, so the first is still blank and
  // the "b" shows only at the third.
  EXPECT_EQ(texts, (std::vector<std::string>{kBlank, "a           ", "ab          "}));
  EXPECT_EQ(colours, (std::vector<std::uint8_t>{0x1E, 0x1E, 0x1E}));
  EXPECT_EQ(entry.screen.At(kFieldRow, kFieldColumn).attribute, kUnselectedColour);
}

TEST(EntryFieldTest, EmptyListReadsNothing) {
  Screen screen(25, 80);
  CallStack calls;
  ScriptedKeys keys(&calls);
  bool insert_mode = false;
  GetList none;
  // With no field there is no key wait and nothing is assigned, yet the cursor is still moved.
  EXPECT_FALSE(ReadModal(none, {screen, keys, insert_mode, calls}));
  EXPECT_EQ(keys.Waits(), 0);
  EXPECT_EQ(screen.CursorRow(), 23);
  EXPECT_EQ(screen.CursorColumn(), 0);
}

TEST(EntryFieldTest, CancelAtAKeyWaitReportsReadModal) {
  EntryFixture entry;
  // Adds an outer level, so the report has two lines, innermost first.
  CallGuard main_level(entry.calls, "TAMBRIX", 51);
  entry.keys.Text("ab").Key(kKeyAltC);
  try {
    entry.Read();
    FAIL() << "the entry went on after a cancel";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 0);
  }
  EXPECT_EQ(entry.keys.errors, "\r\nCancelled at: READMODAL (0)\r\nTAMBRIX (51)\r\n");
  // The typed "ab" was only in the edit buffer when the exception left ReadModal, so the variable
  // is untouched.
  EXPECT_EQ(entry.Text(), kBlank);
  ASSERT_EQ(entry.calls.Levels().size(), 1u);  // the guard let go of READMODAL while unwinding
}

TEST(EntryFieldTest, EndOfScriptedInputAbandonsTheProgram) {
  EntryFixture entry;
  // No ending key follows, so the third wait finds the script empty. That ends the program with
  // status 1, where a cancel gives 0.
  entry.keys.Text("ab");
  try {
    entry.Read();
    FAIL() << "the entry went on after its input ended";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 1);
  }
  EXPECT_EQ(entry.keys.errors, "\r\nCancelled at: READMODAL (0)\r\n");
  EXPECT_EQ(entry.Text(), kBlank);
}

TEST(EntryFieldTest, AssignBufferToVariableKeepsTheTailOfALongerOriginal) {
  Value variable{"abcdef"};
  Screen screen(25, 80);
  EntryField field = CreateGet(screen, "vname", {[&] { return variable; }, [&](const Value& v) { variable = v; }});
  SetFocus(field);
  // The buffer is now shorter than the six-byte original: its two bytes replace "ab" and "cdef" is
  // kept, giving "xycdef".
  field.buffer = "xy";
  AssignBufferToVariable(field);
  EXPECT_EQ(variable.Str(), "xycdef");
}

TEST(EntryFieldTest, EmptyValueEndsAtTheFirstCharacter) {
  EntryFixture entry("");
  // In a field of width zero the six editing and movement keys must neither fail nor end the
  // entry. The "a" does end it, as typing into the last position would, but nothing is stored and
  // the result is false.
  Feed(entry.keys, {kKeyDelete, kKeyCtrlY, kKeyCtrlT, kKeyCtrlBackspace, kKeyEnd, kKeyCtrlRight, "a"});
  EXPECT_FALSE(entry.Read());
  EXPECT_EQ(entry.Text(), "");
  EXPECT_EQ(entry.fields[0].exit_state, kExitEnter);
}

}  // namespace
}  // namespace tambrix::console
