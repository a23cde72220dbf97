// The program entry: starts the console, installs the default error handler, runs TAMBRIX and ends. The
// one place that turns Quit, cancel and termination into an exit status, after closing the tables and the
// alternate file once. Command-line arguments are ignored.

#include "console/alert_box.h"
#include "console/cancel_request.h"
#include "console/console.h"
#include "console/terminal_backend.h"
#include "run/conversion_run.h"
#include "table/table_file.h"
#include "table/work_areas.h"
#include "value/faults.h"
#include "value/file_ops.h"
#include "value/termination.h"

namespace {

// Closes what the run left open (everything, after Quit, cancel or termination; nothing after a normal end).
// No one is left to answer a failure here, so none is shown; one that happens still fails the exit status.
int CloseEverything(tambrix::Faults& faults, tambrix::Workspace& tables, tambrix::Console& console, int status) {
  faults.EndQuietly();
  try {
    tambrix::CloseAll(tables);
  } catch (const tambrix::ProgramEnd& end) {
    if (status == 0) status = end.status;
    // One table could not be written; the others are still closed, each on its own.
    for (tambrix::Table* table : tables.OpenTables()) {
      try {
        tables.CloseArea(table->Area());
      } catch (const tambrix::ProgramEnd&) {
      }
    }
  }
  const bool alternate_closed = console.CloseAlternate();
  if ((!alternate_closed || faults.QuietFailures() > 0) && status == 0) status = 1;
  return status;
}

}  // namespace

int main() {
  tambrix::InstallTerminationHandlers();
  tambrix::InstallCancelHandler();
  tambrix::TerminalBackend terminal;
  tambrix::Console console(terminal);
  tambrix::AlertBox alert(
      console.GetScreen(), console, [&console] { console.Flush(); },
      [&console](std::string_view text) { console.WriteText(text); });
  tambrix::Faults faults(alert, [&console](std::string_view text) { console.WriteStandardError(text); });
  console.AttachFaults(faults);
  tambrix::Workspace tables(faults);
  tambrix::FileOps files;
  tambrix::run::Runtime runtime{faults, tables, console, files};

  int status = 0;
  try {
    tambrix::run::RunTambrix(runtime);
  } catch (const tambrix::ProgramEnd& end) {
    status = end.status;
  }
  status = CloseEverything(faults, tables, console, status);
  console.Restore();
  return status;
}
