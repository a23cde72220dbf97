#include "table/names.h"

#include "table/memory_variables.h"
#include "table/name_error.h"
#include "table/relations.h"

namespace tambrix::table {

using namespace tambrix::value;

namespace {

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

bool NameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool NamePart(char c) { return NameStart(c) || (c >= '0' && c <= '9'); }

// The field `upper` of the current table, repositioned when waiting on a relation; nullptr when there is none.
Table* FieldTable(Workspace& workspace, std::string_view upper, std::size_t hash, int& index) {
  Table* table = workspace.CurrentTable();
  if (table == nullptr) return nullptr;
  index = table->FieldIndex(upper, hash);
  if (index < 0) return nullptr;
  RepositionIfWaiting(workspace, *table);
  return table;
}
Table* FieldTable(Workspace& workspace, std::string_view upper, int& index) {
  return FieldTable(workspace, upper, NameHash(upper), index);
}

Value ReadUpperName(Workspace& workspace, std::string_view upper, std::size_t hash) {
  for (;;) {
    int index = -1;
    if (Table* table = FieldTable(workspace, upper, hash, index)) return table->ReadField(index);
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

const Value* FindProgramVariable(Workspace& workspace, const ProgramName& name) {
  const Table* table = workspace.CurrentTable();
  if (table != nullptr && table->FieldIndex(name.Text(), name.Hash()) >= 0) return nullptr;
  return workspace.Variables().Find(name.Text(), name.Hash());
}

void AssignName(Workspace& workspace, std::string_view name, Value value) {
  workspace.Variables().Set(name, std::move(value));
}

void AssignProgramName(Workspace& workspace, const ProgramName& name, Value value) {
  workspace.Variables().Set(name.Text(), name.Hash(), std::move(value));
}

Value ReadField(Workspace& workspace, std::string_view field) {
  const UpperName upper(field);
  for (;;) {
    int index = -1;
    if (Table* table = FieldTable(workspace, upper, index)) return table->ReadField(index);
    if (!RetryNoVariable(workspace.GetFaults(), upper)) return {};
  }
}

void Replace(Workspace& workspace, std::string_view field, const Value& value) {
  const UpperName upper(field);
  for (;;) {
    int index = -1;
    if (Table* table = FieldTable(workspace, upper, index)) {
      table->AssignField(index, value);
      return;
    }
    if (!RetryNoVariable(workspace.GetFaults(), upper)) return;
  }
}

Value ReadAliased(Workspace& workspace, std::string_view alias, std::string_view field) {
  const CurrentAreaGuard restore(workspace);
  const int area = AreaOfWrittenAlias(workspace, alias);
  if (area == 0) return {};
  workspace.SetCurrent(area);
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
  const std::string_view name = MacroName(value.Str());
  if (name.empty()) {
    RaiseMacro(faults, kGenSyntax, kMacroSyntaxSubcode);
    return {};
  }
  return ReadName(workspace, name);
}

int MacroFieldIndex(Workspace& workspace, const Value& value) {
  Table* table = workspace.CurrentTable();
  if (table == nullptr || !value.IsString()) return -1;
  const std::string_view name = MacroName(value.Str());
  if (name.empty()) return -1;
  return table->FieldIndex(UpperName(name));
}

Value ReadFieldAt(Workspace& workspace, Table& table, int index) {
  RepositionIfWaiting(workspace, table);
  return table.ReadField(index);
}

}  // namespace tambrix::table
