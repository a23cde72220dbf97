#pragma once
// Creating tables and adding records: DBCREATE from a structure, __DBCREATE of a structure-extended file
// and from one, DBAPPEND, and the raw append the delimited import uses.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "table/work_areas.h"
#include "value/value.h"

namespace tambrix::table {

// One structure row: {name, type, width, decimals} as values (the run's own form).
using StructureRow = value::List;

// DBCREATE (the form that keeps the table open in the current work area under `alias`). A malformed row, a
// numeric width above 255 or an unaccepted type letter raises "Argument error" (operation "DBCREATE") and
// creates nothing; an empty name creates nothing and raises nothing. True when the table is open afterwards.
bool CreateTable(Workspace& workspace, std::string_view name, const std::vector<StructureRow>& structure,
                 std::string_view alias);

// __DBCREATE without a source: the structure-extended file (FIELD_NAME C 10, FIELD_TYPE C 1,
// FIELD_LEN N 3 0, FIELD_DEC N 3 0), alias from the file name.
bool CreateStructureExtended(Workspace& workspace, std::string_view name);

// __DBCREATE with a source: reads the rows of the structure-extended file `source` (a character row's
// decimals add 256 x decimals to its width) and creates `name` from them, alias from the file name.
bool CreateFromStructureExtended(Workspace& workspace, std::string_view name, std::string_view source);

// DBAPPEND: a blank record at the end, the table standing on it; "Workarea not in use" when empty.
void Append(Workspace& workspace);

// Appends a record whose bytes are exactly `image` (record length bytes, deletion flag included) to the
// current table, with the rules of DBAPPEND; pushes no call level. Requires a table in the current area.
void AppendRecordImage(Workspace& workspace, std::string_view image);

}  // namespace tambrix::table
