#pragma once
// Shortcuts of the KML phase. Each stands for one statement, or a run of statements, of the phase and gives
// what they give with less work, whenever the conditions it checks hold; otherwise it declines and the
// statements run as written. The phase writes millions of link lines; these keep that to a few passes over
// the matrix and a copy per line.
//
// What they may assume, for the whole phase: no table is opened or closed; the fields of an open table never
// change; the phase assigns memory variables only, never a field of a table; the relation of the link walk is
// the one the phase sets, recno() of the matrix table into the geocode table.
//
// What they must give: the same line outputs, byte for byte and in the same order; every failure raised at
// the same source line with the same error, and no failure where the statements raise none; the termination
// flag looked at before every record step of the walk, ending at the same record; the tables and variables
// as the statements leave them, wherever anything later can see them.
//
// Plain shortcuts (for tests) decline everything, so that the phase runs its statements as written.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run/line_output.h"
#include "run/runtime.h"
#include "table/field_tally.h"
#include "table/names.h"
#include "value/value.h"

namespace tambrix::run {

class KmlShortcuts {
 public:
  KmlShortcuts(Runtime& runtime, LineOutput& out, Shortcuts use);

  // COUNT TO VCOUNT FOR TRIM(COUNTRY) == VWORD (line 84), the mention table current and VCOUNT 0: true when
  // VCOUNT holds the count and the table stands at its end, as the count leaves them.
  bool CountMentions();

  // The link walk's relation, as line 101 set it.
  void SetWalkRelation(value::Block relation) { walk_relation_ = std::move(relation); }
  // At the start of the walk of a place (line 111), with the matrix table current.
  void BeginPlace();
  // &h1 at the current record of the matrix table (lines 113 and 114), read directly; nullopt when it must
  // be evaluated as written.
  std::optional<value::Value> ColumnValue();
  // Whether ColumnValue() reads directly: a second read of the same record then gives the same value.
  bool ReadsColumnDirectly() const { return column_index_ >= 0 && tables_.CurrentTable() == column_table_; }
  // C->(DELETED()) at line 113, the place at the other end found once for the phase; nullopt when it must
  // be evaluated as written.
  std::optional<bool> OtherEndDeleted();
  // The width text LTRIM(STR(LOG(count + 1))) of a link; `compute` evaluates it as written.
  template <typename Compute>
  value::Value Width(const value::Value& count, Compute compute);
  // L1 to L20 of the link from place i to place j (lines 115 to 134): false, with nothing written, when
  // they must be written as their statements say.
  bool LinkPlacemark();
  // Lines 136 to 139 for the record just looked at, and the passes of lines 112 to 139 over every following
  // record whose value is not greater than 0, as one move of the matrix table: false, with nothing moved,
  // when the statements must run.
  bool StepPast();

 private:
  bool CanStepPast();
  const std::string& EscapedWord(std::string_view word);
  struct OtherEnd;
  struct OtherEndRecord {
    table::Table* table = nullptr;
    std::int64_t record = 0;
    bool operator==(const OtherEndRecord&) const = default;
  };
  table::Table* OtherEndTable();
  OtherEndRecord LocateOtherEnd();
  const OtherEnd* KeptOtherEnd(const OtherEndRecord& at) const;
  void KeepOtherEnd(const OtherEndRecord& at, std::uint64_t raised_before, std::string word, std::string longitude,
                    std::string latitude);

  Runtime& runtime_;
  table::Workspace& tables_;
  value::Faults& faults_;
  LineOutput& out_;
  const bool plain_;

  std::optional<table::TrimmedCounts> tally_;
  const table::Table* tally_table_ = nullptr;

  value::Block walk_relation_;
  // The field &h1 reads in the matrix table for the walk of the current place, when found.
  table::Table* column_table_ = nullptr;
  int column_index_ = -1;

  std::vector<std::optional<value::Value>> widths_ = std::vector<std::optional<value::Value>>(1024);  // by whole count

  struct OtherEnd {
    const table::Table* table = nullptr;  // not yet read for this record
    std::string word;
    std::string longitude;
    std::string latitude;
  };
  std::vector<OtherEnd> other_ends_;  // by record number of the C table
  bool other_end_found_ = false;      // whether other_end_table_ was looked for
  table::Table* other_end_table_ = nullptr;  // the table C names, when it has a field WORD

  // The variables every link placemark reads.
  table::ProgramVariableRead vword_{"VWORD"};
  table::ProgramVariableRead vwidth_{"VWIDTH"};
  table::ProgramVariableRead vlongit_{"VLONGIT"};
  table::ProgramVariableRead vlatit_{"VLATIT"};
  std::string escaped_from_;  // the name EscapedWord last escaped, and its escaped text
  std::string escaped_word_;

  // The fixed lines of a link placemark: sixteen of its twenty lines, in four blocks.
  const FixedLines link_head_{
      115, {"     <Placemark>", "       <visibility>1</visibility>", "       <open>0</open>", "       <description>"}};
  const FixedLines link_style_{
      120, {"       </description>", "       <Style>", "          <LineStyle>", "            <color>ffff55ff</color>"}};
  const FixedLines link_line_{125,
                              {"          </LineStyle>", "        </Style>", "        <LineString>",
                               "        <tessellate>1</tessellate>", "        <coordinates>"}};
  const FixedLines link_tail_{132, {"        </coordinates>", "        </LineString>", "      </Placemark>"}};
};

template <typename Compute>
value::Value KmlShortcuts::Width(const value::Value& count, Compute compute) {
  // For a whole count the text depends on the count alone and nothing raises, and a matrix holds few
  // different small counts.
  if (plain_ || !count.IsNumber() || !count.Num().is_integer || count.Num().integer < 0 ||
      count.Num().integer >= static_cast<std::int64_t>(widths_.size())) {
    return compute();
  }
  std::optional<value::Value>& kept = widths_[static_cast<std::size_t>(count.Num().integer)];
  if (!kept) kept = compute();
  return *kept;
}

}  // namespace tambrix::run
