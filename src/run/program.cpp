/*
 * Wires one run's objects together and drives it from conversion to exit status. Both public
 * constructors pass through the private one, which falls back on the console's alert box, the
 * console's standard error or the fixed test clock where none is given. Run does the conversion,
 * then the outputs, then closes everything.
 */
#include "run/program.h"

#include <string_view>
#include <utility>

#include "run/conversion_run.h"
#include "run/outputs_phase.h"

namespace tambrix::run {

Program::Program(console::Backend& device, value::FileSystem& files, value::Clock& clock)
    : Program(device, files, &clock, nullptr, nullptr, Shortcuts::kTaken, AssumptionChecks::kOff) {}

Program::Program(console::Backend& device, value::FileSystem& files, value::Alert& alert,
                 value::Faults::ErrorWriter write_stderr, TestSettings settings)
    : Program(device, files, settings.clock, &alert, std::move(write_stderr), settings.shortcuts,
              AssumptionChecks::kOn) {}

// Members are built in the order the class declares them: alert_box_ must precede faults_, whose
// initializer fills it, and test_clock_ must precede tables_, which may take it.
Program::Program(console::Backend& device, value::FileSystem& files, value::Clock* clock, value::Alert* alert,
                 value::Faults::ErrorWriter write_stderr, Shortcuts shortcuts, AssumptionChecks checks)
    : console_(device, files),
      faults_(alert != nullptr ? *alert : OwnAlertBox(),
              write_stderr ? std::move(write_stderr)
                           : [this](std::string_view text) { console_.WriteStandardError(text); }),
      tables_(faults_, files, clock != nullptr ? *clock : test_clock_),
      plain_files_(files),
      runtime_{faults_, tables_, console_, plain_files_, shortcuts, checks} {
  // The console is built before faults_, so it can be given them only now.
  console_.AttachFaults(faults_);
}

// Called while faults_ is still being built, so it must not use faults_.
value::Alert& Program::OwnAlertBox() {
  return alert_box_.emplace(
      console_.GetScreen(), console_, [this] { console_.Flush(); },
      [this](std::string_view text) { console_.WriteText(text); });
}

int Program::Run() {
  int status = 0;
  try {
    RunTambrix(runtime_);
    OutputsPhase(runtime_);  // only for the outputs the command line asked for
  } catch (const value::ProgramEnd& end) {
    // A ProgramEnd from the conversion skips the outputs; from either, its status still goes
    // through CloseEverything.
    status = end.status;
  }
  return CloseEverything(runtime_, status);
}

}  // namespace tambrix::run
