#pragma once
// Record-number relations between tables, lazy as the walks of the run need them: moving a parent only
// marks its children as waiting; a waiting child is repositioned at its first use that needs its position
// or record (EOF, RECNO, a field read or assignment, DBDELETE, DBSKIP), and the waiting relation is dropped
// by DBGOTO, DBGOTOP, DBAPPEND, packing and close.

#include <memory>
#include <string>
#include <string_view>

#include "table/table_file.h"
#include "value/value.h"

namespace tambrix::table {

class Workspace;

struct Relation {
  Table* parent = nullptr;
  Table* child = nullptr;
  value::Block expression;  // evaluated with the parent's work area current; its number is the child's record
  std::string text;
};

// DBSETRELATION: relates the current table to the table in the work area `target` names (digits, letter or
// alias, as DBSELECTAREA reads a string) without changing the current work area. "Workarea not in use"
// when the current work area is empty; "Alias does not exist" (retry only) for an alias naming no open
// table; "Alias does not exist" with an empty operation when the target area holds no table.
void SetRelation(Workspace& workspace, std::string_view target, value::Block expression, std::string text);

// DBCLEARRELATION: removes the relations of the current table, carrying out first a pending relation of a
// child waiting on exactly one of them. Nothing for an empty work area.
void ClearRelation(Workspace& workspace);

// When `table` waits on a relation, moves it to the record the relation names (a waiting parent is moved
// first), restoring the current work area; nothing otherwise. Inline: every record step of a walk asks.
// RepositionIfWaitingOutOfLine is the same past the inline check.
void RepositionIfWaitingOutOfLine(Workspace& workspace, Table& table);
inline void RepositionIfWaiting(Workspace& workspace, Table& table) {
  if (table.Links().pending != nullptr) RepositionIfWaitingOutOfLine(workspace, table);
}

// Marks every child of `parent` as waiting on its relation (after writing back the child's changed record),
// and their children in turn; nothing when `parent` relates no table. Inline: every move of a walk asks.
// MarkDescendantsWaitingOutOfLine is the same past the inline check.
void MarkDescendantsWaitingOutOfLine(Workspace& workspace, Table& parent);
inline void MarkDescendantsWaiting(Workspace& workspace, Table& parent) {
  if (!parent.Links().as_parent.empty()) MarkDescendantsWaitingOutOfLine(workspace, parent);
}

// Whether `parent` waits on no relation and has exactly one relation of its own: the one set with
// `expression`, into `child`.
// Inline: a walk asks at every step.
inline bool RelatedOnlyBy(Table& parent, const value::Block& expression, const Table& child) {
  const RelationLinks& links = parent.Links();
  return links.pending == nullptr && links.as_parent.size() == 1 && links.as_parent.front()->expression == expression &&
         links.as_parent.front()->child == &child;
}

// Before `table` closes: drops its own pending relation, removes every relation in which it is the parent
// (a child still waiting on one is repositioned first) or the child.
void DetachRelations(Workspace& workspace, Table& table);

}  // namespace tambrix::table
