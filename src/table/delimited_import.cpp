#include "table/delimited_import.h"

#include "table/command_error.h"
#include "table/table_creation.h"
#include "table/text_lines.h"
#include "value/any_case_name.h"
#include "value/faults.h"
#include "value/file.h"
#include "value/file_name.h"
#include "value/run_error.h"
#include "value/termination.h"
#include "value/text_encoding.h"

namespace tambrix::table {

using namespace tambrix::value;

namespace {

constexpr int kOpenSubcode = 1001;
constexpr int kReadSubcode = 1010;

// Opens the source, asking the handler again after each failure; a closed File when it gave up. A source not
// found as named is taken under the one name of its folder that differs from it only in case.
File OpenSource(Faults& faults, FileSystem& files, const SourceName& name, bool always_shown = false) {
  RunError failure = SourceOpenFailure(name);
  failure.always_shown = always_shown;
  // The failure shows names in the screen's code page, the other spellings too.
  return OpenRetryingInAnyCase(
             faults, files, name.system, [&](const std::string& spelling) { return File::OpenShared(spelling, files); },
             failure, [](const std::string& spelling) { return CodePage437FromUtf8(spelling).value_or(spelling); })
      .file;
}

// The call levels of an import, and the current work area made current again on every way out.
struct ImportLevels {
  explicit ImportLevels(Workspace& workspace)
      : import_level(workspace.GetFaults().Calls(), "__DBDELIM"),
        append_level(workspace.GetFaults().Calls(), "__DBAPP"),
        restore(workspace) {}
  CallGuard import_level;
  CallGuard append_level;
  CurrentAreaGuard restore;
};

// The table of the current work area, or nullptr after raising "Workarea not in use".
Table* TargetOf(Workspace& workspace) {
  Table* target = workspace.CurrentTable();
  if (target != nullptr) return target;
  RunError error = MakeError("DBCMD", kGenNoWorkarea, kNoWorkareaSubcode);
  error.operation = "APPEND FROM";
  workspace.GetFaults().Raise(std::move(error));
  return nullptr;
}

// "Read error" for the source, default only: the import ends with what it appended.
void RaiseReadError(Faults& faults, const SourceName& name, int oscode) {
  RunError error = MakeError("DELIM", kGenRead, kReadSubcode);
  error.filename = name.shown;
  error.oscode = oscode;
  error.can_default = true;
  faults.Raise(std::move(error));
}

}  // namespace

std::string DelimitedFileName(std::string_view name) { return WithDefaultExtension(name, ".txt"); }

// A typed name is held in the screen's code page; the file system knows the file by its UTF-8 spelling, the
// one the user's other programs gave it.
SourceName ImportSourceName(std::string_view name, NameSpelling spelling) {
  const std::string file_name = DelimitedFileName(name);
  if (spelling == NameSpelling::kScreen) return {file_name, Utf8FromCodePage437(file_name)};
  return {CodePage437FromUtf8(file_name).value_or(file_name), file_name};
}

RunError SourceOpenFailure(const SourceName& source) {
  RunError failure = MakeError("DELIM", kGenOpen, kOpenSubcode);
  failure.filename = source.shown;
  failure.can_retry = true;
  failure.can_default = true;
  return failure;
}

DelimitedLayout ImportLayout(const Table& table) {
  DelimitedLayout layout;
  layout.record_length = table.RecordLength();
  for (const Field& field : table.Fields()) {
    layout.fields.push_back(
        {field.kind == FieldKind::kNumeric ? DelimitedFieldKind::kNumeric : DelimitedFieldKind::kCharacter,
         static_cast<std::size_t>(field.width), field.decimals, static_cast<std::size_t>(field.offset)});
  }
  return layout;
}

bool ImportDelimited(Workspace& workspace, std::string_view name) {
  return ImportDelimited(workspace, name, NameSpelling::kScreen);
}

bool ImportDelimited(Workspace& workspace, std::string_view name, NameSpelling spelling) {
  Faults& faults = workspace.GetFaults();
  const ImportLevels levels(workspace);
  Table* target = TargetOf(workspace);
  if (target == nullptr) return false;

  const SourceName file_name = ImportSourceName(name, spelling);
  File source = OpenSource(faults, workspace.Files(), file_name);
  if (!source.IsOpen()) return false;

  DelimitedParser parser(ImportLayout(*target), [&source](char* into, std::size_t count) -> std::ptrdiff_t {
    return source.Read(into, count);
  });
  // The line whose parse met the failed read is cut short, so it is not appended.
  while (parser.Next() && !parser.SourceFailed()) {
    CheckTermination(workspace.GetFaults());  // a long import still ends promptly on SIGTERM or SIGHUP
    AppendRecordImage(workspace, parser.Image());
  }
  if (!parser.SourceFailed()) return true;
  RaiseReadError(faults, file_name, source.LastError());
  return false;
}

bool ImportLines(Workspace& workspace, std::string_view name, NameSpelling spelling, LineReading& reading) {
  Faults& faults = workspace.GetFaults();
  const ImportLevels levels(workspace);
  Table* target = TargetOf(workspace);
  if (target == nullptr) return false;
  const DelimitedLayout layout = ImportLayout(*target);

  const SourceName file_name = ImportSourceName(name, spelling);
  for (;;) {
    // A file in use or denied is shown, not passed over: the reading checks the whole text before anything is
    // appended, and a text it never saw would go on as an empty one without a word.
    File source = OpenSource(faults, workspace.Files(), file_name, true);
    if (!source.IsOpen()) {
      if (reading.NotOpened(file_name.shown) == LineReading::Then::kReadAgain) continue;
      return false;
    }
    TextLines text(source);
    text.CallBeforeEachRead([&faults] { CheckTermination(faults); });
    const LineReading::Then then = reading.Prepare(text, layout, file_name.shown);
    if (text.Failed()) {
      RaiseReadError(faults, file_name, text.Error());
      return false;
    }
    if (then == LineReading::Then::kReadAgain) continue;

    text.Rewind();
    std::string image;
    while (text.Next()) {
      CheckTermination(faults);  // a long import still ends promptly on SIGTERM or SIGHUP
      image.assign(layout.record_length, ' ');
      if (reading.ImageOf(text.Line(), image)) AppendRecordImage(workspace, image);
    }
    if (!text.Failed()) return true;
    RaiseReadError(faults, file_name, text.Error());
    return false;
  }
}

}  // namespace tambrix::table
