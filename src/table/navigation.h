#pragma once
// The record pointer of the current table: DBGOTOP, DBSKIP, DBGOTO, EOF, RECNO, DBDELETE, __DBPACK and
// DBEVAL. Each pushes its call level; those that need a table raise "Workarea not in use" (no retry, no
// default) for an empty current work area. Pending relations are carried out or dropped as relations.h says.

#include <cstdint>
#include <string_view>

#include "table/field.h"
#include "table/work_areas.h"
#include "value/value.h"

namespace tambrix::table {

// Goes to record `number` of `table` (any work area): writes back, drops its pending relation, stands on
// the record or at end of file, and marks its children as waiting. Pushes no call level.
void GoToRecord(Workspace& workspace, Table& table, std::int64_t number);

void GoTop(Workspace& workspace);
void Skip(Workspace& workspace, std::int64_t count);
void Goto(Workspace& workspace, std::int64_t number);
// True at end of file, and for an empty work area.
bool Eof(Workspace& workspace);
// The record number (count + 1 at end of file); 0 for an empty work area.
std::int64_t Recno(Workspace& workspace);
void Delete(Workspace& workspace);
// DELETED(): whether the current record is marked for deletion; false for an empty work area and at end of
// file (the blank record).
bool Deleted(Workspace& workspace);
// The same in the work area an alias or letter names (C->(DELETED())), raising as a field read through it
// would for an alias naming no table; the current work area is current again afterwards.
bool DeletedAliased(Workspace& workspace, std::string_view alias);
void Pack(Workspace& workspace);

// DBSKIP 1 of the current table, repeated for as long as the record it arrives at holds 0 or less in the
// numeric field `index`: it stops at the first later record whose field is greater than 0, or at the end.
// As each SKIP does, it looks at the termination flag before every step; when the flag is up it stands on
// the record it was stepping past and raises there. Records marked for deletion are visited like any other;
// the children of the table wait on their relations at the record where it stops. The table must wait on no
// relation itself. Declines (false; nothing moved, nothing raised) when the field is not numeric or the
// table's records are no longer read through its image (it was written).
bool SkipWhileNotPositive(Workspace& workspace, FieldIndex index);

// DBEVAL over all records: from the top to end of file, the condition (when given) evaluated once per
// record before the action, the action only where the condition is the logical true. Both through
// Faults::Evaluate. The work area current at the call is current again afterwards.
void Eval(Workspace& workspace, const value::Block& action, const value::Block& condition);

}  // namespace tambrix::table
