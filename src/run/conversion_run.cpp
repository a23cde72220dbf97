#include "run/conversion_run.h"

#include "run/statements.h"
#include "table/work_areas.h"

namespace tambrix::run {

void RunTambrix(Runtime& runtime) {
  CallGuard procedure(runtime.faults.Calls(), kProcedureName);
  Workspace& tables = runtime.tables;

  Select(runtime, 3, 1);
  At(runtime, 4);
  UseArea(tables, kCooccurrenceTable);
  Select(runtime, 5, 2);
  At(runtime, 6);
  UseArea(tables, kWordTable);
  Select(runtime, 7, 4);
  At(runtime, 8);
  UseArea(tables, kMentionTable);
  Select(runtime, 10, 3);

  GeocodePhase(runtime);
  KmlPhase(runtime);
  FinishingPhase(runtime);

  At(runtime, 183);
  CloseAll(tables);
  runtime.console.SetAlternate("OFF");
  runtime.console.SetAlternateFile("");
  tables.Variables().Clear();
  At(runtime, 184);
}

}  // namespace tambrix::run
