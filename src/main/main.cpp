// The program entry: starts the console, installs the default error handler, runs TAMBRIX and ends. The
// one place that turns Quit, cancel and termination into an exit status, after the run closed the tables
// and the alternate file once (run::CloseEverything). The command line is read first (command_line.h);
// after a complete run, one line tells what went onto the map.

#include <system_error>

#include "console/alert_box.h"
#include "console/cancel_request.h"
#include "console/console.h"
#include "console/terminal_backend.h"
#include "main/command_line.h"
#include "run/conversion_run.h"
#include "table/work_areas.h"
#include "value/faults.h"
#include "value/file_ops.h"
#include "value/standard_streams.h"
#include "value/termination.h"

int main(int argc, char** argv) {
  // First of all, so that no file of the run can become a standard descriptor.
  try {
    tambrix::value::OpenClosedStandardStreams();
  } catch (const std::system_error&) {
    return 1;  // nothing can be reported: standard error may be the descriptor that stayed closed
  }
  const tambrix::entry::CommandLine command_line = tambrix::entry::ReadCommandLine(argc, argv);
  if (command_line.request != tambrix::entry::Request::kRun) return tambrix::entry::Answer(command_line);
  tambrix::value::InstallTerminationHandlers();
  tambrix::console::InstallCancelHandler();
  tambrix::console::TerminalBackend terminal;
  tambrix::value::FileSystem& file_system = tambrix::value::PosixFiles();
  tambrix::console::Console console(terminal, file_system);
  tambrix::console::AlertBox alert(
      console.GetScreen(), console, [&console] { console.Flush(); },
      [&console](std::string_view text) { console.WriteText(text); });
  tambrix::value::Faults faults(alert, [&console](std::string_view text) { console.WriteStandardError(text); });
  console.AttachFaults(faults);
  tambrix::table::Workspace tables(faults, file_system);
  tambrix::value::FileOps plain_files(file_system);
  tambrix::run::Runtime runtime{faults, tables, console, plain_files};
  runtime.geocoder_file = command_line.geocoder_file;

  int status = 0;
  try {
    tambrix::run::RunTambrix(runtime);
  } catch (const tambrix::value::ProgramEnd& end) {
    status = end.status;
  }
  status = tambrix::run::CloseEverything(runtime, status);
  console.Restore();
  if (status == 0 && runtime.summary.Complete() &&
      !console.WriteClosingLine(tambrix::run::SummaryLine(runtime.summary))) {
    status = 1;
  }
  return status;
}
