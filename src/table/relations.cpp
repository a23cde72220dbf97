/*
 * Keeps one table's position following another's by record number, putting off the work until the
 * position is needed. Setting a relation or moving a parent leaves in the tables below it a
 * pointer to the relation they wait on. Settling a table follows that pointer back, settles a
 * waiting parent first, evaluates the expression in the parent's area and moves. The parent's list
 * owns the relations while `pending` is a bare pointer, so a waiting child must be settled or
 * dropped before its relation goes.
 */
#include "table/relations.h"

#include <algorithm>

#include "table/name_error.h"
#include "table/navigation.h"
#include "table/work_areas.h"

namespace tambrix::table {

using namespace tambrix::value;

namespace {

// Relations form a tree in any sensible program; the depth cap only keeps a ring from recursing forever.
constexpr int kMaxRelationDepth = 256;

void MarkWaiting(Workspace& workspace, Table& parent, int depth) {
  if (depth > kMaxRelationDepth) return;
  for (const std::shared_ptr<Relation>& relation : parent.Links().as_parent) {
    Table& child = *relation->child;
    child.WriteBack();
    // There is one pending pointer per table, so a child of two parents follows whichever marked
    // it last.
    child.Links().pending = relation.get();
    if (!child.Links().as_parent.empty()) MarkWaiting(workspace, child, depth + 1);
  }
}

void RepositionIfWaitingAtDepth(Workspace& workspace, Table& table, int depth);

// Carries out `relation`, on which `table` waits, holding it while its expression runs: the expression could
// in principle clear the very relation it belongs to.
void RepositionBy(Workspace& workspace, Table& table, std::shared_ptr<const Relation> relation, int depth) {
  // Cleared before the expression runs, so that an expression reading this same table finds
  // nothing waiting and does not come back here.
  table.Links().pending = nullptr;
  Table& parent = *relation->parent;
  if (depth < kMaxRelationDepth) RepositionIfWaitingAtDepth(workspace, parent, depth + 1);
  std::int64_t target = 0;
  // With the parent at end of file the expression is not evaluated and the target stays 0, which
  // is no record's number.
  if (!parent.AtEof()) {
    const CurrentAreaGuard restore(workspace);
    workspace.SetCurrent(parent.Area());
    const Value result = workspace.GetFaults().Evaluate(relation->expression);
    if (result.IsNumber()) {
      const double number = result.Num().AsDouble();
      // The fraction is dropped, so 7.9 gives record 7; zero, negative, NaN and huge results give
      // 0. The bound lies under the largest 64-bit integer, about 9.22e18, which keeps the cast
      // defined.
      target = number > 0 && number < 9.0e18 ? static_cast<std::int64_t>(number) : 0;
    }
  }
  GoToRecord(workspace, table, target);
}

// The relation a waiting table points to is owned by its parent's list: a relation leaves that list only
// after its waiting child is repositioned (through RepositionBy) or dropped.
void RepositionIfWaitingAtDepth(Workspace& workspace, Table& table, int depth) {
  const Relation* pending = table.Links().pending;
  if (pending == nullptr) return;
  // Finds the bare pointer in its owner's list to get the shared_ptr that RepositionBy holds
  // during the evaluation.
  for (const std::shared_ptr<Relation>& owned : pending->parent->Links().as_parent) {
    if (owned.get() == pending) return RepositionBy(workspace, table, owned, depth);
  }
  table.Links().pending = nullptr;
}

}  // namespace

void SetRelation(Workspace& workspace, std::string_view target, Block expression, std::string text) {
  Faults& faults = workspace.GetFaults();
  CallGuard level(faults.Calls(), "DBSETRELATION");
  Table* parent = RequireTable(workspace, "DBSETRELATION");
  if (parent == nullptr) return;
  const int area = AreaOfString(workspace, target);
  if (area == 0) return;
  Table* child = workspace.TableIn(area);
  if (child == nullptr) {
    faults.Raise(MakeError("BASE", kGenNoAlias, kNoAliasSubcode));
    return;
  }
  auto relation = std::make_shared<Relation>();
  relation->parent = parent;
  relation->child = child;
  relation->expression = std::move(expression);
  relation->text = std::move(text);
  parent->Links().as_parent.push_back(relation);
  ++workspace.Changes().relation_changes;
  // Counts relations, not parents: relating the same pair twice adds 2, and each removal takes off
  // its own 1.
  ++child->Links().as_child;
  child->WriteBack();
  child->Links().pending = relation.get();
  MarkWaiting(workspace, *child, 1);
}

void ClearRelation(Workspace& workspace) {
  CallGuard level(workspace.GetFaults().Calls(), "DBCLEARRELATION");
  Table* parent = workspace.CurrentTable();
  if (parent == nullptr) return;
  // Emptied before any expression runs, so that one changing this table's relations cannot disturb
  // the loop; the local list keeps each relation alive until its child has moved.
  std::vector<std::shared_ptr<Relation>> relations = std::move(parent->Links().as_parent);
  parent->Links().as_parent.clear();
  if (!relations.empty()) ++workspace.Changes().relation_changes;
  for (const std::shared_ptr<Relation>& relation : relations) {
    Table& child = *relation->child;
    if (child.Links().pending == relation.get()) RepositionBy(workspace, child, relation, 0);
    --child.Links().as_child;
  }
}

void RepositionIfWaitingOutOfLine(Workspace& workspace, Table& table) {
  RepositionIfWaitingAtDepth(workspace, table, 0);
}

void MarkDescendantsWaitingOutOfLine(Workspace& workspace, Table& parent) { MarkWaiting(workspace, parent, 0); }

void DetachRelations(Workspace& workspace, Table& table) {
  table.Links().pending = nullptr;
  std::vector<std::shared_ptr<Relation>> relations = std::move(table.Links().as_parent);
  table.Links().as_parent.clear();
  if (!relations.empty() || table.Links().as_child != 0) ++workspace.Changes().relation_changes;
  for (const std::shared_ptr<Relation>& relation : relations) {
    Table& child = *relation->child;
    // A table related to itself is not moved, and its count stays above 0, so control goes on to
    // the scan and the reset below.
    if (&child == &table) continue;
    if (child.Links().pending == relation.get()) RepositionBy(workspace, child, relation, 0);
    --child.Links().as_child;
  }
  if (table.Links().as_child == 0) return;
  for (Table* other : workspace.OpenTables()) {
    auto& list = other->Links().as_parent;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const std::shared_ptr<Relation>& relation) {
                                return relation->child == &table;
                              }),
               list.end());
  }
  table.Links().as_child = 0;
}

}  // namespace tambrix::table
