#pragma once
// Shortcuts of the KML phase. Each stands for one statement, or a run of statements, of the phase and gives
// what they give with less work, whenever the conditions it checks hold; otherwise it declines and the
// statements run as written. The phase writes millions of link lines; these keep that to a few passes over
// the matrix and a copy per line.
//
// What they must give: the same line outputs, byte for byte and in the same order; every failure raised at
// the same source line with the same error and call levels, and no failure where the statements raise none;
// the same file calls on the tables the statements read, or none that can fail or be seen; the termination
// flag looked at before every record step of the walk, ending at the same record; the tables and variables
// as the statements leave them, wherever anything later can see them.
//
// What they assume, each shown by the statements of the phase (kLineEraseCaptured to kLineAlternateOff in
// statement_lines.h), so not checked before a shortcut accepts; where the Runtime asks for it (tests), the
// phase checks at its end that the table layer counted no change that breaks P1, P3, P4 or P6
// (AssumptionCheck below):
// (P1) No table is opened or closed: no USE or CLOSE among them. A table found once stays the same table.
// (P2) The fields of an open table never change (table_file.h), nor which work area holds it.
// (P3) Only memory variables are assigned (VWORD, VCOUNT, H1, VLATIT, VLONGIT, VRECNO, VWIDTH), never a
//      field: no REPLACE among them. So no record is changed and none written back, and a table only read
//      keeps its image.
// (P4) No record is marked for deletion or recalled: no DELETE or RECALL among them. The deletion marks of
//      the geocode table are the ones the geocode phase left (kLineMarkNotLocated), in every place's walk.
// (P5) H1 is assigned at kLineAssignColumnName alone, before a place's walk (kLineSelectMatrixForPlace to
//      kLineStepSkipMatrix) starts.
// (P6) Two relations stand during the link walk: the walk's own, set at kLineWalkRelation (recno() of the
//      matrix table into the geocode table), and the geocode table's into the word table, set at
//      kLineRelateWords (recno()). Nothing in the walk reads the word table, so it only waits on its
//      relation; moving the geocode table marks it waiting, and so does moving the matrix table (marking
//      reaches grandchildren).
// (P7) The termination flag is raised by a signal, at a moment the run cannot see. Line output looks at it
//      before each line; a block of fixed lines looks at it once, before its first line. A signal that
//      arrives while a block of lines that cannot fail is written is a signal that arrived right after it.
// (P8) LOG(x) gives a value that depends on the value of x alone (not on its width), and x + 1 of a whole x
//      below 2^53 is exact: a link's width text LTRIM(STR(LOG(count + 1))) depends on a whole count alone.
//
// What each shortcut checks before it accepts is stated where it is declared. The statement each stands
// for is marked in kml_phase.cpp.
//
// Plain shortcuts (for tests) decline everything, so that the phase runs its statements as written.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/line_run.h"
#include "run/line_output.h"
#include "run/link_placemark.h"
#include "run/map_collector.h"
#include "run/mention_tally.h"
#include "run/runtime.h"
#include "table/field_tally.h"
#include "table/names.h"
#include "table/table_file.h"
#include "table/work_areas.h"
#include "value/value.h"

namespace tambrix::run {

// An assumption above found broken at the end of the phase: a fault of the program, not of its input, so it
// is no failure of the run (no alert answers it) and unwinds past Program::Run to the test that runs it.
// Its text names the assumption and what the table layer counted.
class BrokenAssumption : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// The check of P1, P3, P4 and P6 over one run of the phase, when the Runtime asks for it: the table layer's
// counts of changes (table::TableChanges) taken at the phase's start and once the walk's relation is set,
// compared at the phase's end. Two copies of a few counters: nothing beside the phase's work.
class AssumptionCheck {
 public:
  // At the phase's start.
  explicit AssumptionCheck(const Runtime& runtime);
  // Once kLineWalkRelation has set the walk's relation, from which on no relation may change (P6).
  void WalkRelationSet();
  // At the phase's end: throws BrokenAssumption naming the first assumption broken.
  void AtPhaseEnd() const;

 private:
  const table::Workspace& tables_;
  const bool on_;
  const table::TableChanges at_start_;
  std::uint64_t relation_changes_at_walk_ = 0;
  bool walk_relation_set_ = false;
};

class KmlShortcuts {
 public:
  KmlShortcuts(Runtime& runtime, LineOutput& out, const LinkPlacemarkLines& link_lines, Shortcuts use);

  // COUNT TO VCOUNT FOR TRIM(COUNTRY) == VWORD (kLineCountMentions), the mention table current and VCOUNT 0:
  // true when VCOUNT holds the count and the table stands at its end, as the count leaves them. It counts
  // with a tally of every trimmed COUNTRY, taken once for the phase (P1 to P3): the mentions equal to VWORD
  // as bytes and the others equal to it as text (mention_tally.h), which it adds to the summary as the
  // statements do. It accepts only when
  // - the mention table has a character field COUNTRY (TRIM of it is the tally's trim) and no field VWORD;
  // - VWORD, the variable, exists and holds a string (a missing one raises "Variable does not exist" and any
  //   other value "Argument error" at == on the first record, inside the count, which must raise them);
  // - the mention table takes part in no relation, so the count carries out and marks none;
  // - the count reads every record from the table's read image and writes back nothing: it can then raise
  //   nothing (DBEVAL looks at no termination flag) and makes no file call. The tally reads the same bytes
  //   from the file in blocks (the file is held exclusively); a block that cannot be read declines, with
  //   nothing raised, and the count runs as written on the image.
  // VCOUNT is always the variable, whatever the table's fields: the count assigns and reads the variable.
  bool CountMentions();

  // The link walk's relation, as kLineWalkRelation set it.
  void SetWalkRelation(value::Block relation) { walk_relation_ = std::move(relation); }
  // At the start of the walk of a place (kLineGoPastPlaceRow), with the matrix table current: finds the field
  // &h1 reads, when the matrix table has no field H1 (H1 is then the variable, unchanged in the walk: P5)
  // and the variable names one of its fields.
  void BeginPlace();
  // &h1 at the current record of the matrix table (kLineLinkTest and kLineAssignWidth), read directly;
  // nullopt when it must be evaluated as written: the field was not found, or another table is current.
  std::optional<value::Value> ColumnValue();
  // Whether ColumnValue() reads directly: a second read of the same record then gives the same value.
  bool ReadsColumnDirectly() const { return column_ && tables_.CurrentTable() == column_table_; }
  // C->(DELETED()) at kLineLinkTest; nullopt when it must be evaluated as written. False without a look for
  // a record whose texts LinkPlacemark kept: it was not marked when they were kept (kLineLinkTest let its
  // link through), and no mark changes (P4).
  std::optional<bool> OtherEndDeleted();
  // The width text LTRIM(STR(LOG(count + 1))) of a link (kLineAssignWidth); `compute` evaluates it as
  // written. Kept by whole count from 0 to 1023 (P8); any other count is computed.
  template <typename Compute>
  value::Value Width(const value::Value& count, Compute compute);
  // The link placemark's statements (link_placemark.h), the link from place i to place j: false, with nothing
  // written, when they must be written as their statements say. Accepts when VWORD, VWIDTH, VLONGIT and VLATIT
  // are memory variables holding strings (the joins as written then give them as they stand). The place at the
  // other end, read through C, is kept by record after reads that raised nothing, its texts the same at every
  // later read of that record (P1 to P3). With its texts kept nothing is read, so the whole placemark is made
  // first and written as one run of lines, the termination flag looked at before each of them, whenever none
  // of them would write out the alternate file's buffer, else line by line; otherwise its fixed lines are
  // written as blocks (P7) and the reads run between them.
  bool LinkPlacemark();
  // The texts the last link placemark LinkPlacemark wrote was written with.
  const LinkTexts& LastLink() const { return last_link_; }
  // The step's four statements (kLineStepSelectGeocode to kLineStepSkipMatrix) for the record just looked at,
  // and the passes of the link loop (kLineLinkLoopTest to kLineStepSkipMatrix) over every following
  // record whose value is not greater than 0, as one move of the matrix table: false, with nothing moved,
  // when the statements must run. Accepts when the matrix table is current in work area 1, the walked field
  // was found (BeginPlace) and has a width, the matrix table waits on nothing and its only relation is the
  // walk's (P6), and the table in work area 3 is that relation's child; the move itself declines for a field
  // that is not numeric or a table that was written (navigation.h).
  bool StepPast();

 private:
  bool CanStepPast() const;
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
  const LinkPlacemarkLines& link_lines_;
  const bool plain_;

  std::optional<MentionTally> tally_;
  const table::Table* tally_table_ = nullptr;
  bool tally_failed_ = false;  // a block could not be read: the count runs as written for the phase

  value::Block walk_relation_;
  // The field &h1 reads in the matrix table for the walk of the current place, when found.
  table::Table* column_table_ = nullptr;
  std::optional<table::FieldIndex> column_;
  bool column_has_width_ = false;

  std::vector<std::optional<value::Value>> widths_ = std::vector<std::optional<value::Value>>(1024);  // by count

  struct OtherEnd {
    const table::Table* table = nullptr;  // not yet read for this record
    std::string word;
    std::string longitude;
    std::string latitude;
    bool ordinary = true;  // none of the three holds a byte the console text writer acts on
  };
  std::vector<OtherEnd> other_ends_;         // by record number of the C table
  bool other_end_found_ = false;             // whether other_end_table_ was looked for
  table::Table* other_end_table_ = nullptr;  // the table C names, when it has a field WORD

  // The variables every link placemark reads.
  table::ProgramVariableRead vword_{"VWORD"};
  table::ProgramVariableRead vwidth_{"VWIDTH"};
  table::ProgramVariableRead vlongit_{"VLONGIT"};
  table::ProgramVariableRead vlatit_{"VLATIT"};
  LinkTexts last_link_;
  console::LineRun run_;  // a link placemark whose other end was kept, made whole before it is output
  std::string escaped_from_;  // the name EscapedWord last escaped, and its escaped text
  std::string escaped_word_;
  bool escaped_word_ordinary_ = true;
};

template <typename Compute>
value::Value KmlShortcuts::Width(const value::Value& count, Compute compute) {
  if (plain_ || !count.IsNumber() || !count.Num().is_integer || count.Num().integer < 0 ||
      count.Num().integer >= static_cast<std::int64_t>(widths_.size())) {
    return compute();
  }
  std::optional<value::Value>& kept = widths_[static_cast<std::size_t>(count.Num().integer)];
  if (!kept) kept = compute();
  return *kept;
}

}  // namespace tambrix::run
