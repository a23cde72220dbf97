#include "run/program.h"

#include <string_view>
#include <utility>

#include "run/conversion_run.h"
#include "run/picture_phase.h"

namespace tambrix::run {

Program::Program(console::Backend& device, value::FileSystem& files, value::Clock& clock)
    : console_(device, files),
      faults_(alert_box_.emplace(
                  console_.GetScreen(), console_, [this] { console_.Flush(); },
                  [this](std::string_view text) { console_.WriteText(text); }),
              [this](std::string_view text) { console_.WriteStandardError(text); }),
      tables_(faults_, files, clock),
      plain_files_(files),
      runtime_{faults_, tables_, console_, plain_files_} {
  console_.AttachFaults(faults_);
}

Program::Program(console::Backend& device, value::FileSystem& files, value::Alert& alert,
                 value::Faults::ErrorWriter write_stderr, TestSettings settings)
    : console_(device, files),
      faults_(alert, std::move(write_stderr)),
      tables_(faults_, files, settings.clock != nullptr ? *settings.clock : test_clock_),
      plain_files_(files),
      runtime_{faults_, tables_, console_, plain_files_, settings.shortcuts, AssumptionChecks::kOn} {
  console_.AttachFaults(faults_);
}

int Program::Run() {
  int status = 0;
  try {
    RunTambrix(runtime_);
    PicturePhase(runtime_);  // only when the command line asked for a picture
  } catch (const value::ProgramEnd& end) {
    status = end.status;
  }
  return CloseEverything(runtime_, status);
}

}  // namespace tambrix::run
