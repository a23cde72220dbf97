/*
 * Checks where the record pointer stands after moves, packing, evaluation and related-table walks,
 * and how the same operations fail in an empty work area. NumberedTable writes a file whose field
 * N equals the record number, so reading N tells which original record is current, even after a
 * pack. Operations act on the current area, and NumberedTable leaves its own area selected, so the
 * order in which tables are built decides where the next call lands. Expression and RecnoOf supply
 * the stored blocks, which read the workspace when evaluated rather than when created.
 */
#include "table/navigation.h"

#include <gtest/gtest.h>

#include "support/failure_text.h"
#include "table/dbf_fixture.h"
#include "table/names.h"
#include "table/relations.h"
#include "table/table_creation.h"
#include "table/table_test_support.h"

namespace tambrix::table {

using namespace tambrix::value;
using testing::FailureText;

namespace {

using testing::DbfBytes;
using testing::ReadFile;
using testing::TableTest;
using testing::WriteFile;

// A table "name" of `count` records whose field N holds 1..count, opened in `area`.
void NumberedTable(TableTest& t, int area, const std::string& name, int count) {
  std::vector<std::string> records;
  for (int i = 1; i <= count; ++i) {
    std::string text = std::to_string(i);
    // The leading space is the deletion mark, unset; N is right-aligned in 3 bytes, so record 7 is
    // a space followed by "  7". The count must stay below 1000, since a fourth digit would wrap
    // the unsigned padding length.
    records.push_back(" " + std::string(3 - text.size(), ' ') + text);
  }
  WriteFile(name + ".dbf", DbfBytes({{"N", 'N', 3, 0}}, records));
  SelectArea(t.workspace, std::int64_t{area});
  ASSERT_TRUE(UseArea(t.workspace, name));
}

// Procedure and line name the block in an error trace: TAMBRIX with 84 appears there as
// (b)TAMBRIX(84).
Block Expression(std::function<Value()> body, int line = 0, std::string procedure = "TAMBRIX") {
  return std::make_shared<const StoredExpression>(StoredExpression{std::move(procedure), line, "", std::move(body)});
}

// Holds the workspace by reference and gives the record number of whichever area is current at
// evaluation, so the workspace must outlive the block.
Block RecnoOf(Workspace& workspace) {
  return Expression([&workspace] { return Value(Number::Integer(Recno(workspace))); });
}

TEST(Navigation, PointerMovesAndEndOfFile) {
  TableTest t;
  NumberedTable(t, 1, "five", 5);
  Workspace& w = t.workspace;
  EXPECT_EQ(Recno(w), 1);
  Skip(w, 4);
  EXPECT_EQ(ReadName(w, "N").Num().integer, 5);
  Skip(w, 1);
  EXPECT_TRUE(Eof(w));
  EXPECT_EQ(Recno(w), 6);
  Skip(w, 1);
  EXPECT_EQ(Recno(w), 6);
  // A skip back past the start stops at record 1: 6 - 10 does not go below it.
  Skip(w, -10);
  EXPECT_EQ(Recno(w), 1);
  // Targets outside 1 to 5, zero and negatives included, land one past the last record, where N
  // reads as 0.
  for (std::int64_t target : {std::int64_t{0}, std::int64_t{6}, std::int64_t{99}, std::int64_t{-3}}) {
    Goto(w, target);
    EXPECT_TRUE(Eof(w));
    EXPECT_EQ(Recno(w), 6);
    EXPECT_EQ(ReadName(w, "N").Num().integer, 0);
  }
  Goto(w, 3);
  EXPECT_EQ(ReadName(w, "N").Num().integer, 3);
}

TEST(Navigation, EmptyTableAndEmptyArea) {
  TableTest t;
  NumberedTable(t, 1, "none", 0);
  GoTop(t.workspace);
  EXPECT_TRUE(Eof(t.workspace));
  // End of file is the record count plus one, so an empty table stands at 1, whereas an area with
  // no table gives 0 below.
  EXPECT_EQ(Recno(t.workspace), 1);

  SelectArea(t.workspace, "4");
  EXPECT_EQ(t.workspace.Current(), 4);
  EXPECT_TRUE(Eof(t.workspace));
  EXPECT_EQ(Recno(t.workspace), 0);
  ClearRelation(t.workspace);  // nothing, no failure
  const std::vector<std::pair<const char*, std::function<void()>>> needing = {
      {"DBGOTOP", [&] { GoTop(t.workspace); }},
      {"DBSKIP", [&] { Skip(t.workspace, 1); }},
      {"DBGOTO", [&] { Goto(t.workspace, 1); }},
      {"DBAPPEND", [&] { Append(t.workspace); }},
      {"DBDELETE", [&] { Delete(t.workspace); }},
      {"__DBPACK", [&] { Pack(t.workspace); }},
      {"DBEVAL", [&] { Eval(t.workspace, Expression([] { return Value(); }), nullptr); }},
      {"DBSETRELATION", [&] { SetRelation(t.workspace, "1", RecnoOf(t.workspace), "recno()"); }},
  };
  for (const auto& [operation, call] : needing) {
    SCOPED_TRACE(operation);
    // The error text accumulates, so it is emptied before each call; the alert list keeps growing,
    // hence the look at its last entry.
    t.test_faults.errors.clear();
    EXPECT_THROW(call(), ProgramEnd);
    EXPECT_EQ(t.Alert().shown.back(), FailureText("DBCMD", kGenNoWorkarea, 2001, operation));
    EXPECT_EQ(t.test_faults.errors, "\r\n" + FailureText("DBCMD", kGenNoWorkarea, 2001, operation) +
                                        "\r\nCalled from " + operation + "(0)  ");
  }
}

TEST(Packing, KeepsOrderAndCutsTheFile) {
  struct Case {
    std::vector<int> marked;
    std::vector<int> kept;
  };
  for (const Case& c : std::vector<Case>{{{2, 4}, {1, 3, 5}}, {{}, {1, 2, 3, 4, 5}}, {{1, 2, 3, 4, 5}, {}}}) {
    SCOPED_TRACE(c.kept.size());
    TableTest t;
    NumberedTable(t, 1, "five", 5);
    const std::string before = ReadFile("five.dbf");
    for (int number : c.marked) {
      Goto(t.workspace, number);
      Delete(t.workspace);
      Delete(t.workspace);  // marking again changes nothing
    }
    Pack(t.workspace);
    EXPECT_EQ(Recno(t.workspace), 1);
    // After a pack the pointer is at 1 either way; with no record kept, that is also the end of
    // file.
    EXPECT_EQ(Eof(t.workspace), c.kept.empty());
    std::vector<int> seen;
    for (GoTop(t.workspace); !Eof(t.workspace); Skip(t.workspace, 1)) {
      seen.push_back(static_cast<int>(ReadName(t.workspace, "N").Num().integer));
    }
    EXPECT_EQ(seen, c.kept);
    CloseAll(t.workspace);
    const std::string after = ReadFile("five.dbf");
    if (c.marked.empty()) {
      EXPECT_EQ(after, before);
    } else {
      // 32 bytes of file header, 32 for the one field, 2 more of header, 4 per record (mark and N)
      // and the end mark: keeping 1, 3 and 5 gives 66 + 12 + 1 = 79.
      EXPECT_EQ(after.size(), 32u + 32 + 2 + 4 * c.kept.size() + 1);
      // Byte 4 is the low byte of the header's record count, enough for counts this small.
      EXPECT_EQ(after[4], static_cast<char>(c.kept.size()));
      EXPECT_EQ(after.back(), '\x1A');
    }
  }
}

TEST(Evaluation, ConditionOncePerRecordBeforeAction) {
  TableTest t;
  NumberedTable(t, 1, "five", 5);
  Goto(t.workspace, 2);
  Delete(t.workspace);
  std::string trace;
  const Block condition = Expression([&] {
    const std::int64_t n = ReadName(t.workspace, "N").Num().integer;
    trace += "c" + std::to_string(n);
    // The action runs on a logical true alone: the number 1 here, the empty value for record 4 and
    // false for record 5 all leave it out.
    if (n == 3) return Value(Number::Integer(1));  // not the logical true
    if (n == 4) return Value();
    return Value(n != 5);
  });
  const Block action = Expression([&] {
    trace += "a" + std::to_string(ReadName(t.workspace, "N").Num().integer);
    return Value();
  });
  SelectArea(t.workspace, std::int64_t{1});
  // The pointer stands at 2, yet the trace opens with c1, so the evaluation starts from the top;
  // record 2, though marked deleted, is visited too.
  Eval(t.workspace, action, condition);
  EXPECT_EQ(trace, "c1a1c2a2c3c4c5");
  EXPECT_TRUE(Eof(t.workspace));
  EXPECT_EQ(Recno(t.workspace), 6);
}

TEST(Evaluation, FailureInsideIsTracedAsStoredExpression) {
  TableTest t;
  NumberedTable(t, 4, "cs2", 2);
  t.test_faults.faults.Calls().Push("TAMBRIX", 84);
  // The table has no COUNTRY field and no such variable exists, so the condition fails on the
  // first record. The trace lists the innermost level first: block, DBEVAL, then the caller pushed
  // above.
  const Block condition = Expression([&] { return ReadName(t.workspace, "COUNTRY"); }, 84);
  EXPECT_THROW(Eval(t.workspace, Expression([] { return Value(); }), condition), ProgramEnd);
  EXPECT_EQ(t.test_faults.errors,
            "\r\n" + FailureText("BASE", kGenNoVariable, 1003, "COUNTRY") +
                "\r\nCalled from (b)TAMBRIX(84)  \r\nCalled from DBEVAL(0)  \r\nCalled from TAMBRIX(84)  ");
  EXPECT_EQ(t.Alert().offered[0], (std::vector<std::string>{"Quit", "Retry"}));
}

TEST(Relations, LazyRepositioning) {
  TableTest t;
  Workspace& w = t.workspace;
  NumberedTable(t, 2, "child", 5);
  NumberedTable(t, 1, "parent", 9);
  SetRelation(w, "child", RecnoOf(w), "recno()");
  Goto(w, 3);
  SelectArea(w, std::int64_t{2});
  EXPECT_EQ(Recno(w), 3);
  SelectArea(w, std::int64_t{1});
  Goto(w, 7);  // beyond the child's 5 records
  EXPECT_EQ(ReadAliased(w, "B", "N").Num().integer, 0);
  EXPECT_EQ(w.Current(), 1);
  SelectArea(w, std::int64_t{2});
  EXPECT_TRUE(Eof(w));
  SelectArea(w, std::int64_t{1});
  Goto(w, 99);  // parent at end of file
  SelectArea(w, std::int64_t{2});
  EXPECT_EQ(Recno(w), 6);

  // A waiting child sent elsewhere by DBGOTO stays there until the parent moves again.
  SelectArea(w, std::int64_t{1});
  Goto(w, 2);
  SelectArea(w, std::int64_t{2});
  // The direct move replaces the pending one to record 2.
  Goto(w, 4);
  EXPECT_EQ(Recno(w), 4);
  // A waiting child asked to skip first follows the parent, then skips.
  SelectArea(w, std::int64_t{1});
  Goto(w, 2);
  SelectArea(w, std::int64_t{2});
  Skip(w, 1);
  // Record 2 from the parent plus one; skipping from the old position 4 would have given 5.
  EXPECT_EQ(Recno(w), 3);
  EXPECT_EQ(w.CurrentTable()->Links().as_child, 1);
  SelectArea(w, std::int64_t{1});
  ClearRelation(w);
  EXPECT_EQ(w.TableIn(2)->Links().as_child, 0);
}

TEST(Relations, CloseAllClosesParentsFirst) {
  TableTest t;
  Workspace& w = t.workspace;
  NumberedTable(t, 2, "words", 3);
  NumberedTable(t, 4, "cs2", 3);
  NumberedTable(t, 3, "geo", 3);
  NumberedTable(t, 1, "coocc", 3);
  // Makes a chain of areas 1 to 3 to 2. Closing by area number would reach words before its parent
  // geo.
  SetRelation(w, "geo", RecnoOf(w), "recno()");
  SelectArea(w, std::int64_t{3});
  SetRelation(w, "words", RecnoOf(w), "recno()");
  EXPECT_EQ(w.TableIn(2)->Links().as_child, 1);
  CloseAll(w);
  EXPECT_TRUE(w.OpenTables().empty());
  // Area 3 was current before the close, so this shows the selection going back to 1.
  EXPECT_EQ(w.Current(), 1);
}

// The nested walk of the map writer over the co-occurrence table (area 1) related into the geocode table
// (area 3): which geocode record each read through C sees, for co-occurrence tables longer than, shorter
// than and as empty as can be.
TEST(Relations, NestedWalkSeesRecordOfParent) {
  // Expected text is "geo record:values of N read through C;". With 5 and 3 records, the first
  // round visits coocc records 2 to 5 and reads 2,3,0,0, as geo has no record 4 or 5.
  struct Case {
    int coocc;
    int geo;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {3, 3, "1:2,3;2:3;3:"},
      {5, 3, "1:2,3,0,0;2:3,0,0;3:0,0;"},
      {2, 4, "1:2;2:;3:;4:"},
      {0, 3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    TableTest t;
    Workspace& w = t.workspace;
    NumberedTable(t, 1, "coocc", c.coocc);
    NumberedTable(t, 3, "geo", c.geo);
    SelectArea(w, std::int64_t{1});
    ClearRelation(w);
    SetRelation(w, "geo", RecnoOf(w), "recno()");
    SelectArea(w, std::int64_t{3});
    std::string seen;
    // With coocc empty, the relation puts geo at end of file too, so the loop body does not run
    // and nothing is recorded.
    while (!Eof(w)) {
      const std::int64_t i = Recno(w);
      seen += std::to_string(i) + ":";
      Skip(w, 1);
      SelectArea(w, std::int64_t{1});
      Goto(w, i + 1);
      bool first = true;
      while (!Eof(w)) {
        if (!first) seen += ",";
        first = false;
        seen += std::to_string(ReadAliased(w, "C", "N").Num().integer);
        SelectArea(w, std::int64_t{3});
        // This move does not decide the next read: the skip in coocc that follows sends geo to the
        // parent's record again.
        Skip(w, 1);
        SelectArea(w, std::int64_t{1});
        Skip(w, 1);
      }
      SelectArea(w, std::int64_t{3});
      // The inner walk left coocc at end of file, and geo would follow it there, ending the outer
      // loop after one round; going back to i first lets the skip reach i + 1.
      Goto(w, i);
      Skip(w, 1);
      seen += ";";
    }
    // The closing semicolon is dropped from both texts, so a case may be written with or without
    // it.
    if (!seen.empty()) seen.pop_back();
    std::string expected = c.expected;
    if (!expected.empty() && expected.back() == ';') expected.pop_back();
    EXPECT_EQ(seen, expected);
  }
}

}  // namespace
}  // namespace tambrix::table
