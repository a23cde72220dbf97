#pragma once
// Everything one run of the program works through, built in one place on one device, one file system and
// one clock: the console with its alternate file, the raise path and the alert that answers it, the tables,
// the plain files, and the Runtime over them. main builds the program's own on the terminal, the platform's
// file system and its clock; tests build it on a device, a file system and an alert of theirs. Every object
// that reaches a file is given the same file system here, so a run never goes half through another, and
// the tables are given the one clock that dates their headers.

#include <optional>

#include "console/alert_box.h"
#include "console/backend.h"
#include "console/console.h"
#include "run/runtime.h"
#include "table/work_areas.h"
#include "value/clock.h"
#include "value/faults.h"
#include "value/file_ops.h"
#include "value/file_system.h"

namespace tambrix::run {

// The date the tables' headers hold in a program built for tests without a clock of their own.
inline constexpr value::LocalDate kTestDate{2026, 12, 31};

// What a test chooses beside the device, the file system and the alert.
struct TestSettings {
  Shortcuts shortcuts = Shortcuts::kTaken;
  // The clock that dates the tables' headers, which must outlive the program; kTestDate when none is given,
  // so that two runs write the same bytes on whatever day they run.
  value::Clock* clock = nullptr;
};

class Program {
 public:
  // The program as the user runs it: failures are answered in the console's alert box, and standard error
  // is written through the console.
  Program(console::Backend& device, value::FileSystem& files, value::Clock& clock);
  // Failures answered by `alert`, standard error given to `write_stderr`: the program as tests run it, which
  // also checks what the KML phase's shortcuts assume of it (AssumptionChecks::kOn).
  Program(console::Backend& device, value::FileSystem& files, value::Alert& alert,
          value::Faults::ErrorWriter write_stderr, TestSettings settings = {});
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  Runtime& GetRuntime() { return runtime_; }
  console::Console& GetConsole() { return console_; }

  // RunTambrix and, when asked for, the outputs' phase, with Quit, cancel and termination unwound to here,
  // then CloseEverything: the exit status.
  int Run();

 private:
  // What both build: failures answered by `alert`, or by the console's own alert box when it is nullptr;
  // standard error given to `write_stderr`, or to the console when it is empty; the tables dated by `clock`,
  // or by test_clock_ when it is nullptr.
  Program(console::Backend& device, value::FileSystem& files, value::Clock* clock, value::Alert* alert,
          value::Faults::ErrorWriter write_stderr, Shortcuts shortcuts, AssumptionChecks checks);
  // The console's alert box, built once the console stands.
  value::Alert& OwnAlertBox();

  console::Console console_;
  std::optional<console::AlertBox> alert_box_;  // the console's own alert box, when no alert is given
  value::Faults faults_;
  value::FixedClock test_clock_{kTestDate};  // the tests' clock, when they give none
  table::Workspace tables_;
  value::FileOps plain_files_;
  Runtime runtime_;
};

}  // namespace tambrix::run
