// The KML phase: the document head, a point placemark per place with an icon scaled by the logarithm of its
// mentions, a link placemark per co-occurring pair over the upper triangle of the matrix, and the tail, all
// as line output captured in temp.txt. Each statement runs at its source line; where a shortcut
// (kml_shortcuts.h) stands for one, it is asked first.

#include <compare>
#include <initializer_list>
#include <optional>
#include <string>

#include "run/conversion_run.h"
#include "run/kml_shortcuts.h"
#include "run/kml_text.h"
#include "run/line_output.h"
#include "run/link_placemark.h"
#include "run/map_collector.h"
#include "run/mention_keys.h"
#include "run/statement_lines.h"
#include "run/statements.h"
#include "table/memory_variables.h"
#include "table/names.h"
#include "table/navigation.h"
#include "table/relations.h"
#include "table/table_file.h"
#include "value/compare.h"
#include "value/string_ops.h"
#include "value/text_match.h"

namespace tambrix::run {

using namespace tambrix::value;
using namespace tambrix::table;
using namespace tambrix::console;

namespace {

// A record number as GO takes it: the whole part of a number; anything else goes nowhere (end of file).
std::int64_t RecordNumber(const Value& value) {
  if (!value.IsNumber()) return 0;
  const Number& number = value.Num();
  return number.is_integer ? number.integer : static_cast<std::int64_t>(number.real);
}

class KmlWriter {
 public:
  explicit KmlWriter(Runtime& runtime)
      : runtime_(runtime), tables_(runtime.tables), faults_(runtime.faults), assumptions_(runtime), out_(runtime),
        shortcuts_(runtime, out_, link_lines_, runtime.shortcuts), collector_(runtime.map) {}

  void Write() {
    At(runtime_, kLineEraseCaptured);
    runtime_.plain_files.Erase(std::string(kCapturedText));
    At(runtime_, kLineAlternateTo);
    runtime_.console.SetAlternateFile(kCapturedText);
    At(runtime_, kLineAlternateOn);
    runtime_.console.SetAlternate("on");
    out_.Line(kLineXmlDeclaration, "<?xml version=\"1.0\" standalone=\"yes\"?>");
    out_.Line(kLineKmlOpen, "<kml xmlns=\"", kKmlNamespace, "\">");
    out_.Line(kLineDocumentOpen, "  <Document>");
    out_.Line(kLineFolderOpen, "   <Folder>");
    PointPlacemarks();
    LinkPlacemarks();
    out_.Line(kLineFolderClose, "    </Folder>");
    out_.Line(kLineDocumentClose, " </Document>");
    out_.Line(kLineKmlClose, "</kml>");
    At(runtime_, kLineLastLineBreak);
    runtime_.console.QOut();
    At(runtime_, kLineAlternateToNone);
    runtime_.console.SetAlternateFile("");
    At(runtime_, kLineAlternateOff);
    runtime_.console.SetAlternate("off");
    assumptions_.AtPhaseEnd();
  }

 private:
  Value Read(const ProgramName& name) { return ReadProgramName(tables_, name); }
  void Assign(const ProgramName& name, Value value) { AssignProgramName(tables_, name, std::move(value)); }
  // a + b + ...: the parts are evaluated in order, then joined from the left.
  Value Join(std::initializer_list<Value> parts) {
    Value joined = *parts.begin();
    for (const Value* part = parts.begin() + 1; part != parts.end(); ++part) joined = Plus(faults_, joined, *part);
    return joined;
  }
  // QOUT of a joined line: the text of a string, nothing of anything else.
  void Out(int line, const Value& text) {
    At(runtime_, line);
    runtime_.console.QOut(text.IsString() ? std::string_view(text.Str()) : std::string_view());
  }
  // The value LTRIM(STR(value)) gives: a coordinate with its five decimals, or a scale or width with two.
  Value LTrimStrValue(const Value& number) { return LTrim(faults_, Str(faults_, number)); }
  // A place name as it goes into the document: only the bytes that would break it are escaped.
  static Value InElement(const Value& name) {
    return name.IsString() ? Value(EscapeElementText(name.Str())) : name;
  }
  static Value InCdata(const Value& name) { return name.IsString() ? Value(EscapeCdataText(name.Str())) : name; }

  void PointPlacemarks() {
    for (;;) {
      At(runtime_, kLinePointLoopTest);
      if (Eof(tables_)) break;
      if (Deleted(tables_)) {  // a place the geocoder could not locate has no point
        NoteNotLocated();
        At(runtime_, kLinePointSkip);
        Skip(tables_, 1);
        continue;
      }
      out_.Line(kLinePointPlacemarkOpen, "     <Placemark>");
      out_.Line(kLinePointOpen, "       <Point>");
      At(runtime_, kLinePointCoordinates);
      // The parts kept for the map's content; evaluated in the order the join evaluates them.
      const Value longitude = LTrimStrValue(Read("LONGIT"));
      const Value latitude = LTrimStrValue(Read("LATIT"));
      Out(kLinePointCoordinates,
          Join({Value("         <coordinates>"), longitude, Value(", "), latitude, Value("</coordinates>")}));
      out_.Line(kLinePointClose, "       </Point>");
      At(runtime_, kLinePointName);
      const Value name = Trim(faults_, Read("WORD"));
      Out(kLinePointName, Join({Value("       <name>"), InElement(name), Value("</name>")}));
      At(runtime_, kLineAssignMentionedWord);
      Assign("VWORD", Trim(faults_, Read("WORD")));
      Select(runtime_, kLineSelectMentionsToCount, kMentionArea);
      CountMentions();
      const std::int64_t mentions = MentionsCounted();
      NoteIfNeverMentioned();
      At(runtime_, kLineAddOneToCount);
      Assign("VCOUNT", Plus(faults_, Read("VCOUNT"), Whole(1)));
      Select(runtime_, kLineSelectGeocodeAfterCount, kGeocodeArea);
      out_.Line(kLinePointStyleOpen, "       <Style>");
      out_.Line(kLineIconStyleOpen, "         <IconStyle>");
      At(runtime_, kLineIconScale);
      const Value scale = LTrimStrValue(Log(faults_, Read("VCOUNT")));
      Out(kLineIconScale, Join({Value("         <scale>"), scale, Value("</scale>")}));
      out_.Line(kLineIconOpen, "         <Icon>");
      out_.Line(kLineIconAddress, "         <href>", kIconAddress, "</href>");
      out_.Line(kLineIconClose, "         </Icon></IconStyle>");
      out_.Line(kLinePointStyleClose, "       </Style>");
      out_.Line(kLinePointPlacemarkClose, "     </Placemark>");
      runtime_.summary.AddPoint();
      collector_.AddPlace(Recno(tables_), Text(name), Text(longitude), Text(latitude), Text(scale), mentions);
      At(runtime_, kLinePointSkip);
      Skip(tables_, 1);
    }
  }

  // The summary names the first few places left off: their WORD is taken from the record the deletion test
  // has just read (geo.dbf, which the run created with that field), so nothing more is read or raised.
  // The map's content keeps every such place, by the same read.
  void NoteNotLocated() {
    MapSummary& summary = runtime_.summary;
    Table* table = tables_.CurrentTable();
    const std::optional<FieldIndex> word = table != nullptr ? table->FindField("WORD") : std::nullopt;
    if (!word) {
      summary.AddNotLocated({});
      collector_.AddLeftOff(Recno(tables_), {});
      return;
    }
    const Field& field = table->FieldAt(*word);
    const std::string_view bytes = table->RecordBytes().substr(static_cast<std::size_t>(field.offset),
                                                               static_cast<std::size_t>(field.width));
    summary.AddNotLocated(bytes);
    collector_.AddLeftOff(Recno(tables_), bytes);
  }

  // The text of a part of a line that was written: a string, as the join took it.
  static std::string Text(const Value& part) { return part.IsString() ? part.Str() : std::string(); }

  // The count COUNT left in VCOUNT, the variable, read as NoteIfNeverMentioned reads it.
  std::int64_t MentionsCounted() const {
    const Value* count = tables_.Variables().Find("VCOUNT");
    if (count == nullptr || !count->IsNumber()) return 0;
    const Number& number = count->Num();
    return number.is_integer ? number.integer : static_cast<std::int64_t>(number.real);
  }

  // COUNT TO VCOUNT FOR TRIM(COUNTRY) == VWORD over the mention table, where == of two strings is also true
  // when they are equal as text (MentionMatches).
  void CountMentions() {
    At(runtime_, kLineCountMentions);
    Assign("VCOUNT", Whole(0));
    if (shortcuts_.CountMentions()) return;  // shortcut: KmlShortcuts::CountMentions
    const Table* mentions = tables_.CurrentTable();
    mention_keys_.UseCodePage(mentions != nullptr ? mentions->CodePageMark() : value::kNoCodePage);
    matched_as_text_ = 0;
    Eval(tables_, Stored(kLineCountMentions, "vcount := vcount + 1", [this] {
           // COUNT adds to the memory variable itself, even where the table has a field of that name.
           const Value* count = tables_.Variables().Find("VCOUNT");
           Assign("VCOUNT", Plus(faults_, count != nullptr ? *count : Whole(0), Whole(1)));
           return Value();
         }),
         Stored(kLineCountMentions, "trim(country) == vword",
                [this] { return MentionMatches(Trim(faults_, Read("COUNTRY")), Read("VWORD")); }));
    // Counted once the count is whole, as the shortcut counts.
    runtime_.summary.AddMatchedAsText(matched_as_text_);
  }

  // mention == word, or two strings that differ as bytes but are equal as text.
  Value MentionMatches(const Value& mention, const Value& word) {
    Value same = ExactlyEqual(faults_, mention, word);
    if (!same.IsLogical() || same.Logical() || !mention.IsString() || !word.IsString()) return same;
    if (!mention_keys_.EqualAsText(mention.Str(), word.Str())) return same;
    ++matched_as_text_;
    return Value(true);
  }

  // Looked at here, where the shortcut and the statements meet, so that both report the same: the count left
  // VCOUNT, the variable (whatever fields the mention table has), at 0 for a place no record names, and VWORD
  // holds the name it compared. Only variables are read, so nothing is raised.
  void NoteIfNeverMentioned() {
    const Value* count = tables_.Variables().Find("VCOUNT");
    if (count == nullptr || !count->IsNumber() ||
        CompareNumbers(count->Num(), Number::Integer(0)) != std::partial_ordering::equivalent) {
      return;
    }
    const Value* word = tables_.Variables().Find("VWORD");
    runtime_.summary.AddNeverMentioned(word != nullptr && word->IsString() ? std::string_view(word->Str())
                                                                           : std::string_view());
  }

  void LinkPlacemarks() {
    At(runtime_, kLineWalkTop);
    GoTop(tables_);
    Select(runtime_, kLineWalkSelectMatrix, kMatrixArea);
    At(runtime_, kLineWalkRelation);
    ClearRelation(tables_);
    // The relation outlives this writer (it is carried out at the final close), so it holds the tables only.
    Workspace& tables = tables_;
    Block walk_relation = Stored(kLineWalkRelation, "recno()", [&tables] { return Whole(Recno(tables)); });
    shortcuts_.SetWalkRelation(walk_relation);
    SetRelation(tables_, kGeocodeTable, walk_relation, "recno()");
    assumptions_.WalkRelationSet();
    Select(runtime_, kLineWalkSelectGeocode, kGeocodeArea);
    for (;;) {
      At(runtime_, kLinePlaceLoopTest);
      if (Eof(tables_)) break;
      if (Deleted(tables_)) {  // nor a line from it
        At(runtime_, kLinePlaceSkip);
        Skip(tables_, 1);
        continue;
      }
      At(runtime_, kLineAssignColumnName);
      Assign("H1", Trim(faults_, Read("VARNAME")));
      At(runtime_, kLineAssignPlaceWord);
      Assign("VWORD", Trim(faults_, Read("WORD")));
      At(runtime_, kLineAssignLatitudeText);
      Assign("VLATIT", LTrimStrValue(Read("LATIT")));
      At(runtime_, kLineAssignLongitudeText);
      Assign("VLONGIT", LTrimStrValue(Read("LONGIT")));
      At(runtime_, kLineAssignPlaceRecord);
      walk_place_record_ = Recno(tables_);
      Assign("VRECNO", Whole(walk_place_record_));
      At(runtime_, kLineSkipPastPlace);
      Skip(tables_, 1);
      Select(runtime_, kLineSelectMatrixForPlace, kMatrixArea);
      LinksOfPlace();
      Select(runtime_, kLineSelectGeocodeAfterLinks, kGeocodeArea);
      At(runtime_, kLineBackToPlace);
      Goto(tables_, RecordNumber(Read("VRECNO")));
      At(runtime_, kLinePlaceSkip);
      Skip(tables_, 1);
    }
  }

  // &h1: the field of the matrix table the place's column name holds.
  Value ColumnValue() {
    // shortcut: KmlShortcuts::BeginPlace and ColumnValue
    if (std::optional<Value> direct = shortcuts_.ColumnValue()) return *direct;
    return Macro(tables_, Read("H1"));
  }

  bool OtherEndDeleted() {
    // shortcut: KmlShortcuts::OtherEndDeleted
    if (std::optional<bool> deleted = shortcuts_.OtherEndDeleted()) return *deleted;
    return DeletedAliased(tables_, "C");
  }

  void LinksOfPlace() {
    At(runtime_, kLineGoPastPlaceRow);
    Goto(tables_, RecordNumber(Plus(faults_, Read("VRECNO"), Whole(1))));
    shortcuts_.BeginPlace();
    for (;;) {
      At(runtime_, kLineLinkLoopTest);
      if (Eof(tables_)) break;
      At(runtime_, kLineLinkTest);
      const Value value = ColumnValue();
      // Nor a line to a place the geocoder could not locate: C stands on place j through the relation.
      if (Greater(faults_, value, Whole(0)).IsTrue() && !OtherEndDeleted()) {
        At(runtime_, kLineAssignWidth);
        // &h1 again: a direct read of the same field of the same record gives the same value.
        const Value count = shortcuts_.ReadsColumnDirectly() ? value : ColumnValue();
        Assign("VWIDTH",  // shortcut: KmlShortcuts::Width
               shortcuts_.Width(count, [&] { return LTrimStrValue(Log(faults_, Plus(faults_, count, Whole(1)))); }));
        const bool shortcut = shortcuts_.LinkPlacemark();  // shortcut: KmlShortcuts::LinkPlacemark
        if (!shortcut) LinkPlacemark();
        runtime_.summary.AddLink();  // here, where the shortcut and the statements meet, so both count
        // C stands on the record of the matrix row, the link's other end, through the walk's relation.
        collector_.AddLink(walk_place_record_, Recno(tables_), CountOf(count),
                           shortcut ? shortcuts_.LastLink() : written_link_);
      }
      if (shortcuts_.StepPast()) continue;  // shortcut of the step's four statements: KmlShortcuts::StepPast
      Select(runtime_, kLineStepSelectGeocode, kGeocodeArea);
      At(runtime_, kLineStepSkipGeocode);
      Skip(tables_, 1);
      Select(runtime_, kLineStepSelectMatrix, kMatrixArea);
      At(runtime_, kLineStepSkipMatrix);
      Skip(tables_, 1);
    }
  }

  static double CountOf(const Value& count) {
    if (!count.IsNumber()) return 0;
    return count.Num().is_integer ? static_cast<double>(count.Num().integer) : count.Num().real;
  }

  // From kLineLinkHead to the last of link_lines_.tail.
  void LinkPlacemark() {
    out_.EachLine(link_lines_.head);
    At(runtime_, kLineLinkNames);
    Out(kLineLinkNames, Join({Value("          <![CDATA["), InCdata(Read("VWORD")), Value("---"),
                  InCdata(Trim(faults_, ReadAliased(tables_, "C", "WORD"))), Value("]]>")}));
    out_.EachLine(link_lines_.style);
    // The parts are kept for the map's content, evaluated in the order the joins evaluate them.
    At(runtime_, kLineLinkWidth);
    const Value width = Read("VWIDTH");
    Out(kLineLinkWidth, Join({Value("            <width>"), width, Value("</width>")}));
    out_.EachLine(link_lines_.line);
    At(runtime_, kLineLinkFrom);
    const Value from_longitude = Read("VLONGIT");
    const Value from_latitude = Read("VLATIT");
    Out(kLineLinkFrom, Join({Value("           "), from_longitude, Value(", "), from_latitude, Value(", 0")}));
    At(runtime_, kLineLinkTo);
    const Value to_longitude = LTrimStrValue(ReadAliased(tables_, "C", "LONGIT"));
    const Value to_latitude = LTrimStrValue(ReadAliased(tables_, "C", "LATIT"));
    Out(kLineLinkTo, Join({Value("           "), to_longitude, Value(", "), to_latitude, Value(", 0")}));
    written_link_ = {Text(width), Text(from_longitude), Text(from_latitude), Text(to_longitude), Text(to_latitude)};
    out_.EachLine(link_lines_.tail);
  }

  Runtime& runtime_;
  Workspace& tables_;
  Faults& faults_;
  AssumptionCheck assumptions_;
  LineOutput out_;
  const LinkPlacemarkLines link_lines_;
  KmlShortcuts shortcuts_;
  MapCollector collector_;
  std::int64_t walk_place_record_ = 0;  // the place whose links the walk writes, as VRECNO holds it
  LinkTexts written_link_;              // the texts the statements wrote the last link placemark with
  MentionKeys mention_keys_;
  std::int64_t matched_as_text_ = 0;  // by the count under way, as text alone
};

}  // namespace

void KmlPhase(Runtime& runtime) { KmlWriter(runtime).Write(); }

}  // namespace tambrix::run
