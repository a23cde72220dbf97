#pragma once
// Names as expressions of the run use them: a plain name read (a field of the current table first, then a
// memory variable), a plain name assigned (always the variable), REPLACE of a field, a field read through
// a work-area letter or alias, and `&` over a string holding a single name.

#include <optional>
#include <string_view>

#include "table/field.h"
#include "table/memory_variables.h"
#include "table/program_name.h"
#include "table/work_areas.h"
#include "value/value.h"

namespace tambrix::table {

// Plain name read; "Variable does not exist" (retry only) with the upper-cased name.
value::Value ReadName(Workspace& workspace, std::string_view name);

// Plain name assigned: the memory variable, created when needed.
void AssignName(Workspace& workspace, std::string_view name, value::Value value);

// The same for a name the program writes, which needs no upper-casing or hashing at run time.
value::Value ReadProgramName(Workspace& workspace, const ProgramName& name);
void AssignProgramName(Workspace& workspace, const ProgramName& name, value::Value value);
// The variable a plain read of `name` gives, where it stands, for a read that only looks at it: nullptr when
// the current table has a field of that name or no variable has it (ReadProgramName then reads the field or
// raises). Valid until the next assignment of any variable.
const value::Value* FindProgramVariable(Workspace& workspace, const ProgramName& name);

// FindProgramVariable of one name read over and over, such as at every record of a walk: what it found is
// kept while it cannot have changed, that is while the same table is current (a table's fields never
// change while it is open) and the variables keep their layout. For use while no table is closed: another
// table opened in its place could be taken for it.
class ProgramVariableRead {
 public:
  explicit ProgramVariableRead(ProgramName name) : name_(name) {}
  const ProgramName& Name() const { return name_; }
  const value::Value* Find(Workspace& workspace) {
    const Table* table = workspace.CurrentTable();
    const std::uint64_t layout = workspace.Variables().Layout();
    if (!found_once_ || table != table_ || layout != layout_) {
      value_ = FindProgramVariable(workspace, name_);
      table_ = table;
      layout_ = layout;
      found_once_ = true;
    }
    return value_;
  }

 private:
  ProgramName name_;
  bool found_once_ = false;
  const Table* table_ = nullptr;
  std::uint64_t layout_ = 0;
  const value::Value* value_ = nullptr;
};

// Field of the current table read explicitly / assigned (REPLACE); "Variable does not exist" (retry only)
// when the area is empty or has no such field. Data width and type failures come from the assignment.
value::Value ReadField(Workspace& workspace, std::string_view field);
void Replace(Workspace& workspace, std::string_view field, const value::Value& value);

// A field read through a work-area letter or alias (B->VARNAME); the current work area is current again
// afterwards, whatever happened.
value::Value ReadAliased(Workspace& workspace, std::string_view alias, std::string_view field);

// `&value`: a string holding one name (after leading spaces) read as a plain name in upper case. "Argument
// error" for a value that is not a string, "Syntax error" for an empty or any other text; both with the
// operation "&", neither retry nor default (nil is returned only if a handler lets them pass).
value::Value Macro(Workspace& workspace, const value::Value& value);

// For a walk that reads `&value` at every record of one table: the field of the current table that Macro
// would read; none when `value` is not a single name or names no field of that table (Macro then reads a
// variable or fails). Raises nothing. The table's fields never change while it is open, so the index stays
// right for as long as the same table is current and `value` the same.
std::optional<FieldIndex> MacroField(Workspace& workspace, const value::Value& value);

// The field `index` of `table` read as a plain name read of it reads it: its pending relation carried out
// first.
value::Value ReadFieldAt(Workspace& workspace, Table& table, FieldIndex index);

}  // namespace tambrix::table
