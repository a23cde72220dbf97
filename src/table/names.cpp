/*
 * Resolves names against the current table and the memory variables, for reading, assigning and
 * the `&` operator. A plain read tries the table's fields first and then the variables, while a
 * plain assignment goes to the variables alone. Fields are reached through CurrentField, which
 * brings a table waiting on a relation into position before its record is used. A name that is not
 * found raises a failure, and the lookup starts over for as long as the answer is to retry.
 */
#include "table/names.h"

#include <optional>

#include "table/memory_variables.h"
#include "table/name_error.h"
#include "table/relations.h"

namespace tambrix::table {

using namespace tambrix::value;

namespace {

// True only when the raised failure is answered with a retry. On any other answer the callers give
// up: the reads return an empty Value and Replace assigns nothing.
bool RetryNoVariable(Faults& faults, std::string_view name) {
  RunError error = MakeError("BASE", kGenNoVariable, kNoVariableSubcode);
  error.operation = std::string(name);
  error.can_retry = true;
  return faults.Raise(std::move(error)).answer == Answer::kRetry;
}

void RaiseMacro(Faults& faults, int gencode, int subcode) {
  RunError error = MakeError("BASE", gencode, subcode);
  error.operation.assign(1, '&');  // assigning a literal trips a false overlap warning
  faults.Raise(std::move(error));
}

// Plain ASCII ranges, whatever the locale: a byte above 127, such as an accented letter, never
// belongs to a name.
bool NameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool NamePart(char c) { return NameStart(c) || (c >= '0' && c <= '9'); }

// The field `upper` of the current table, its table repositioned when waiting on a relation; none when the
// current work area is empty or its table has no such field.
struct TableField {
  Table* table;
  FieldIndex index;
};
std::optional<TableField> CurrentField(Workspace& workspace, std::string_view upper, std::size_t hash) {
  Table* table = workspace.CurrentTable();
  if (table == nullptr) return std::nullopt;
  const std::optional<FieldIndex> index = table->FindField(upper, hash);
  if (!index) return std::nullopt;
  // Done only once the field is known to exist, so a name that turns out to be a variable does not
  // move the table.
  RepositionIfWaiting(workspace, *table);
  return TableField{table, *index};
}
std::optional<TableField> CurrentField(Workspace& workspace, std::string_view upper) {
  return CurrentField(workspace, upper, NameHash(upper));
}

Value ReadUpperName(Workspace& workspace, std::string_view upper, std::size_t hash) {
  // Each retry repeats the whole lookup, current table included, so a field or variable that has
  // become available since is found.
  for (;;) {
    if (const std::optional<TableField> field = CurrentField(workspace, upper, hash)) {
      return field->table->ReadField(field->index);
    }
    if (const Value* variable = workspace.Variables().Find(upper, hash)) return *variable;
    if (!RetryNoVariable(workspace.GetFaults(), upper)) return {};
  }
}

}  // namespace

Value ReadName(Workspace& workspace, std::string_view name) {
  const UpperName upper(name);
  return ReadUpperName(workspace, upper, NameHash(upper));
}

Value ReadProgramName(Workspace& workspace, const ProgramName& name) {
  return ReadUpperName(workspace, name.Text(), name.Hash());
}

// Looks without repositioning the table or raising. A field of the same name hides the variable,
// as it does in ReadUpperName.
const Value* FindProgramVariable(Workspace& workspace, const ProgramName& name) {
  const Table* table = workspace.CurrentTable();
  if (table != nullptr && table->FindField(name.Text(), name.Hash())) return nullptr;
  return workspace.Variables().Find(name.Text(), name.Hash());
}

// The table is not consulted: when the current table has a field of this name, the field keeps its
// value and still hides the variable from plain reads.
void AssignName(Workspace& workspace, std::string_view name, Value value) {
  workspace.Variables().Set(name, std::move(value));
}

void AssignProgramName(Workspace& workspace, const ProgramName& name, Value value) {
  workspace.Variables().Set(name.Text(), name.Hash(), std::move(value));
}

Value ReadField(Workspace& workspace, std::string_view field) {
  const UpperName upper(field);
  for (;;) {
    if (const std::optional<TableField> found = CurrentField(workspace, upper)) {
      return found->table->ReadField(found->index);
    }
    if (!RetryNoVariable(workspace.GetFaults(), upper)) return {};
  }
}

void Replace(Workspace& workspace, std::string_view field, const Value& value) {
  const UpperName upper(field);
  for (;;) {
    if (const std::optional<TableField> found = CurrentField(workspace, upper)) {
      // Counted before the assignment, so an assignment that raises is counted too.
      ++workspace.Changes().field_assignments;
      found->table->AssignField(found->index, value);
      return;
    }
    if (!RetryNoVariable(workspace.GetFaults(), upper)) return;
  }
}

Value ReadAliased(Workspace& workspace, std::string_view alias, std::string_view field) {
  // Taken before the area changes, so that every way out, an exception included, makes the
  // caller's area current again.
  const CurrentAreaGuard restore(workspace);
  const int area = AreaOfWrittenAlias(workspace, alias);
  if (area == 0) return {};
  workspace.SetCurrent(area);
  // Fields only: a memory variable of the same name does not stand in for a missing field.
  return ReadField(workspace, field);
}

namespace {

// The name a `&` string holds: one name after leading spaces, trailing spaces allowed; empty for anything
// else. Only a single name is read: a column named "123" or "a+b" must never become a number or a sum.
std::string_view MacroName(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size() && text[begin] == ' ') ++begin;
  std::size_t end = begin;
  if (end < text.size() && NameStart(text[end])) {
    while (end < text.size() && NamePart(text[end])) ++end;
  }
  std::size_t rest = end;
  while (rest < text.size() && text[rest] == ' ') ++rest;
  // Anything left after the name and its trailing spaces rejects the text. For " AB1 " begin is 1,
  // end 4 and rest 5, the size, giving "AB1"; for "a+b" rest stops at 1 of 3, giving nothing. Text
  // of spaces alone passes here but yields an empty name.
  if (rest != text.size()) return {};
  return text.substr(begin, end - begin);
}

}  // namespace

Value Macro(Workspace& workspace, const Value& value) {
  Faults& faults = workspace.GetFaults();
  if (!value.IsString()) {
    RaiseMacro(faults, kGenArgument, kMacroArgumentSubcode);
    return {};
  }
  // The name is a view into the string of `value`, not a copy.
  const std::string_view name = MacroName(value.Str());
  if (name.empty()) {
    RaiseMacro(faults, kGenSyntax, kMacroSyntaxSubcode);
    return {};
  }
  return ReadName(workspace, name);
}

std::optional<FieldIndex> MacroField(Workspace& workspace, const Value& value) {
  Table* table = workspace.CurrentTable();
  if (table == nullptr || !value.IsString()) return std::nullopt;
  const std::string_view name = MacroName(value.Str());
  if (name.empty()) return std::nullopt;
  // The temporary upper-case name lasts until the lookup returns, and the result is an index that
  // does not refer to it.
  return table->FindField(UpperName(name));
}

Value ReadFieldAt(Workspace& workspace, Table& table, FieldIndex index) {
  RepositionIfWaiting(workspace, table);
  return table.ReadField(index);
}

}  // namespace tambrix::table
