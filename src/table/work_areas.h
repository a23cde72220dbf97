#pragma once
// The process-wide table state: work areas 1 to 65534 (and the pseudo area 65535, which never holds a
// table), the current work area, the aliases of the open tables and the memory variables. One Workspace
// lives for the whole program; tests make their own. Operations named after the program's built-ins push
// their call level ("DBUSEAREA", "DBSELECTAREA", "DBCLOSEALL", ...) and raise through the Workspace's Faults.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "table/memory_variables.h"
#include "table/table_file.h"
#include "value/clock.h"
#include "value/faults.h"

namespace tambrix::table {

inline constexpr int kLastWorkArea = 65534;
inline constexpr int kPseudoWorkArea = 65535;

// How often the tables were changed in the ways a caller may rely on a stretch of the run not to change them
// (the KML phase's shortcuts do: run/kml_shortcuts.h), each counted where the change happens, so that the
// caller can compare the counts at the stretch's start and end. A count is only ever incremented.
struct TableChanges {
  std::uint64_t opens = 0;              // a table opened or created into a work area
  std::uint64_t closes = 0;             // a table closed
  std::uint64_t field_assignments = 0;  // a field of a record assigned (REPLACE)
  std::uint64_t appends = 0;            // a record appended
  std::uint64_t deletion_marks = 0;     // a record marked for deletion, or the marked ones packed away
  std::uint64_t relation_changes = 0;   // a relation set, or a table's relations removed
};

class Workspace {
 public:
  // Tables are opened and created through `files`, and their headers dated by `clock`; both must outlive the
  // Workspace.
  Workspace(value::Faults& faults, value::FileSystem& files, value::Clock& clock);
  // Releases every descriptor without writing; CloseAll() is the orderly end.
  ~Workspace();
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  value::Faults& GetFaults() { return faults_; }
  value::FileSystem& Files() { return files_; }
  value::Clock& GetClock() { return clock_; }
  MemoryVariables& Variables() { return variables_; }
  TableChanges& Changes() { return changes_; }
  const TableChanges& Changes() const { return changes_; }

  int Current() const { return current_; }
  // Makes `area` current as it is (1..65535); the selection rules are SelectArea's.
  void SetCurrent(int area) { current_ = area; }

  // The table in `area`, or nullptr. Inline: every field read and record step asks for the current table.
  Table* TableIn(int area) const {
    return area >= 0 && static_cast<std::size_t>(area) < by_area_.size() ? by_area_[static_cast<std::size_t>(area)]
                                                                          : nullptr;
  }
  Table* CurrentTable() const { return TableIn(current_); }
  // The lowest-numbered work area without a table.
  int LowestEmptyArea() const;
  // The work area of the table open under `alias` (any case), or 0.
  int AreaOfAlias(std::string_view alias) const;

  // Puts `table` into `area` under `alias` (upper-cased, trailing spaces removed; empty for none). Raises
  // "Illegal characters in alias" or "Alias already in use" (default only) and then closes the table
  // without writing and returns false.
  bool Place(int area, std::unique_ptr<Table> table, std::string_view alias);
  // Closes the table in `area` (relations detached, pending writes done); nothing for an empty area.
  void CloseArea(int area);
  // Every open table, ascending by work area.
  std::vector<Table*> OpenTables() const;

 private:
  value::Faults& faults_;
  value::FileSystem& files_;
  value::Clock& clock_;
  int current_ = 1;
  std::map<int, std::unique_ptr<Table>> areas_;
  // The same tables indexed by work area (nullptr where empty, up to the highest area used): every name
  // read and record step of a walk asks for the current table.
  std::vector<Table*> by_area_;
  std::map<std::string, int, std::less<>> aliases_;
  MemoryVariables variables_;
  TableChanges changes_;
};

// Makes the work area that was current at its construction current again when it goes, however the
// operation that evaluated expressions or read another work area returns or unwinds.
class CurrentAreaGuard {
 public:
  explicit CurrentAreaGuard(Workspace& workspace) : workspace_(workspace), area_(workspace.Current()) {}
  ~CurrentAreaGuard() { workspace_.SetCurrent(area_); }
  CurrentAreaGuard(const CurrentAreaGuard&) = delete;
  CurrentAreaGuard& operator=(const CurrentAreaGuard&) = delete;

 private:
  Workspace& workspace_;
  int area_;
};

// DBUSEAREA: closes the current area's table, then opens `name` (".dbf" added by the file-name rule) under
// the alias taken from the file name. True when the table is open afterwards; after any failure the area
// is empty and no descriptor stays open. Opened for reading and writing, or as `access` says (the read-only
// flag of DBUSEAREA).
bool UseArea(Workspace& workspace, std::string_view name);
bool UseArea(Workspace& workspace, std::string_view name, Access access);

// DBSELECTAREA with a string: digits give the number, a lone letter A to K gives 1 to 11 (M the pseudo
// area), otherwise an alias ("Alias does not exist", retry only). 0, numbers above 65534 and the pseudo
// area select the lowest empty work area.
void SelectArea(Workspace& workspace, std::string_view which);
// DBSELECTAREA with a number: 1..65534 as given, anything else the lowest empty work area.
void SelectArea(Workspace& workspace, std::int64_t number);

// The work area a string names (the target of DBSETRELATION): as SelectArea with a string, but the
// pseudo area stays 65535 and nothing is selected. 0 when the alias failure was not retried to success.
int AreaOfString(Workspace& workspace, std::string_view which);

// The work area an alias written in the program names (`B`, `C`, an alias): an open table's alias first,
// then A..K as 1..11 and M as 65535; else "Alias does not exist" (retry only, the alias as operation).
int AreaOfWrittenAlias(Workspace& workspace, std::string_view alias);
// The same area without raising anything: 0 where AreaOfWrittenAlias would raise.
int FindWrittenAlias(const Workspace& workspace, std::string_view alias);

// The current table, or nullptr after raising "Workarea not in use" (DBCMD 35/2001, no retry, no default)
// with `operation`, for the operations that need one (RaiseNoTable raises it and gives nullptr).
Table* RaiseNoTable(Workspace& workspace, std::string_view operation);
inline Table* RequireTable(Workspace& workspace, std::string_view operation) {
  if (Table* table = workspace.CurrentTable()) return table;
  return RaiseNoTable(workspace, operation);
}

// USED: true when the current work area holds a table.
bool Used(const Workspace& workspace);

// DBCOMMITALL: every open table's pending writes written and a written table committed to the disk, each
// as its close would (a failure raises its Write error, Quit only); the tables stay open.
void CommitAll(Workspace& workspace);

// DBCLOSEALL: passes in ascending work-area order closing each table that is no child of a relation,
// until a pass skips none; then work area 1 is current.
void CloseAll(Workspace& workspace);

}  // namespace tambrix::table
