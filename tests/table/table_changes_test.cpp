// The Workspace's counts of table changes (TableChanges), which the KML phase compares to check what its
// shortcuts assume: each way of changing the tables counts where it should, and what only reads, moves or
// assigns a memory variable counts nowhere, so that the phase's own statements never look like a breach.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "table/dbf_fixture.h"
#include "table/names.h"
#include "table/navigation.h"
#include "table/relations.h"
#include "table/table_creation.h"
#include "table/table_test_support.h"

namespace tambrix::table {

using namespace tambrix::value;

namespace {

using testing::DbfBytes;
using testing::TableTest;
using testing::WriteFile;

Block RecnoOf(Workspace& workspace) {
  return std::make_shared<const StoredExpression>(
      StoredExpression{"TAMBRIX", 0, "recno()", [&workspace] { return Value(Number::Integer(Recno(workspace))); }});
}

// Tables "one" in work area 1 and "two" in work area 2, three records each, work area 1 current, related
// by record number from one to two; "three" beside them, not open.
void TwoRelatedTables(TableTest& t) {
  const std::vector<std::string> records = {" a  1", " b  2", " c  3"};
  WriteFile("one.dbf", DbfBytes({{"NAME", 'C', 1}, {"N", 'N', 3, 0}}, records));
  WriteFile("two.dbf", DbfBytes({{"NAME", 'C', 1}, {"N", 'N', 3, 0}}, records));
  WriteFile("three.dbf", DbfBytes({{"NAME", 'C', 1}, {"N", 'N', 3, 0}}, records));
  SelectArea(t.workspace, std::int64_t{2});
  ASSERT_TRUE(UseArea(t.workspace, "two"));
  SelectArea(t.workspace, std::int64_t{1});
  ASSERT_TRUE(UseArea(t.workspace, "one"));
  SetRelation(t.workspace, "two", RecnoOf(t.workspace), "recno()");
}

TableChanges Only(std::uint64_t TableChanges::*count) {
  TableChanges changes;
  changes.*count = 1;
  return changes;
}

TEST(TableChanges, EachChangeCountsWhereItHappensAndNothingElseCounts) {
  struct Case {
    const char* name;
    std::function<void(Workspace&)> operation;
    TableChanges counted;
  };
  const std::vector<Case> cases = {
      {"USE into an empty area", [](Workspace& w) { SelectArea(w, std::int64_t{3}); UseArea(w, "three"); },
       Only(&TableChanges::opens)},
      {"a close", [](Workspace& w) { w.CloseArea(2); }, [] {
         TableChanges changes = Only(&TableChanges::closes);
         changes.relation_changes = 1;  // the relation into it goes with it
         return changes;
       }()},
      {"REPLACE", [](Workspace& w) { Replace(w, "N", Value(Number::Integer(7))); },
       Only(&TableChanges::field_assignments)},
      {"an append", [](Workspace& w) { Append(w); }, Only(&TableChanges::appends)},
      {"DELETE", [](Workspace& w) { Delete(w); }, Only(&TableChanges::deletion_marks)},
      {"PACK", [](Workspace& w) { Pack(w); }, Only(&TableChanges::deletion_marks)},
      {"a relation set", [](Workspace& w) { SetRelation(w, "two", RecnoOf(w), "recno()"); },
       Only(&TableChanges::relation_changes)},
      {"the relations cleared", [](Workspace& w) { ClearRelation(w); }, Only(&TableChanges::relation_changes)},
      {"no relation to clear", [](Workspace& w) { SelectArea(w, std::int64_t{2}); ClearRelation(w); }, {}},
      // What the KML phase does: reads, moves, selections and memory variables.
      {"a memory variable named like a field",
       [](Workspace& w) { AssignName(w, "N", Value(Number::Integer(7))); }, {}},
      {"reads and moves",
       [](Workspace& w) {
         ReadName(w, "N");
         ReadAliased(w, "two", "NAME");
         Skip(w, 1);
         Goto(w, 3);
         GoTop(w);
         Deleted(w);
         SelectArea(w, std::int64_t{2});
         Skip(w, 1);
       },
       {}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    TableTest t;
    TwoRelatedTables(t);
    const TableChanges before = t.workspace.Changes();
    test.operation(t.workspace);
    const TableChanges& after = t.workspace.Changes();
    EXPECT_EQ(after.opens - before.opens, test.counted.opens);
    EXPECT_EQ(after.closes - before.closes, test.counted.closes);
    EXPECT_EQ(after.field_assignments - before.field_assignments, test.counted.field_assignments);
    EXPECT_EQ(after.appends - before.appends, test.counted.appends);
    EXPECT_EQ(after.deletion_marks - before.deletion_marks, test.counted.deletion_marks);
    EXPECT_EQ(after.relation_changes - before.relation_changes, test.counted.relation_changes);
    CloseAll(t.workspace);
  }
}

}  // namespace
}  // namespace tambrix::table
