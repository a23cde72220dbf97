// The program entry: reads the command line (command_line.h), builds the program on the terminal, the
// platform's file system and its clock (run/program.h), runs it, and exits with the status the run ended with,
// after it closed the tables and the alternate file once. After a complete run, one line tells what went onto
// the map.

#include <optional>
#include <string>
#include <system_error>

#include "console/cancel_request.h"
#include "console/terminal_backend.h"
#include "main/command_line.h"
#include "run/map_summary.h"
#include "run/output_check.h"
#include "run/program.h"
#include "value/clock.h"
#include "value/file_system.h"
#include "value/standard_streams.h"
#include "value/termination.h"

int main(int argc, char** argv) {
  // First of all, so that no file of the run can become a standard descriptor.
  try {
    tambrix::value::OpenClosedStandardStreams();
  } catch (const std::system_error&) {
    return 1;  // nothing can be reported: standard error may be the descriptor that stayed closed
  }
  const tambrix::command_line::CommandLine command_line = tambrix::command_line::ReadCommandLine(argc, argv);
  if (command_line.request != tambrix::command_line::Request::kRun) return tambrix::command_line::Answer(command_line);
  // An output over an input or a file of the run's own is refused before anything is touched.
  const std::optional<std::string> answer =
      command_line.geocoder_file ? std::optional(tambrix::run::CommandLineAnswerFile(*command_line.geocoder_file))
                                 : std::nullopt;
  if (const std::optional<tambrix::run::OutputClash> clash = tambrix::run::FindOutputClash(
          tambrix::value::PosixFiles(), tambrix::run::NamedOutputs(command_line.picture_file, command_line.export_files), answer, true)) {
    return tambrix::command_line::Answer(
        {tambrix::command_line::Request::kMisuse, std::nullopt, tambrix::run::ClashProblem(*clash)});
  }
  if (answer) {
    if (const std::optional<std::string> fixed = tambrix::run::FixedFileUnder(tambrix::value::PosixFiles(), *answer)) {
      return tambrix::command_line::Answer({tambrix::command_line::Request::kMisuse, std::nullopt,
                                            tambrix::run::FixedFileProblem(*answer, *fixed)});
    }
  }
  tambrix::value::InstallTerminationHandlers();
  tambrix::console::InstallCancelHandler();
  // The prompt stands on row 16 and its 12-character field ends at column 74: a smaller terminal shows
  // the size notice until it grows.
  tambrix::console::TerminalBackend terminal(0, 1, 2, tambrix::console::ScreenSize{17, 75});
  tambrix::run::Program program(terminal, tambrix::value::PosixFiles(), tambrix::value::SystemClock());
  tambrix::run::Runtime& runtime = program.GetRuntime();
  runtime.geocoder_file = command_line.geocoder_file;
  runtime.picture_file = command_line.picture_file;
  runtime.export_files = command_line.export_files;
  if (command_line.threads) runtime.work_threads = *command_line.threads;

  int status = program.Run();
  program.GetConsole().Restore();
  if (status == 0 && runtime.summary.Complete() &&
      !program.GetConsole().WriteClosingLine(tambrix::run::SummaryLine(runtime.summary))) {
    status = 1;
  }
  return status;
}
