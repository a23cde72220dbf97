#include "run/conversion_run.h"

#include "run/folder_hold.h"
#include "run/statement_lines.h"
#include "run/statements.h"
#include "table/work_areas.h"

namespace tambrix::run {

using namespace tambrix::value;
using namespace tambrix::table;
using namespace tambrix::console;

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
  Select(runtime, kLineSelectGeocode, kGeocodeArea);

  GeocodePhase(runtime);
  KmlPhase(runtime);
  FinishingPhase(runtime);

  At(runtime, kLineCloseAll);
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
