/*
 * Keeps track of which table is open in which work area and under which alias, and resolves
 * numbers, letters and aliases to areas. Place enters a table in the owning map, in the pointer
 * vector indexed by area and, when it has an alias, in the alias map; CloseArea takes it out
 * again, so the three must change together. UseArea empties the current area before it opens and
 * places the new table. The selecting functions resolve their argument first and turn a number out
 * of range into the lowest empty area.
 */
#include "table/work_areas.h"

#include "table/command_error.h"
#include "table/name_error.h"
#include "table/relations.h"
#include "value/string_ops.h"

namespace tambrix::table {

using namespace tambrix::value;

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A leading digit is refused because ParseAreaString takes a string that starts with one for an
// area number: _TMP1 passes, 1TMP does not.
bool LegalAlias(std::string_view alias) {
  if (alias.empty() || !(IsLetter(alias[0]) || alias[0] == '_')) return false;
  for (char c : alias) {
    if (!(IsLetter(c) || IsDigit(c) || c == '_')) return false;
  }
  return true;
}

// The work area of a lone letter: A to K are 1 to 11, M the pseudo area; 0 for anything else.
int LetterArea(char letter) {
  // A small c becomes C and gives 3; L lies between K and M and gives 0.
  const char upper = (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 'a' + 'A') : letter;
  if (upper >= 'A' && upper <= 'K') return upper - 'A' + 1;
  if (upper == 'M') return kPseudoWorkArea;
  return 0;
}

// True only when the handler answers Retry. The callers then look the alias up again, so a table
// opened under it in the meantime is found.
bool RetryAliasMissing(Faults& faults, std::string_view operation) {
  RunError error = MakeError("BASE", kGenNoAlias, kNoAliasSubcode);
  error.operation = std::string(operation);
  error.can_retry = true;
  return faults.Raise(std::move(error)).answer == Answer::kRetry;
}

// What ParseAreaString answers for an alias that was never found.
constexpr int kAliasNotFound = -2;

// The area number a string names, before the out-of-range rule (-1 for a number past the last area);
// kAliasNotFound when the alias was not found. A plain int, not an optional: the area is selected twice for
// every record pair of the link walk, and an optional's two parts read back as one cost a stall each time.
int ParseAreaString(Workspace& workspace, std::string_view which) {
  std::size_t start = 0;
  while (start < which.size() && which[start] == ' ') ++start;
  const std::string_view rest = which.substr(start);
  if (!rest.empty() && IsDigit(rest[0])) {
    std::int64_t number = 0;
    for (std::size_t i = 0; i < rest.size() && IsDigit(rest[i]); ++i) {
      number = number * 10 + (rest[i] - '0');
      // Returning here also keeps a long run of digits from overflowing. 65535 itself passes, and
      // the caller decides what it means.
      if (number > kPseudoWorkArea) return -1;  // out of range: the lowest empty work area
    }
    return static_cast<int>(number);
  }
  // A space ends the letter, so B followed by blanks is area 2, while BC is looked up as an alias.
  if (!rest.empty() && (rest.size() == 1 || rest[1] == ' ')) {
    if (const int area = LetterArea(rest[0]); area != 0) return area;
  }
  for (;;) {
    if (const int area = workspace.AreaOfAlias(rest); area != 0) return area;
    if (!RetryAliasMissing(workspace.GetFaults(), which)) return kAliasNotFound;
  }
}

}  // namespace

Workspace::Workspace(Faults& faults, FileSystem& files, Clock& clock)
    : faults_(faults), files_(files), clock_(clock) {}

Workspace::~Workspace() = default;

int Workspace::LowestEmptyArea() const {
  int area = 1;
  // The map runs in ascending order, so the first number that differs from the count marks the
  // gap: with 1, 2 and 4 in use the answer is 3.
  for (const auto& [number, table] : areas_) {
    if (number != area) break;
    ++area;
  }
  return area;
}

int Workspace::AreaOfAlias(std::string_view alias) const {
  const auto found = aliases_.find(UpperName(TrimRight(alias)).View());
  return found == aliases_.end() ? 0 : found->second;
}

bool Workspace::Place(int area, std::unique_ptr<Table> table, std::string_view alias) {
  ++changes_.opens;  // every table opened or created reaches a work area here
  const std::string name = UpperCase(TrimRight(alias));
  if (!name.empty()) {
    RunError error;
    bool refused = false;
    if (!LegalAlias(name)) {
      error = MakeError("DBCMD", kGenAliasIllegal, kAliasIllegalSubcode);
      refused = true;
    } else if (aliases_.contains(name) || (name.size() == 1 && LetterArea(name[0]) != 0)) {
      // A lone A to K or M counts as taken even when no table has it, since ParseAreaString would
      // read it as an area and never reach the alias. L is free.
      error = MakeError("DBCMD", kGenAliasInUse, kAliasInUseSubcode);
      refused = true;
    }
    if (refused) {
      error.operation = name;
      error.can_default = true;
      // Matches the open counted on entry. The table is closed and released before the raise, so
      // the handler runs with it already gone.
      ++changes_.closes;
      table->Close();
      table.reset();
      faults_.Raise(std::move(error));
      return false;
    }
    aliases_.emplace(name, area);
  }
  table->SetAlias(name);
  table->SetArea(area);
  // Area 5 needs six entries, as index 0 is there too.
  if (by_area_.size() <= static_cast<std::size_t>(area)) by_area_.resize(static_cast<std::size_t>(area) + 1);
  by_area_[static_cast<std::size_t>(area)] = table.get();
  areas_[area] = std::move(table);
  return true;
}

void Workspace::CloseArea(int area) {
  const auto found = areas_.find(area);
  if (found == areas_.end()) return;
  // Relations are detached while the table can still be found through the workspace.
  DetachRelations(*this, *found->second);
  std::unique_ptr<Table> table = std::move(found->second);
  // From here on lookups no longer find the table, while the local pointer keeps it alive for its
  // alias and its close.
  areas_.erase(found);
  by_area_[static_cast<std::size_t>(area)] = nullptr;
  if (!table->Alias().empty()) aliases_.erase(table->Alias());
  ++changes_.closes;
  table->Close();
}

std::vector<Table*> Workspace::OpenTables() const {
  std::vector<Table*> tables;
  tables.reserve(areas_.size());
  for (const auto& [number, table] : areas_) tables.push_back(table.get());
  return tables;
}

bool UseArea(Workspace& workspace, std::string_view name) { return UseArea(workspace, name, Access::kReadWrite); }

bool UseArea(Workspace& workspace, std::string_view name, Access access) {
  CallGuard level(workspace.GetFaults().Calls(), "DBUSEAREA");
  const int area = workspace.Current();
  // Closing first also frees the alias, so a file can be opened again in its own area without a
  // clash.
  workspace.CloseArea(area);
  const std::string file_name = TableFileName(name);
  std::unique_ptr<Table> table =
      Table::Open(workspace.GetFaults(), workspace.Files(), workspace.GetClock(), file_name, access);
  if (!table) return false;
  return workspace.Place(area, std::move(table), FileBaseName(file_name));
}

void SelectArea(Workspace& workspace, std::string_view which) {
  CallGuard level(workspace.GetFaults().Calls(), "DBSELECTAREA");
  const int area = ParseAreaString(workspace, which);
  if (area == kAliasNotFound) return;  // nothing is selected
  workspace.SetCurrent(area >= 1 && area <= kLastWorkArea ? area : workspace.LowestEmptyArea());
}

void SelectArea(Workspace& workspace, std::int64_t number) {
  CallGuard level(workspace.GetFaults().Calls(), "DBSELECTAREA");
  // The range is checked in 64 bits, before the cast could cut a large number down to a valid one.
  workspace.SetCurrent(number >= 1 && number <= kLastWorkArea ? static_cast<int>(number)
                                                              : workspace.LowestEmptyArea());
}

int AreaOfString(Workspace& workspace, std::string_view which) {
  const int area = ParseAreaString(workspace, which);
  if (area == kAliasNotFound) return 0;
  return area >= 1 && area <= kPseudoWorkArea ? area : workspace.LowestEmptyArea();
}

// The alias is tried before the letter, the reverse of ParseAreaString; the two agree because
// Place refuses the letters that name areas.
int FindWrittenAlias(const Workspace& workspace, std::string_view alias) {
  if (const int area = workspace.AreaOfAlias(alias); area != 0) return area;
  const std::string_view name = TrimRight(alias);
  return name.size() == 1 ? LetterArea(name[0]) : 0;
}

int AreaOfWrittenAlias(Workspace& workspace, std::string_view alias) {
  for (;;) {
    if (const int area = FindWrittenAlias(workspace, alias); area != 0) return area;
    if (!RetryAliasMissing(workspace.GetFaults(), alias)) return 0;
  }
}

// Gives nullptr whatever the handler answers, so the caller has to stop there.
Table* RaiseNoTable(Workspace& workspace, std::string_view operation) {
  RunError error = MakeError("DBCMD", kGenNoWorkarea, kNoWorkareaSubcode);
  error.operation = std::string(operation);
  workspace.GetFaults().Raise(std::move(error));
  return nullptr;
}

bool Used(const Workspace& workspace) { return workspace.CurrentTable() != nullptr; }

void CommitAll(Workspace& workspace) {
  CallGuard level(workspace.GetFaults().Calls(), "DBCOMMITALL");
  for (Table* table : workspace.OpenTables()) table->Commit();
}

// A parent must go before its child, and closing it detaches its relations. If area 1 is the child
// of area 2, the first pass skips 1 and closes 2, and the second closes 1.
void CloseAll(Workspace& workspace) {
  CallGuard level(workspace.GetFaults().Calls(), "DBCLOSEALL");
  for (;;) {
    // A fresh list for each pass, since CloseArea erases from the map behind it.
    const std::vector<Table*> tables = workspace.OpenTables();
    if (tables.empty()) break;
    bool skipped = false;
    bool closed = false;
    for (Table* table : tables) {
      if (table->Links().as_child > 0) {
        skipped = true;
        continue;
      }
      workspace.CloseArea(table->Area());
      closed = true;
    }
    if (!skipped) break;
    // A pass that skipped tables and closed none would repeat forever.
    if (!closed) {
      // Relations in a ring: every table is someone's child. Close them in order all the same.
      for (Table* table : workspace.OpenTables()) workspace.CloseArea(table->Area());
      break;
    }
  }
  workspace.SetCurrent(1);
}

}  // namespace tambrix::table
