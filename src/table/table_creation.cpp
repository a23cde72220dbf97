/*
 * Creates table files from rows of name, type, width and decimals, and adds records to the current
 * table. Every creation ends in CreateInCurrentArea, which checks the rows, closes the current
 * area, turns the rows into fields, creates the file and places the table in that area. The rows
 * come from the caller, from a fixed layout, or from the records of a structure file, which
 * borrows the same area and is closed before the new table takes it.
 */
#include "table/table_creation.h"

#include <algorithm>
#include <optional>

#include "table/command_error.h"
#include "table/memory_variables.h"
#include "table/name_error.h"
#include "table/navigation.h"
#include "table/relations.h"
#include "value/string_ops.h"

namespace tambrix::table {

using namespace tambrix::value;

namespace {

// The three limits act differently: a longer name is cut, a wider character field is narrowed to
// the limit, and a wider numeric field is refused.
constexpr std::size_t kMaxFieldNameLength = 63;
constexpr int kMaxNumericWidth = 255;
constexpr int kMaxCharacterWidth = 65535;

// Returns false so that a caller answering bool can raise and fail in one statement.
bool RaiseArgument(Faults& faults) {
  RunError error = MakeError("DBCMD", kGenArgument, kStructureArgumentSubcode);
  error.operation = "DBCREATE";
  faults.Raise(std::move(error));
  return false;
}

// Values past the fourth are ignored. The later steps take strings and numbers out of the row
// without asking again, so they rely on this check.
bool WellFormed(const StructureRow& row) {
  return row.size() >= 4 && row[0].IsString() && row[1].IsString() && row[2].IsNumber() &&
         row[3].IsNumber();
}

int CountOf(const Value& number) {
  const double value = number.Num().AsDouble();
  // Written as a negation so that NaN, for which every comparison is false, also gives 0. The cap
  // below comes before the cast, which would be undefined for a number too large for int; 10.9
  // gives 10.
  if (!(value > 0)) return 0;
  return value > 1.0e9 ? 1000000000 : static_cast<int>(value);
}

std::string FieldNameOf(const std::string& raw) {
  std::size_t begin = 0;
  while (begin < raw.size() &&
         (raw[begin] == ' ' || raw[begin] == '\t' || raw[begin] == '\r' || raw[begin] == '\n')) {
    ++begin;
  }
  std::size_t end = raw.size();
  while (end > begin && raw[end - 1] == ' ') --end;
  // Leading blanks, tabs and line ends go, but only spaces are taken from the end, and the cut
  // comes after the trimming: "  cust " becomes "CUST". A name of nothing but spaces comes out
  // empty.
  return UpperCase(std::string_view(raw).substr(begin, std::min(end - begin, kMaxFieldNameLength)));
}

enum class Built { kFields, kEmptyName, kRejected };

// The fields of a structure, in order; an empty name stops at once, before any later row is looked at.
Built BuildFields(Faults& faults, const std::vector<StructureRow>& structure, std::vector<Field>& fields) {
  for (const StructureRow& row : structure) {
    Field field;
    field.name = FieldNameOf(row[0].Str());
    if (field.name.empty()) return Built::kEmptyName;
    const std::string& type = row[1].Str();
    // Only the first letter counts, in either case, so "char" is taken as C. An empty type gives a
    // zero byte and falls to the default branch.
    const char letter = type.empty() ? '\0' : UpperCase(type.substr(0, 1))[0];
    switch (letter) {
      case 'C':
        field.kind = FieldKind::kCharacter;
        field.width = std::min(CountOf(row[2]), kMaxCharacterWidth);
        break;
      case 'N':
        field.kind = FieldKind::kNumeric;
        field.width = CountOf(row[2]);
        field.decimals = std::min(CountOf(row[3]), 255);
        if (field.width > kMaxNumericWidth) {
          RaiseArgument(faults);
          return Built::kRejected;
        }
        break;
      case 'L':
        field.kind = FieldKind::kLogical;
        // The width and decimals of the row are not looked at for a logical field.
        field.width = 1;
        break;
      default:
        RaiseArgument(faults);
        return Built::kRejected;
    }
    field.letter = letter;
    fields.push_back(std::move(field));
  }
  return Built::kFields;
}

bool CreateInCurrentArea(Workspace& workspace, std::string_view name,
                         const std::vector<StructureRow>& structure, std::string_view alias) {
  Faults& faults = workspace.GetFaults();
  CallGuard level(faults.Calls(), "DBCREATE");
  // All rows are checked before the area is closed, so a malformed one leaves the current table
  // open. A wrong type letter or numeric width is found only by BuildFields, when that table is
  // already closed.
  for (const StructureRow& row : structure) {
    if (!WellFormed(row)) return RaiseArgument(faults);
  }
  const int area = workspace.Current();
  workspace.CloseArea(area);
  std::vector<Field> fields;
  // An empty name and a rejected row both end here with no file made; they differ only in that the
  // rejected row has raised its error.
  if (BuildFields(faults, structure, fields) != Built::kFields) return false;
  std::unique_ptr<Table> table =
      Table::Create(faults, workspace.Files(), workspace.GetClock(), TableFileName(name), std::move(fields));
  if (!table) return false;
  return workspace.Place(area, std::move(table), alias);
}

std::vector<StructureRow> StructureExtendedLayout() {
  return {
      {Value("FIELD_NAME"), Value("C"), Value(Number::Integer(10)), Value(Number::Integer(0))},
      {Value("FIELD_TYPE"), Value("C"), Value(Number::Integer(1)), Value(Number::Integer(0))},
      {Value("FIELD_LEN"), Value("N"), Value(Number::Integer(3)), Value(Number::Integer(0))},
      {Value("FIELD_DEC"), Value("N"), Value(Number::Integer(3)), Value(Number::Integer(0))},
  };
}

// The rows of a structure-extended table, read from its first record to its end, deleted ones included.
std::optional<std::vector<StructureRow>> ReadStructureRows(Workspace& workspace, Table& source) {
  // This order is the order of a StructureRow, so the columns may stand anywhere in the source
  // file.
  static constexpr std::string_view kColumns[] = {"FIELD_NAME", "FIELD_TYPE", "FIELD_LEN", "FIELD_DEC"};
  std::vector<FieldIndex> columns;
  for (const std::string_view column : kColumns) {
    const std::optional<FieldIndex> index = source.FindField(column);
    if (!index) {
      RunError error = MakeError("BASE", kGenNoVariable, kNoVariableSubcode);
      error.operation = std::string(column);
      workspace.GetFaults().Raise(std::move(error));
      return std::nullopt;
    }
    columns.push_back(*index);
  }
  std::vector<StructureRow> rows;
  source.MoveTo(1);
  while (!source.AtEof()) {
    StructureRow row;
    for (const FieldIndex column : columns) row.push_back(source.ReadField(column));
    rows.push_back(std::move(row));
    // Stepping past the last record sets end of file and stops the loop; a source without records
    // is there from the first move and gives no rows.
    source.MoveTo(source.RecordNumber() + 1);
  }
  return rows;
}

}  // namespace

bool CreateTable(Workspace& workspace, std::string_view name, const std::vector<StructureRow>& structure,
                 std::string_view alias) {
  return CreateInCurrentArea(workspace, name, structure, alias);
}

bool CreateStructureExtended(Workspace& workspace, std::string_view name) {
  CallGuard level(workspace.GetFaults().Calls(), "__DBCREATE");
  const std::string alias = FileBaseName(TableFileName(name));
  workspace.CloseArea(workspace.Current());
  // The result is passed over, since the answer is taken from the state of the work area
  // afterwards.
  CreateInCurrentArea(workspace, name, StructureExtendedLayout(), alias);
  return Used(workspace);
}

bool CreateFromStructureExtended(Workspace& workspace, std::string_view name, std::string_view source) {
  Faults& faults = workspace.GetFaults();
  CallGuard level(faults.Calls(), "__DBCREATE");
  const std::string alias = FileBaseName(TableFileName(name));
  const int area = workspace.Current();
  workspace.CloseArea(area);

  std::unique_ptr<Table> table;
  {
    // The level lasts for the open alone, so a failure there is raised with DBUSEAREA inside
    // __DBCREATE.
    CallGuard open_level(faults.Calls(), "DBUSEAREA");
    table = Table::Open(faults, workspace.Files(), workspace.GetClock(), TableFileName(source), Access::kReadWrite);
  }
  if (!table) return false;
  if (!workspace.Place(area, std::move(table), "")) return false;
  std::optional<std::vector<StructureRow>> rows = ReadStructureRows(workspace, *workspace.TableIn(area));
  // The rows are already copied out, so the source can close here, and it does so before the
  // missing-column case returns.
  workspace.CloseArea(area);
  if (!rows) return false;

  for (StructureRow& row : *rows) {
    const std::string& type = row[1].Str();
    const bool character = !type.empty() && (type[0] == 'C' || type[0] == 'c');
    if (character && row[3].IsNumber() && row[3].Num().AsDouble() != 0) {
      // A character width too large for the three digits of FIELD_LEN is split over two columns: a
      // length of 44 with decimals of 1 means 44 + 256 = 300. The decimals are set to 0 only after
      // they are used here.
      const double width = row[2].Num().AsDouble() + 256.0 * row[3].Num().AsDouble();
      row[2] = Value(Number::Real(width, 10, 0));
      row[3] = Value(Number::Integer(0));
    }
  }
  CreateInCurrentArea(workspace, name, *rows, alias);
  return Used(workspace);
}

void Append(Workspace& workspace) {
  CallGuard level(workspace.GetFaults().Calls(), "DBAPPEND");
  if (Table* table = RequireTable(workspace, "DBAPPEND")) {
    ++workspace.Changes().appends;
    table->AppendBlank();
  }
}

void AppendRecordImage(Workspace& workspace, std::string_view image) {
  if (Table* table = workspace.CurrentTable()) {
    ++workspace.Changes().appends;
    // AppendRecord pads an image shorter than the record with spaces and cuts a longer one, so the
    // record length holds either way.
    table->AppendRecord(image);
  }
}

}  // namespace tambrix::table
