#include "run/kml_shortcuts.h"

#include <string>

#include "console/ordinary_run.h"
#include "run/kml_text.h"
#include "run/run_constants.h"
#include "run/statement_lines.h"
#include "run/statements.h"
#include "table/memory_variables.h"
#include "table/navigation.h"
#include "table/relations.h"
#include "table/table_file.h"
#include "value/string_ops.h"

namespace tambrix::run {

using namespace tambrix::value;
using namespace tambrix::table;
using namespace tambrix::console;

namespace {

// A link placemark made whole is output from kLineLinkHead on, one line after the other: its groups of fixed
// lines (4, 4, 5 and 3 of them, link_placemark.h) and its computed lines lie on consecutive lines.
static_assert(kLineLinkNames == kLineLinkHead + 4 && kLineLinkStyle == kLineLinkNames + 1 &&
              kLineLinkWidth == kLineLinkStyle + 4 && kLineLinkLineString == kLineLinkWidth + 1 &&
              kLineLinkFrom == kLineLinkLineString + 5 && kLineLinkTo == kLineLinkFrom + 1 &&
              kLineLinkTail == kLineLinkTo + 1);

std::string Text(const Value& value) { return value.IsString() ? value.Str() : std::string(); }

// The text of LTRIM(STR(value)) of a number, without leading spaces; empty where that gives no string.
std::string LTrimStrText(Faults& faults, const Value& number) { return Text(LTrim(faults, Str(faults, number))); }

// The string a variable holds, when the read of `name` gives a memory variable holding a string.
const std::string* VariableText(Workspace& tables, ProgramVariableRead& read) {
  const Value* variable = read.Find(tables);
  return variable != nullptr && variable->IsString() ? &variable->Str() : nullptr;
}

}  // namespace

AssumptionCheck::AssumptionCheck(const Runtime& runtime)
    : tables_(runtime.tables),
      on_(runtime.assumption_checks == AssumptionChecks::kOn),
      at_start_(runtime.tables.Changes()) {}

void AssumptionCheck::WalkRelationSet() {
  relation_changes_at_walk_ = tables_.Changes().relation_changes;
  walk_relation_set_ = true;
}

void AssumptionCheck::AtPhaseEnd() const {
  if (!on_) return;
  const TableChanges& now = tables_.Changes();
  auto check = [](const char* assumption, std::uint64_t before, std::uint64_t after, const char* change) {
    if (after == before) return;
    const std::uint64_t count = after - before;
    throw BrokenAssumption(std::string("the KML phase broke its shortcuts' assumption ") + assumption + ": " +
                           std::to_string(count) + " " + change + (count == 1 ? "" : "s") + " while it ran");
  };
  check("(P1) no table is opened or closed", at_start_.opens, now.opens, "table open");
  check("(P1) no table is opened or closed", at_start_.closes, now.closes, "table close");
  check("(P3) only memory variables are assigned, never a field", at_start_.field_assignments,
        now.field_assignments, "field assignment");
  check("(P3) only memory variables are assigned, never a field", at_start_.appends, now.appends,
        "record append");
  check("(P4) no record is marked for deletion or recalled", at_start_.deletion_marks, now.deletion_marks,
        "deletion mark");
  check("(P6) the relations stand as set when the link walk starts",
        walk_relation_set_ ? relation_changes_at_walk_ : at_start_.relation_changes, now.relation_changes,
        "relation change");
}

KmlShortcuts::KmlShortcuts(Runtime& runtime, LineOutput& out, const LinkPlacemarkLines& link_lines, Shortcuts use)
    : runtime_(runtime),
      tables_(runtime.tables),
      faults_(runtime.faults),
      out_(out),
      link_lines_(link_lines),
      plain_(use == Shortcuts::kPlain) {}

// Stands for the count at kLineCountMentions (KmlWriter::CountMentions).
bool KmlShortcuts::CountMentions() {
  Table* mentions = tables_.CurrentTable();
  if (plain_ || tally_failed_ || mentions == nullptr || mentions->FindField("VWORD")) return false;
  const RelationLinks& links = mentions->Links();
  if (links.pending != nullptr || links.as_child != 0 || !links.as_parent.empty()) return false;
  if (!mentions->ReadsFromImageAlone()) return false;
  // Read without raising: a VWORD missing must fail inside the count, at its call levels.
  const Value* word = FindProgramVariable(tables_, "VWORD");
  if (word == nullptr || !word->IsString()) return false;
  if (!tally_ || tally_table_ != mentions) {
    // Counted ahead since the table was opened (conversion_run.cpp), else here.
    std::optional<TrimmedCounts> counts;
    if (runtime_.mentions_ahead) counts = runtime_.mentions_ahead->Take(*mentions, "COUNTRY");
    runtime_.mentions_ahead.reset();
    if (!counts) counts = CountTrimmedEquals(tables_, "COUNTRY", runtime_.work_threads);
    tally_.reset();
    if (counts) tally_.emplace(*counts, mentions->CodePageMark());
    tally_table_ = mentions;
    // Nothing it reads changes in the phase (P1 to P3): a tally not taken is not tried again.
    tally_failed_ = !tally_;
  }
  if (!tally_) return false;
  const MentionTally::Count count = tally_->Of(word->Str());
  AssignProgramName(tables_, "VCOUNT", Whole(count.as_bytes + count.as_text));
  runtime_.summary.AddMatchedAsText(count.as_text);
  GoToRecord(tables_, *mentions, mentions->RecordCount() + 1);
  ++runtime_.shortcuts_taken;
  return true;
}

// Stands for &h1 at kLineLinkTest and kLineAssignWidth (KmlWriter::ColumnValue); H1 is not assigned in the
// walk (P5).
void KmlShortcuts::BeginPlace() {
  column_table_ = nullptr;
  column_.reset();
  column_has_width_ = false;
  Table* table = tables_.CurrentTable();
  if (plain_ || table == nullptr || table->FindField("H1")) return;
  const Value* h1 = tables_.Variables().Find("H1");
  if (h1 == nullptr) return;
  column_table_ = table;
  column_ = MacroField(tables_, *h1);
  column_has_width_ = column_ && table->FieldAt(*column_).width > 0;
}

std::optional<Value> KmlShortcuts::ColumnValue() {
  if (!ReadsColumnDirectly()) return std::nullopt;
  return ReadFieldAt(tables_, *column_table_, *column_);
}

// Stands for C->(DELETED()) at kLineLinkTest (KmlWriter::OtherEndDeleted).
std::optional<bool> KmlShortcuts::OtherEndDeleted() {
  Table* table = plain_ ? nullptr : OtherEndTable();
  if (table == nullptr) return std::nullopt;
  if (KeptOtherEnd(LocateOtherEnd()) != nullptr) return false;
  return table->IsDeleted();
}

// SELECT 3, SKIP, SELECT 1, SKIP, which end every pass, have exactly the net effect of moving the matrix table
// one record on, when it is current in work area 1, waits on nothing, and its only relation is the walk's
// into the table in work area 3: that leaves the table in work area 3 waiting on the walk's relation again,
// as the second SKIP does. That table's moves in between are never seen: it waits again before anything can
// look at it, and the relation that moves it (recno() of the matrix table) changes nothing else; it has no
// changed record to write back either, as being marked waiting wrote it and the walk assigns none of its
// fields (P3). The geocode table's own child, the word table, waits on its relation either way (P6). The
// first SKIP's look at the termination flag is left to the second's: between them nothing is written and
// the matrix table stands still, so ending at either leaves the same.
bool KmlShortcuts::CanStepPast() const {
  if (!column_has_width_ || tables_.Current() != kMatrixArea || tables_.CurrentTable() != column_table_) {
    return false;
  }
  const Table* geocode = tables_.TableIn(kGeocodeArea);
  return geocode != nullptr && RelatedOnlyBy(*column_table_, walk_relation_, *geocode);
}

// Stands for the step's four statements (kLineStepSelectGeocode to kLineStepSkipMatrix) and the passes of the
// link loop it steps past (KmlWriter::LinksOfPlace).
bool KmlShortcuts::StepPast() {
  if (!CanStepPast()) return false;
  At(runtime_, kLineStepSkipMatrix);
  if (!SkipWhileNotPositive(tables_, *column_)) Skip(tables_, 1);  // CanStepPast: column_ has a width
  ++runtime_.shortcuts_taken;
  return true;
}

const std::string& KmlShortcuts::EscapedWord(std::string_view word) {
  if (word != escaped_from_) {
    escaped_from_.assign(word);
    escaped_word_ = EscapeCdataText(word);
    escaped_word_ordinary_ = OrdinaryRun(escaped_word_) == escaped_word_.size();
  }
  return escaped_word_;
}

// The table the alias C names, when it has a field WORD; nullptr when it names none or it has no such field
// (the reads as written then raise). Found once: nothing in the phase opens or closes a table.
Table* KmlShortcuts::OtherEndTable() {
  if (!other_end_found_) {
    const int area = FindWrittenAlias(tables_, "C");
    Table* table = area == 0 ? nullptr : tables_.TableIn(area);
    constexpr ProgramName kWord("WORD");
    other_end_table_ = table != nullptr && table->FindField(kWord.Text(), kWord.Hash()) ? table : nullptr;
    other_end_found_ = true;
  }
  return other_end_table_;
}

// The table C names and the record it stands on, after carrying out its pending relation as reading its
// field WORD would; no table where OtherEndTable() gives none, or at its end.
KmlShortcuts::OtherEndRecord KmlShortcuts::LocateOtherEnd() {
  Table* table = OtherEndTable();
  if (table == nullptr) return {};
  // The walk's own relation is carried out as relations.cpp carries it out, without evaluating recno() in the
  // matrix table's work area: while that table waits on nothing, recno() there is its record number, and it
  // raises nothing. Every link asks, after every move of the matrix table.
  const Relation* pending = table->Links().pending;
  if (pending != nullptr && pending->expression == walk_relation_ && pending->parent->Links().pending == nullptr) {
    table->Links().pending = nullptr;
    const Table& parent = *pending->parent;
    GoToRecord(tables_, *table, parent.AtEof() ? 0 : parent.RecordNumber());
  }
  RepositionIfWaiting(tables_, *table);
  if (table->AtEof()) return {};
  return {table, table->RecordNumber()};
}

// The texts kept for `at`: they are what the reads would give, as the phase changes no field of any table.
// nullptr when the reads must run.
const KmlShortcuts::OtherEnd* KmlShortcuts::KeptOtherEnd(const OtherEndRecord& at) const {
  if (at.table == nullptr || at.record >= static_cast<std::int64_t>(other_ends_.size())) return nullptr;
  const OtherEnd& kept = other_ends_[static_cast<std::size_t>(at.record)];
  return kept.table == at.table ? &kept : nullptr;
}

// Keeps what the reads as written gave for `at`, when they raised nothing and C still stands there.
void KmlShortcuts::KeepOtherEnd(const OtherEndRecord& at, std::uint64_t raised_before, std::string word,
                                std::string longitude, std::string latitude) {
  if (at.table == nullptr || faults_.RaisedCount() != raised_before || !(LocateOtherEnd() == at)) return;
  const auto record = static_cast<std::size_t>(at.record);
  if (other_ends_.size() <= record) other_ends_.resize(static_cast<std::size_t>(at.table->RecordCount()) + 1);
  if (record >= other_ends_.size()) return;
  const bool ordinary = OrdinaryRun(word) == word.size() && OrdinaryRun(longitude) == longitude.size() &&
                        OrdinaryRun(latitude) == latitude.size();
  other_ends_[record] = OtherEnd{at.table, std::move(word), std::move(longitude), std::move(latitude), ordinary};
}

// The place at the other end is read through the alias C: its trimmed, escaped name at kLineLinkNames and its
// two coordinates at kLineLinkTo. Every place is the other end of up to n links, and each of these reads
// carries out the relation, finds the field and converts its value, so the texts are kept by record and
// made once a record. The four variables are joined as they stand, which is what the joins as written give
// while each is a memory variable holding a string.
// Stands for the link placemark's statements (KmlWriter::LinkPlacemark).
bool KmlShortcuts::LinkPlacemark() {
  if (plain_) return false;
  const std::string* vword = VariableText(tables_, vword_);
  const std::string* vwidth = VariableText(tables_, vwidth_);
  const std::string* vlongit = VariableText(tables_, vlongit_);
  const std::string* vlatit = VariableText(tables_, vlatit_);
  if (vword == nullptr || vwidth == nullptr || vlongit == nullptr || vlatit == nullptr) return false;

  // C no longer waits: OtherEndDeleted, or the read as written at kLineLinkTest, carried out its relation, and
  // nothing moved since; so this locates it without a step that could raise.
  const OtherEndRecord other_end = LocateOtherEnd();
  const OtherEnd* kept = KeptOtherEnd(other_end);
  const std::string& word = EscapedWord(*vword);
  if (kept != nullptr) {
    // Nothing is read: the whole placemark is made first and then output as its lines one by one.
    run_.Clear();
    run_.Add(link_lines_.head.block);
    run_.Line(FixedText("          <![CDATA["), KnownText{word, escaped_word_ordinary_}, FixedText("---"),
              KnownText{kept->word, kept->ordinary}, FixedText("]]>"));
    run_.Add(link_lines_.style.block);
    run_.Line(FixedText("            <width>"), std::string_view(*vwidth), FixedText("</width>"));
    run_.Add(link_lines_.line.block);
    run_.Line(FixedText("           "), std::string_view(*vlongit), FixedText(", "), std::string_view(*vlatit),
              FixedText(", 0"));
    run_.Line(FixedText("           "), KnownText{kept->longitude, kept->ordinary}, FixedText(", "),
              KnownText{kept->latitude, kept->ordinary}, FixedText(", 0"));
    run_.Add(link_lines_.tail.block);
    last_link_.width = *vwidth;
    last_link_.from_longitude = *vlongit;
    last_link_.from_latitude = *vlatit;
    last_link_.to_longitude = kept->longitude;
    last_link_.to_latitude = kept->latitude;
    out_.Lines(run_, kLineLinkHead);
    ++runtime_.shortcuts_taken;
    return true;
  }
  out_.Lines(link_lines_.head);
  At(runtime_, kLineLinkNames);
  const std::uint64_t raised_before = faults_.RaisedCount();
  std::string other_word =
      kept != nullptr ? kept->word : EscapeCdataText(Text(Trim(faults_, ReadAliased(tables_, "C", "WORD"))));
  out_.Line(kLineLinkNames, "          <![CDATA[", word, "---", other_word, "]]>");
  out_.Lines(link_lines_.style);
  out_.Line(kLineLinkWidth, "            <width>", *vwidth, "</width>");
  out_.Lines(link_lines_.line);
  out_.Line(kLineLinkFrom, "           ", *vlongit, ", ", *vlatit, ", 0");
  last_link_.width = *vwidth;
  last_link_.from_longitude = *vlongit;
  last_link_.from_latitude = *vlatit;
  At(runtime_, kLineLinkTo);
  if (kept != nullptr) {
    out_.Line(kLineLinkTo, "           ", kept->longitude, ", ", kept->latitude, ", 0");
    last_link_.to_longitude = kept->longitude;
    last_link_.to_latitude = kept->latitude;
  } else {
    std::string other_longitude = LTrimStrText(faults_, ReadAliased(tables_, "C", "LONGIT"));
    std::string other_latitude = LTrimStrText(faults_, ReadAliased(tables_, "C", "LATIT"));
    out_.Line(kLineLinkTo, "           ", other_longitude, ", ", other_latitude, ", 0");
    last_link_.to_longitude = other_longitude;
    last_link_.to_latitude = other_latitude;
    KeepOtherEnd(other_end, raised_before, std::move(other_word), std::move(other_longitude),
                 std::move(other_latitude));
  }
  out_.Lines(link_lines_.tail);
  ++runtime_.shortcuts_taken;
  return true;
}

}  // namespace tambrix::run
