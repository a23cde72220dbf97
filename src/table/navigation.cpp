/*
 * Moves and reads the record pointer of the current table on behalf of the database calls. Each
 * exported operation except the alias form and the fast column walk pushes its own call level,
 * then finds the table. Most settle a waiting relation before they use the current record, as that
 * relation may still move the pointer. Movement ends in GoToRecord, which also marks the tables
 * further down the relations as waiting.
 */
#include "table/navigation.h"

#include <limits>
#include <optional>

#include "table/relations.h"
#include "value/termination.h"

namespace tambrix::table {

using namespace tambrix::value;

namespace {

// Stays at the int64 limits, since signed overflow is undefined. With a = 5 and b the maximum, 5 >
// maximum - b = 0, so the maximum is returned without adding.
std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
  if (b > 0 && a > std::numeric_limits<std::int64_t>::max() - b) return std::numeric_limits<std::int64_t>::max();
  if (b < 0 && a < std::numeric_limits<std::int64_t>::min() - b) return std::numeric_limits<std::int64_t>::min();
  return a + b;
}

}  // namespace

void GoToRecord(Workspace& workspace, Table& table, std::int64_t number) {
  table.MoveTo(number);
  MarkDescendantsWaiting(workspace, table);
}

void GoTop(Workspace& workspace) {
  CallGuard level(workspace.GetFaults().Calls(), "DBGOTOP");
  if (Table* table = RequireTable(workspace, "DBGOTOP")) GoToRecord(workspace, *table, 1);
}

void Skip(Workspace& workspace, std::int64_t count) {
  CallGuard level(workspace.GetFaults().Calls(), "DBSKIP");
  CheckTermination(workspace.GetFaults());  // every record step of a walk looks at SIGTERM and SIGHUP
  Table* table = RequireTable(workspace, "DBSKIP");
  if (table == nullptr) return;
  RepositionIfWaiting(workspace, *table);
  std::int64_t target = SaturatingAdd(table->RecordNumber(), count);
  // From record 3 a count of -5 gives -2 and lands on record 1. A count of zero or more is left
  // alone.
  if (count < 0 && target < 1) target = 1;
  GoToRecord(workspace, *table, target);
}

void Goto(Workspace& workspace, std::int64_t number) {
  CallGuard level(workspace.GetFaults().Calls(), "DBGOTO");
  if (Table* table = RequireTable(workspace, "DBGOTO")) GoToRecord(workspace, *table, number);
}

bool Eof(Workspace& workspace) {
  CallGuard level(workspace.GetFaults().Calls(), "EOF");
  Table* table = workspace.CurrentTable();
  if (table == nullptr) return true;
  RepositionIfWaiting(workspace, *table);
  return table->AtEof();
}

std::int64_t Recno(Workspace& workspace) {
  CallGuard level(workspace.GetFaults().Calls(), "RECNO");
  Table* table = workspace.CurrentTable();
  if (table == nullptr) return 0;
  RepositionIfWaiting(workspace, *table);
  return table->RecordNumber();
}

void Delete(Workspace& workspace) {
  CallGuard level(workspace.GetFaults().Calls(), "DBDELETE");
  Table* table = RequireTable(workspace, "DBDELETE");
  if (table == nullptr) return;
  RepositionIfWaiting(workspace, *table);
  ++workspace.Changes().deletion_marks;
  table->MarkDeleted();
}

bool Deleted(Workspace& workspace) {
  CallGuard level(workspace.GetFaults().Calls(), "DELETED");
  Table* table = workspace.CurrentTable();
  if (table == nullptr) return false;
  RepositionIfWaiting(workspace, *table);
  return table->IsDeleted();
}

bool DeletedAliased(Workspace& workspace, std::string_view alias) {
  // Taken before SetCurrent, so each return puts the caller's work area back. The call level comes
  // from Deleted.
  const CurrentAreaGuard restore(workspace);
  const int area = AreaOfWrittenAlias(workspace, alias);
  if (area == 0) return false;
  workspace.SetCurrent(area);
  return Deleted(workspace);
}

void Pack(Workspace& workspace) {
  CallGuard level(workspace.GetFaults().Calls(), "__DBPACK");
  Table* table = RequireTable(workspace, "__DBPACK");
  if (table == nullptr) return;
  // Every table is held for exclusive use, so "Exclusive required" cannot arise here.
  ++workspace.Changes().deletion_marks;
  table->Pack();
  MarkDescendantsWaiting(workspace, *table);
}

bool SkipWhileNotPositive(Workspace& workspace, FieldIndex index) {
  Table* table = workspace.CurrentTable();
  if (table == nullptr) return false;
  // The search starts one past the current record, as a skip of 1 would, and an empty result
  // leaves before anything has moved.
  const std::optional<Table::WalkStop> stop = table->NextPositive(table->RecordNumber() + 1, index);
  if (!stop) return false;
  Faults& faults = workspace.GetFaults();
  // Raises while the table still stands on its old record; the second check below raises on the
  // record where the walk was interrupted.
  CheckTermination(faults);
  GoToRecord(workspace, *table, stop->record);
  if (stop->terminating) CheckTermination(faults);
  return true;
}

void Eval(Workspace& workspace, const Block& action, const Block& condition) {
  Faults& faults = workspace.GetFaults();
  CallGuard level(faults.Calls(), "DBEVAL");
  Table* table = RequireTable(workspace, "DBEVAL");
  if (table == nullptr) return;
  CurrentAreaGuard restore(workspace);
  // Kept because a block may select another work area; it is selected again before each block
  // runs.
  const int area = table->Area();
  // Called directly, not through GoTop, so no DBGOTOP level is pushed.
  GoToRecord(workspace, *table, 1);
  for (;;) {
    RepositionIfWaiting(workspace, *table);
    if (table->AtEof()) break;
    bool run = true;
    if (condition) {
      workspace.SetCurrent(area);
      const Value result = faults.Evaluate(condition);
      run = result.IsTrue();
    }
    if (run) {
      workspace.SetCurrent(area);
      faults.Evaluate(action);
    }
    // The action may have moved this table, and the step counts from where it now stands: left on
    // record 10, the loop goes on at 11.
    RepositionIfWaiting(workspace, *table);
    GoToRecord(workspace, *table, SaturatingAdd(table->RecordNumber(), 1));
  }
}

}  // namespace tambrix::table
