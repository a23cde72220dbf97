#include "run/conversion_run.h"

#include "run/folder_hold.h"
#include "run/statement_lines.h"
#include "run/statements.h"
#include "table/field_tally.h"
#include "table/work_areas.h"

namespace tambrix::run {

using namespace tambrix::value;
using namespace tambrix::table;
using namespace tambrix::console;

namespace {

// The KML phase counts the mentions of every place in one pass over cs2.dbf (KmlShortcuts::CountMentions);
// begun here, on threads of its own, it runs while the answer's name is asked for and the answer is read and
// checked, and is ready when the first place is written. A run of the statements as written counts record by
// record, and takes none; nor does a run on one thread, which counts when the count is asked for.
void CountMentionsAhead(Runtime& runtime) {
  Table* mentions = runtime.tables.CurrentTable();
  if (runtime.shortcuts != Shortcuts::kTaken || runtime.work_threads <= 1 || mentions == nullptr) return;
  runtime.mentions_ahead = std::make_unique<TrimmedCountsAhead>(*mentions, "COUNTRY", runtime.work_threads);
}

}  // namespace

void RunTambrix(Runtime& runtime) {
  CallGuard procedure(runtime.faults.Calls(), kProcedureName);
  Workspace& tables = runtime.tables;
  // Before anything is opened: a second run in this folder touches nothing.
  HoldFolder(runtime);

  Select(runtime, kLineSelectMatrix, kMatrixArea);
  At(runtime, kLineUseMatrix);
  // The companion program's tables are only read: opened read-only, a read-only file among them opens too.
  UseArea(tables, kCooccurrenceTable, Access::kReadOnly);
  Select(runtime, kLineSelectWords, kWordArea);
  At(runtime, kLineUseWords);
  UseArea(tables, kWordTable, Access::kReadOnly);
  Select(runtime, kLineSelectMentions, kMentionArea);
  At(runtime, kLineUseMentions);
  UseArea(tables, kMentionTable, Access::kReadOnly);
  CountMentionsAhead(runtime);
  Select(runtime, kLineSelectGeocode, kGeocodeArea);

  GeocodePhase(runtime);
  KmlPhase(runtime);
  FinishingPhase(runtime);

  At(runtime, kLineCloseAll);
  runtime.mentions_ahead.reset();
  CloseAll(tables);
  runtime.console.SetAlternate("OFF");
  runtime.console.SetAlternateFile("");
  tables.Variables().Clear();
  At(runtime, kLineRunEnd);
  runtime.summary.MarkComplete();
}

int CloseEverything(Runtime& runtime, int status) {
  Faults& faults = runtime.faults;
  Workspace& tables = runtime.tables;
  runtime.mentions_ahead.reset();
  faults.EndQuietly();
  try {
    CloseAll(tables);
  } catch (const ProgramEnd& end) {
    if (status == 0) status = end.status;
    // One table could not be written; the others are still closed, each on its own.
    for (Table* table : tables.OpenTables()) {
      try {
        tables.CloseArea(table->Area());
      } catch (const ProgramEnd&) {
      }
    }
  }
  const bool alternate_closed = runtime.console.CloseAlternate();
  if ((!alternate_closed || faults.QuietFailures() > 0) && status == 0) status = 1;
  return status;
}

}  // namespace tambrix::run
