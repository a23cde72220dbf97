// The KML phase: the document head, a point placemark per place with an icon scaled by the logarithm of its
// mentions, a link placemark per co-occurring pair over the upper triangle of the matrix, and the tail, all
// as line output captured in temp.txt.

#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "console/line_block.h"
#include "run/conversion_run.h"
#include "run/kml_text.h"
#include "run/statements.h"
#include "run/zero_field.h"
#include "table/field_tally.h"
#include "table/memory_variables.h"
#include "table/names.h"
#include "table/navigation.h"
#include "table/relations.h"
#include "table/table_file.h"
#include "value/compare.h"
#include "value/string_ops.h"
#include "value/termination.h"

namespace tambrix::run {
namespace {

// LTRIM(STR(value)): a coordinate with its five decimals, or a scale with two, without leading spaces.
std::string NumberText(Faults& faults, const Value& number) {
  const Value text = LTrim(faults, Str(faults, number));
  return text.IsString() ? text.Str() : std::string();
}

std::string Text(const Value& value) { return value.IsString() ? value.Str() : std::string(); }

// A record number as GO takes it: the whole part of a number; anything else goes nowhere (end of file).
std::int64_t RecordNumber(const Value& value) {
  if (!value.IsNumber()) return 0;
  const Number& number = value.Num();
  return number.is_integer ? number.integer : static_cast<std::int64_t>(number.real);
}

std::string TrimmedField(Runtime& runtime, const Value& field) {
  return Text(Trim(runtime.faults, field));
}

class KmlWriter {
 public:
  explicit KmlWriter(Runtime& runtime) : runtime_(runtime), tables_(runtime.tables), faults_(runtime.faults) {}

  void Write() {
    At(runtime_, 66);
    runtime_.files.Erase(std::string(kCapturedText));
    At(runtime_, 67);
    runtime_.files.Erase(std::string(kResultFile));
    At(runtime_, 68);
    runtime_.console.SetAlternateFile(kCapturedText, false);
    At(runtime_, 69);
    runtime_.console.SetAlternate("on");
    Line(70, "<?xml version=\"1.0\" standalone=\"yes\"?>");
    Line(71, "<kml xmlns=\"", kKmlNamespace, "\">");
    Line(72, "  <Document>");
    Line(73, "   <Folder>");
    PointPlacemarks();
    LinkPlacemarks();
    Line(145, "    </Folder>");
    Line(146, " </Document>");
    Line(147, "</kml>");
    At(runtime_, 148);
    runtime_.console.QOut();
    At(runtime_, 149);
    runtime_.console.SetAlternateFile("");
    At(runtime_, 150);
    runtime_.console.SetAlternate("off");
  }

 private:
  // One line output of the parts joined, built in a buffer kept for the whole document: the link walk writes
  // millions of lines. The parts are evaluated by the caller, in order, before the line is joined.
  template <typename... Parts>
  void Line(int line, const Parts&... parts) {
    // Sized once and filled part by part: an append per part cost more than the copies.
    line_.resize((PartSize(parts) + ...));
    char* at = line_.data();
    ((at = PutPart(at, parts)), ...);
    At(runtime_, line);
    runtime_.console.QOut(line_);
  }
  // A line of one literal needs no joining; most lines of a placemark are one.
  template <std::size_t N>
  void Line(int line, const char (&literal)[N]) {
    At(runtime_, line);
    runtime_.console.QOut(std::string_view(literal, N - 1));
  }
  // Fixed lines written at consecutive source lines from `first_line` on.
  struct FixedLines {
    int first_line;
    LineBlock block;
  };
  // Their line outputs, as one block when none of them would write out the alternate file's buffer (the
  // block is then exactly the lines one by one), else line by line, so that a failed write is raised at the
  // line that wrote.
  void Lines(const FixedLines& lines) {
    Console& console = runtime_.console;
    const std::vector<LineBlock::Line>& texts = lines.block.Lines();
    if (console.TakesWithoutWrite(lines.block)) {
      At(runtime_, lines.first_line + static_cast<int>(texts.size()) - 1);
      console.QOut(lines.block);
      return;
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
      At(runtime_, lines.first_line + static_cast<int>(i));
      console.QOut(texts[i].text);
    }
  }

  template <std::size_t N>
  static constexpr std::size_t PartSize(const char (&)[N]) {
    return N - 1;
  }
  static std::size_t PartSize(std::string_view part) { return part.size(); }
  template <std::size_t N>
  static char* PutPart(char* at, const char (&literal)[N]) {
    std::memcpy(at, literal, N - 1);
    return at + (N - 1);
  }
  static char* PutPart(char* at, std::string_view part) {
    if (!part.empty()) std::memcpy(at, part.data(), part.size());
    return at + part.size();
  }

  Value Read(const ProgramName& name) { return ReadProgramName(tables_, name); }
  // The place's own name escaped for the link description: the same for every link of the place.
  const std::string& EscapedWord(std::string_view word) {
    if (word != escaped_from_) {
      escaped_from_.assign(word);
      escaped_word_ = EscapeCdataText(word);
    }
    return escaped_word_;
  }

  // The text a plain read of `read` joins to a line after the texts `left`, left where it stands when it is
  // a string variable's. Otherwise it is read as written into `scratch`: a field of the current table of that
  // name comes first (the co-occurrence table may have a column VWORD), and a value that is not a string
  // raises "Argument error" for "+" at the statement's line, as joining it would. Valid until the next
  // assignment.
  std::string_view JoinedText(ProgramVariableRead& read, std::initializer_list<std::string_view> left,
                              std::string& scratch) {
    if (const Value* variable = read.Find(tables_); variable != nullptr && variable->IsString()) {
      return variable->Str();
    }
    Value value = Read(read.Name());
    if (!value.IsString()) {
      std::string joined;
      for (std::string_view part : left) joined += part;
      value = Plus(faults_, Value(std::move(joined)), value);  // a string the handler gives stands for the part
    }
    scratch = Text(value);
    return scratch;
  }
  void Assign(const ProgramName& name, Value value) { AssignProgramName(tables_, name, std::move(value)); }
  Value ReadThroughC(std::string_view field) { return ReadAliased(tables_, "C", field); }

  void PointPlacemarks() {
    for (;;) {
      At(runtime_, 75);
      if (Eof(tables_)) break;
      Line(76, "     <Placemark>");
      Line(77, "       <Point>");
      At(runtime_, 78);
      const std::string longitude = NumberText(faults_, Read("LONGIT"));
      const std::string latitude = NumberText(faults_, Read("LATIT"));
      Line(78, "         <coordinates>", longitude, ", ", latitude, "</coordinates>");
      Line(79, "       </Point>");
      At(runtime_, 80);
      Line(80, "       <name>", EscapeElementText(TrimmedField(runtime_, Read("WORD"))), "</name>");
      At(runtime_, 82);
      Assign("VWORD", Trim(faults_, Read("WORD")));
      Select(runtime_, 83, 4);
      CountMentions();
      At(runtime_, 85);
      Assign("VCOUNT", Plus(faults_, Read("VCOUNT"), Whole(1)));
      Select(runtime_, 86, 3);
      Line(88, "       <Style>");
      Line(89, "         <IconStyle>");
      At(runtime_, 90);
      Line(90, "         <scale>", NumberText(faults_, Log(faults_, Read("VCOUNT"))), "</scale>");
      Line(91, "         <Icon>");
      Line(92, "         <href>", kIconAddress, "</href>");
      Line(93, "         </Icon></IconStyle>");
      Line(94, "       </Style>");
      Line(95, "     </Placemark>");
      At(runtime_, 96);
      Skip(tables_, 1);
    }
  }

  // COUNT TO VCOUNT FOR TRIM(COUNTRY) == VWORD over the city-mention table. When that table has a character
  // field COUNTRY and no field VWORD (so VWORD is the memory variable), a tally of every trimmed COUNTRY
  // taken once gives the same counts as evaluating the condition per record and per place.
  void CountMentions() {
    At(runtime_, 84);
    Assign("VCOUNT", Whole(0));
    if (Table* mentions = tables_.CurrentTable(); mentions != nullptr && mentions->FieldIndex("VWORD") < 0) {
      if (!tally_ || tally_table_ != mentions) {
        tally_ = CountTrimmedEquals(tables_, "COUNTRY");
        tally_table_ = mentions;
      }
      if (tally_) {
        const Value word = Read("VWORD");
        const auto found = tally_->find(Text(word));
        Assign("VCOUNT", Whole(found == tally_->end() ? 0 : found->second));
        GoToRecord(tables_, *mentions, mentions->RecordCount() + 1);  // where the count would leave it
        return;
      }
    }
    Eval(tables_, Stored(84, "vcount := vcount + 1", [this] {
           // COUNT adds to the memory variable itself, even where the table has a field of that name.
           const Value* count = tables_.Variables().Find("VCOUNT");
           Assign("VCOUNT", Plus(faults_, count != nullptr ? *count : Whole(0), Whole(1)));
           return Value();
         }),
         Stored(84, "trim(country) == vword", [this] {
           return ExactlyEqual(faults_, Trim(faults_, Read("COUNTRY")), Read("VWORD"));
         }));
  }

  void LinkPlacemarks() {
    At(runtime_, 98);
    GoTop(tables_);
    Select(runtime_, 100, 1);
    At(runtime_, 101);
    ClearRelation(tables_);
    // The relation outlives this writer (it is carried out at the final close), so it holds the tables only.
    Workspace& tables = tables_;
    walk_relation_ = Stored(101, "recno()", [&tables] { return Whole(Recno(tables)); });
    SetRelation(tables_, kGeocodeTable, walk_relation_, "recno()");
    Select(runtime_, 102, 3);
    for (;;) {
      At(runtime_, 103);
      if (Eof(tables_)) break;
      At(runtime_, 104);
      Assign("H1", Trim(faults_, Read("VARNAME")));
      At(runtime_, 105);
      Assign("VWORD", Trim(faults_, Read("WORD")));
      At(runtime_, 106);
      Assign("VLATIT", LTrim(faults_, Str(faults_, Read("LATIT"))));
      At(runtime_, 107);
      Assign("VLONGIT", LTrim(faults_, Str(faults_, Read("LONGIT"))));
      At(runtime_, 108);
      Assign("VRECNO", Whole(Recno(tables_)));
      At(runtime_, 109);
      Skip(tables_, 1);
      Select(runtime_, 110, 1);
      LinksOfPlace();
      Select(runtime_, 141, 3);
      At(runtime_, 142);
      Goto(tables_, RecordNumber(Read("VRECNO")));
      At(runtime_, 143);
      Skip(tables_, 1);
    }
  }

  // The field &h1 reads in the co-occurrence table, when it can be found once for the walk of a place.
  struct Column {
    Table* table = nullptr;
    int index = -1;
  };

  // Nothing in the walk of a place assigns H1 or opens or closes a table. So when the current table has no
  // field H1 (H1 is then the variable) and the variable names one of its fields, &h1 reads that field at
  // every record; in any other case each read is evaluated as written, with its failures.
  Column FindColumn() {
    Table* table = tables_.CurrentTable();
    if (table == nullptr || table->FieldIndex("H1") >= 0) return {};
    const Value* h1 = tables_.Variables().Find("H1");
    if (h1 == nullptr) return {};
    return {table, MacroFieldIndex(tables_, *h1)};
  }

  // &h1 at the current record.
  Value ColumnValue(const Column& column) {
    if (ReadsDirectly(column)) return ReadFieldAt(tables_, *column.table, column.index);
    return Macro(tables_, Read("H1"));
  }
  bool ReadsDirectly(const Column& column) const {
    return column.index >= 0 && tables_.CurrentTable() == column.table;
  }

  // LTRIM(STR(LOG(count + 1))). For a whole count the text depends on the count alone and nothing raises, and
  // a matrix holds few different small counts, so the texts of those are kept.
  Value Width(const Value& count) {
    const auto compute = [&] { return LTrim(faults_, Str(faults_, Log(faults_, Plus(faults_, count, Whole(1))))); };
    if (!count.IsNumber() || !count.Num().is_integer || count.Num().integer < 0 ||
        count.Num().integer >= static_cast<std::int64_t>(widths_.size())) {
      return compute();
    }
    std::optional<Value>& kept = widths_[static_cast<std::size_t>(count.Num().integer)];
    if (!kept) kept = compute();
    return *kept;
  }

  // Whether the record just looked at (with its link placemark written, if it has a link) may be stepped
  // past directly. SELECT 3, SKIP, SELECT 1, SKIP, which end every pass, then have exactly the net effect of
  // moving the matrix table one record on: that leaves the table in work area 3 (and its own children)
  // waiting on the walk's relation again, as the second SKIP does. That table's moves in between are never
  // seen: it waits again before anything can look at it, and the relation that moves it (recno() of the
  // matrix table) changes nothing else; it has no changed record to write back either, as being marked
  // waiting wrote it and the walk assigns none of its fields. The first SKIP's look at the termination flag
  // is left to the second's: between them nothing is written and the matrix table stands still, so ending
  // at either leaves the same. This holds while the matrix table, whose column &h1 reads directly, is current
  // in work area 1 and waits on nothing, and its only relation is the walk's into the table in work area 3.
  bool CanStepPast(const Column& column) const {
    Table* matrix = column.table;
    if (column.index < 0 || tables_.Current() != 1 || tables_.CurrentTable() != matrix) return false;
    const std::vector<std::shared_ptr<Relation>>& relations = matrix->Links().as_parent;
    return matrix->Links().pending == nullptr && relations.size() == 1 &&
           relations.front()->expression == walk_relation_ && relations.front()->child != nullptr &&
           relations.front()->child == tables_.TableIn(3);
  }

  // The net effect of lines 136 to 139 for the record just looked at (see CanStepPast), and of lines 112 to
  // 139 for every following record without a link, in one move of the matrix table: to the first record
  // with a link, or that must be read as written, or its end. Nothing of the steps in between can be seen
  // but the termination flag, which a SKIP looks at before it moves: when it is up, the table stops at the
  // record being stepped past. The values are read directly only from a numeric column of a table read
  // through its image; a comparison with 0 then never raises.
  void StepPast(const Column& column) {
    Table& matrix = *column.table;
    At(runtime_, 139);
    CheckTermination(faults_);
    const Field& field = matrix.Fields()[static_cast<std::size_t>(column.index)];
    if (!matrix.ReadsThroughImage() || field.kind != FieldKind::kNumeric) {
      return GoToRecord(tables_, matrix, matrix.RecordNumber() + 1);
    }
    // Most pairs have no link, and their field holds spaces and one 0, which reads as 0 without being parsed.
    const ZeroField zero_field(field.width);
    const Value zero = Whole(0);
    bool terminating = false;
    const auto has_link_or_stops = [&](std::string_view bytes) {
      if (!zero_field.Matches(bytes) && Greater(faults_, FieldValue(field, bytes), zero).Logical()) return true;
      terminating = TerminationPending();
      return terminating;
    };
    const std::int64_t next = matrix.FindFieldBytes(matrix.RecordNumber() + 1, column.index, has_link_or_stops);
    GoToRecord(tables_, matrix, next);
    if (terminating) CheckTermination(faults_);
  }

  void LinksOfPlace() {
    At(runtime_, 111);
    Goto(tables_, RecordNumber(Plus(faults_, Read("VRECNO"), Whole(1))));
    const Column column = FindColumn();
    for (;;) {
      At(runtime_, 112);
      if (Eof(tables_)) break;
      At(runtime_, 113);
      const Value value = ColumnValue(column);
      const Value positive = Greater(faults_, value, Whole(0));
      if (positive.IsLogical() && positive.Logical()) {
        At(runtime_, 114);
        // A direct read of the same field of the same record gives the same value again, and raises nothing.
        const Value again = ReadsDirectly(column) ? value : ColumnValue(column);
        Assign("VWIDTH", Width(again));
        LinkPlacemark();
        if (CanStepPast(column)) {
          StepPast(column);
          continue;
        }
      } else if (CanStepPast(column)) {
        StepPast(column);
        continue;
      }
      Select(runtime_, 136, 3);
      At(runtime_, 137);
      Skip(tables_, 1);
      Select(runtime_, 138, 1);
      At(runtime_, 139);
      Skip(tables_, 1);
    }
  }

  // The texts of the place at the other end of a link, as read through the alias C: its trimmed, escaped
  // name at line 119 and its two coordinates at line 131. Every place is the other end of up to n links, and
  // these reads with their conversions were a good part of each, so the texts are kept by record.
  struct OtherEnd {
    const Table* table = nullptr;  // not yet read for this record
    std::uint64_t changes = 0;
    std::string word;
    std::string longitude;
    std::string latitude;
  };

  // The table the alias C names and the record it stands on, after carrying out its pending relation as
  // reading its field WORD would; no table when the alias names none or it has no such field (the reads as
  // written then raise) or it stands at its end.
  struct OtherEndRecord {
    Table* table = nullptr;
    std::int64_t record = 0;
    bool operator==(const OtherEndRecord&) const = default;
  };
  OtherEndRecord LocateOtherEnd() {
    // Which table that is, and whether it has the field, is found once: nothing in the phase opens or closes
    // a table, and a table's fields never change while it is open.
    if (!other_end_found_) {
      const int area = FindWrittenAlias(tables_, "C");
      Table* table = area == 0 ? nullptr : tables_.TableIn(area);
      constexpr ProgramName kWord("WORD");
      other_end_table_ = table != nullptr && table->FieldIndex(kWord.Text(), kWord.Hash()) >= 0 ? table : nullptr;
      other_end_found_ = true;
    }
    Table* table = other_end_table_;
    if (table == nullptr) return {};  // C->WORD settles only a table with that field
    Settle(tables_, *table);
    if (table->AtEof()) return {};
    return {table, table->RecordNumber()};
  }

  // The kept texts of `at`, when they are still what the reads would give: the same table, no record changed
  // since they were read (nothing in the walk opens or closes a table). nullptr when the reads must run.
  const OtherEnd* KeptOtherEnd(const OtherEndRecord& at) const {
    if (at.table == nullptr || at.record >= static_cast<std::int64_t>(other_ends_.size())) return nullptr;
    const OtherEnd& kept = other_ends_[static_cast<std::size_t>(at.record)];
    return kept.table == at.table && kept.changes == at.table->Changes() ? &kept : nullptr;
  }

  // Keeps what the reads as written gave for `at`, when they raised nothing and C still stands there.
  void KeepOtherEnd(const OtherEndRecord& at, std::uint64_t raised_before, std::string word, std::string longitude,
                    std::string latitude) {
    if (at.table == nullptr || faults_.RaisedCount() != raised_before || !(LocateOtherEnd() == at)) return;
    const auto record = static_cast<std::size_t>(at.record);
    if (other_ends_.size() <= record) other_ends_.resize(static_cast<std::size_t>(at.table->RecordCount()) + 1);
    if (record >= other_ends_.size()) return;
    other_ends_[record] =
        OtherEnd{at.table, at.table->Changes(), std::move(word), std::move(longitude), std::move(latitude)};
  }

  void LinkPlacemark() {
    Lines(link_head_);
    At(runtime_, 119);
    const std::string& word = EscapedWord(JoinedText(vword_, {"          <![CDATA["}, scratch_));
    const OtherEndRecord other_end = LocateOtherEnd();
    const OtherEnd* kept = KeptOtherEnd(other_end);
    const std::uint64_t raised_before = faults_.RaisedCount();
    std::string other_word =
        kept != nullptr ? kept->word : EscapeCdataText(TrimmedField(runtime_, ReadThroughC("WORD")));
    Line(119, "          <![CDATA[", word, "---", other_word, "]]>");
    Lines(link_style_);
    At(runtime_, 124);
    Line(124, "            <width>", JoinedText(vwidth_, {"            <width>"}, scratch_), "</width>");
    Lines(link_line_);
    At(runtime_, 130);
    const std::string_view longitude = JoinedText(vlongit_, {"           "}, scratch_);
    const std::string_view latitude = JoinedText(vlatit_, {"           ", longitude, ", "}, other_scratch_);
    Line(130, "           ", longitude, ", ", latitude, ", 0");
    At(runtime_, 131);
    if (kept != nullptr) {
      Line(131, "           ", kept->longitude, ", ", kept->latitude, ", 0");
    } else {
      std::string other_longitude = NumberText(faults_, ReadThroughC("LONGIT"));
      std::string other_latitude = NumberText(faults_, ReadThroughC("LATIT"));
      Line(131, "           ", other_longitude, ", ", other_latitude, ", 0");
      KeepOtherEnd(other_end, raised_before, std::move(other_word), std::move(other_longitude),
                   std::move(other_latitude));
    }
    Lines(link_tail_);
  }

  Runtime& runtime_;
  Workspace& tables_;
  Faults& faults_;
  std::optional<TrimmedCounts> tally_;
  std::vector<OtherEnd> other_ends_;  // by record number of the C table
  bool other_end_found_ = false;      // whether other_end_table_ was looked for
  Table* other_end_table_ = nullptr;  // the table C names, when it has a field WORD
  Block walk_relation_;               // the expression of the walk's relation, recno() of the matrix table
  const Table* tally_table_ = nullptr;
  std::string line_;
  std::vector<std::optional<Value>> widths_ = std::vector<std::optional<Value>>(1024);  // by whole count
  // The variables every link placemark reads (nothing in the phase closes a table).
  ProgramVariableRead vword_{"VWORD"};
  ProgramVariableRead vwidth_{"VWIDTH"};
  ProgramVariableRead vlongit_{"VLONGIT"};
  ProgramVariableRead vlatit_{"VLATIT"};
  std::string escaped_from_;  // the name EscapedWord last escaped, and its escaped text
  std::string escaped_word_;
  std::string scratch_;  // texts read for a line, when they are not a variable's
  std::string other_scratch_;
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

}  // namespace

void KmlPhase(Runtime& runtime) { KmlWriter(runtime).Write(); }

}  // namespace tambrix::run
