// The geocode phase: temp.dbf with the four field rows, geo.dbf from it, the introduction and the prompt,
// the import of the user's geocoder file, the removal of rows that are no places, and the copy of each
// place's matrix column name from the word table.

#include <array>
#include <optional>
#include <string>

#include "console/entry_field.h"
#include "run/conversion_run.h"
#include "run/geocoder_answer.h"
#include "run/output_check.h"
#include "run/statement_lines.h"
#include "run/table_agreement.h"
#include "run/statements.h"
#include "table/delimited_import.h"
#include "table/names.h"
#include "table/navigation.h"
#include "table/relations.h"
#include "table/table_creation.h"
#include "table/table_file.h"
#include "value/compare.h"
#include "value/string_ops.h"

namespace tambrix::run {

using namespace tambrix::value;
using namespace tambrix::table;
using namespace tambrix::console;

namespace {

// One row of the structure-extended file, appended and its fields assigned at `lines`.
struct StructureRow {
  StructureRowLines lines;
  const char* name;
  const char* type;
  std::int64_t width;
  std::int64_t decimals;  // assigned only where `lines` has a statement for it; else left blank
};

constexpr std::array<StructureRow, 4> kGeocodeStructure{{
    {kLinesLatitudeRow, "latit", "n", 10, 5},
    {kLinesLongitudeRow, "longit", "n", 10, 5},
    {kLinesWordRow, "word", "c", kPlaceNameWidth, 0},
    {kLinesVarnameRow, "varname", "c", kColumnNameWidth, 0},
}};

constexpr int kPromptRow = 16;
constexpr int kPromptColumn = 1;
constexpr std::string_view kPrompt = "Provide the name of the file with coordinates (e.g, geo.txt) ";
constexpr std::string_view kFileNameVariable = "VNAME";

// One line output each, from kLineIntroduction on, before the statement that ends them.
constexpr std::size_t kIntroductionLines = 11;
static_assert(kLineIntroduction + static_cast<int>(kIntroductionLines) <= kLineIntroductionEnd);

std::array<std::string, kIntroductionLines> IntroductionLines() {
  return {
      "",
      "This program reads an output file of " + std::string(kGeocoderAddress) + ", ",
      "both in the Yahoo and Google formats, and produces a file vorlaxen.kml which ",
      "can be overlayed on Google Maps. ",
      "",
      "The file should be named \"geo.txt\" or similarly, using the DOS convention ",
      "of not more than 8 characters, dot, \"txt\".",
      "",
      "The program presumes that the files words.dbf, cs2.dbf and coocc.dbf were generated ",
      "running Vorlaxen.Exe (at " + std::string(kCompanionAddress) + ") first.",
      "",
  };
}

// The entry field's variable: a field of the current table of that name first, else the memory variable.
VariableBinding BindVariable(Workspace& tables, std::string_view name) {
  auto has_field = [&tables, name] {
    const Table* table = tables.CurrentTable();
    return table != nullptr && table->FindField(name).has_value();
  };
  return VariableBinding{
      [&tables, name] { return ReadName(tables, name); },
      [&tables, name, has_field](const Value& value) {
        if (has_field()) {
          Replace(tables, name, value);
        } else {
          AssignName(tables, name, value);
        }
      },
  };
}

// Leading and trailing spaces removed, trailing first; only the space character counts.
Value TrimBothSides(Faults& faults, const Value& name) {
  Value trimmed = Trim(faults, name);
  if (!trimmed.IsString()) return trimmed;
  const std::string& text = trimmed.Str();
  return Value(text.substr(std::min(text.find_first_not_of(' '), text.size())));
}

void BuildGeocodeTable(Runtime& runtime) {
  Workspace& tables = runtime.tables;
  At(runtime, kLineEraseStructure);
  runtime.plain_files.Erase(std::string(kStructureFile));
  At(runtime, kLineCreateStructure);
  CreateStructureExtended(tables, kStructureTable);
  for (const StructureRow& row : kGeocodeStructure) {
    At(runtime, row.lines.append);
    Append(tables);
    At(runtime, row.lines.name);
    Replace(tables, "FIELD_NAME", Value(row.name));
    At(runtime, row.lines.type);
    Replace(tables, "FIELD_TYPE", Value(row.type));
    At(runtime, row.lines.width);
    Replace(tables, "FIELD_LEN", Whole(row.width));
    if (row.lines.decimals != kNoStatement) {
      At(runtime, row.lines.decimals);
      Replace(tables, "FIELD_DEC", Whole(row.decimals));
    }
  }
  At(runtime, kLineCreateGeocode);
  CreateFromStructureExtended(tables, kGeocodeTable, kStructureTable);
}

void AskForFileName(Runtime& runtime) {
  Workspace& tables = runtime.tables;
  Console& console = runtime.console;
  At(runtime, kLineBlankFileName);
  AssignName(tables, kFileNameVariable, Space(runtime.faults, Whole(12)));
  At(runtime, kLineClearForIntroduction);
  console.ClearScreen();
  int line = kLineIntroduction;
  for (const std::string& text : IntroductionLines()) {
    At(runtime, line++);
    console.QOut(text);
  }
  At(runtime, kLineIntroductionEnd);
  console.QQOut();

  At(runtime, kLinePrompt);
  console.DevPos(kPromptRow, kPromptColumn);
  console.DevOut(kPrompt);
  console.SetPos(console.Row(), console.Col() + 1);
  GetList fields;
  fields.push_back(CreateGet(console.GetScreen(), "vname", BindVariable(tables, kFileNameVariable)));
  DrawField(fields.back(), console.GetScreen());
  At(runtime, kLineReadFileName);
  ReadModal(fields, EntryContext{console.GetScreen(), console, console.InsertMode(), runtime.faults.Calls()});
  fields.clear();

  At(runtime, kLineTrimFileName);
  AssignName(tables, kFileNameVariable, TrimBothSides(runtime.faults, ReadName(tables, kFileNameVariable)));
  At(runtime, kLineClearAfterPrompt);
  console.ClearScreen();
}

void MarkDeleted(Runtime& runtime, int line, std::string text, std::function<Value()> condition) {
  Workspace& tables = runtime.tables;
  At(runtime, line);
  Eval(tables, Stored(line, "dbdelete()", [&tables] {
         Delete(tables);
         return Value();
       }),
       Stored(line, std::move(text), std::move(condition)));
}

// LONGIT = 0 .AND. LATIT = 0 of the current record: where the geocoder puts what it could not locate.
Value AtZeroCoordinates(Workspace& tables, Faults& faults) {
  return And(faults, Equal(faults, ReadName(tables, "LONGIT"), Whole(0)),
             [&tables, &faults] { return Equal(faults, ReadName(tables, "LATIT"), Whole(0)); });
}

// The name the import opens: FILE of the command line, trimmed as a typed name is, its bytes as given (they
// are already the file system's spelling); otherwise the name typed at the prompt, in the screen's.
struct GeocoderFileName {
  std::string text;
  NameSpelling spelling;
};
GeocoderFileName NameToImport(Runtime& runtime) {
  const bool named_on_command_line = runtime.geocoder_file.has_value();
  const Value name = named_on_command_line ? TrimBothSides(runtime.faults, Value(*runtime.geocoder_file))
                                           : ReadName(runtime.tables, kFileNameVariable);
  return {name.IsString() ? name.Str() : std::string(),
          named_on_command_line ? NameSpelling::kFileSystem : NameSpelling::kScreen};
}

// A typed answer that an output of the command line or a fixed file of the run's would write over is refused
// as an answer that cannot be opened, with Quit and Retry; the command line's own FILE was refused before the
// run began.
void RefuseOutputsOverTheAnswer(Runtime& runtime, const GeocoderFileName& name) {
  const std::vector<NamedOutput> outputs = NamedOutputs(runtime.picture_file, runtime.export_files);
  const SourceName source = ImportSourceName(name.text, name.spelling);
  RetryWhileAsked(runtime.faults, [&](RunError& error) {
    FileSystem& files = runtime.plain_files.System();
    std::string note;
    if (const std::optional<OutputClash> clash = FindOutputClash(files, outputs, source.system, false)) {
      note = ClashNote(*clash);
    } else if (const std::optional<std::string> fixed = FixedFileUnder(files, source.system)) {
      note = FixedFileNote(*fixed);
    } else {
      return true;
    }
    error = SourceOpenFailure(source);
    error.can_default = false;
    error.note = std::move(note);
    return false;
  });
}

void ImportAndClean(Runtime& runtime) {
  Workspace& tables = runtime.tables;
  At(runtime, kLineImport);
  const GeocoderFileName name = NameToImport(runtime);
  if (!runtime.geocoder_file) RefuseOutputsOverTheAnswer(runtime, name);
  // The answer's header and blank lines become no record as it is read, so the clean-up has nothing to
  // remove but what a Default let through; every place keeps its position.
  TableAgreement agreement(tables, runtime.work_threads);
  GeocoderAnswer answer(runtime.faults, agreement);
  ImportLines(tables, name.text, name.spelling, answer);
  for (const RenamedPlace& place : agreement.Renamed()) runtime.summary.AddRenamed(place.word, place.name);
  At(runtime, kLineTopAfterImport);
  GoTop(tables);
  At(runtime, kLinePack);
  Pack(tables);
  At(runtime, kLineTopAfterPack);
  GoTop(tables);
}

void CopyColumnNames(Runtime& runtime) {
  Workspace& tables = runtime.tables;
  Faults& faults = runtime.faults;
  At(runtime, kLineRelateWords);
  ClearRelation(tables);
  SetRelation(tables, kWordTable,
              Stored(kLineRelateWords, "recno()", [&tables] { return Whole(Recno(tables)); }), "recno()");
  At(runtime, kLineCopyColumnNames);
  Eval(tables, Stored(kLineCopyColumnNames, "varname := b->varname", [&tables] {
         Replace(tables, "VARNAME", ReadAliased(tables, "B", "VARNAME"));
         return Value();
       }),
       nullptr);
  // A place the geocoder could not locate keeps its record, so that record n stays place n of the word and
  // matrix tables; its mark keeps it off the map.
  MarkDeleted(runtime, kLineMarkNotLocated, "longit = 0 .and. latit = 0",
              [&tables, &faults] { return AtZeroCoordinates(tables, faults); });
  At(runtime, kLineTopBeforeMap);
  GoTop(tables);
}

}  // namespace

void GeocodePhase(Runtime& runtime) {
  BuildGeocodeTable(runtime);
  if (runtime.geocoder_file) {
    // Named on the command line: no introduction and no prompt, only the clear screen the prompt leaves.
    At(runtime, kLineClearAfterPrompt);
    runtime.console.ClearScreen();
  } else {
    AskForFileName(runtime);
  }
  ImportAndClean(runtime);
  CopyColumnNames(runtime);
}

}  // namespace tambrix::run
