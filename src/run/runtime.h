#pragma once
// The process-wide state of a run, in one place: the raise path and its call levels, the tables with the
// current work area and the memory variables, the console with the alternate file, and the plain files.
// The last three reach their files through one file system, given to each where they are built together
// (program.h), so a run never goes half through another. Beside them, what the run is given from the
// command line and what it put on the map.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "map/map_content.h"
#include "run/map_summary.h"
#include "table/field_tally.h"
#include "table/work_areas.h"
#include "value/faults.h"
#include "value/file_ops.h"
#include "value/work_split.h"

namespace tambrix::run {

// Whether the KML phase takes its shortcuts (kml_shortcuts.h) or runs every statement as written; the plain
// path is there for tests that compare the two.
enum class Shortcuts { kTaken, kPlain };

// Whether the KML phase checks, at its end, that it did none of what its shortcuts assume it never does
// (kml_shortcuts.h); a breach unwinds as BrokenAssumption. For tests: the program runs without the check.
enum class AssumptionChecks { kOff, kOn };

struct Runtime {
  value::Faults& faults;
  table::Workspace& tables;
  console::Console& console;
  value::FileOps& plain_files;
  Shortcuts shortcuts = Shortcuts::kTaken;
  AssumptionChecks assumption_checks = AssumptionChecks::kOff;
  // FILE of the command line, as given: the bytes reach the file system unchanged. When set, the run
  // imports it instead of asking for a name.
  std::optional<std::string> geocoder_file = std::nullopt;
  // --picture FILE of the command line, as given: after a complete run the map is drawn there too
  // (outputs_phase.h).
  std::optional<std::string> picture_file = std::nullopt;
  // Each --export FILE of the command line, as given and in its order: after a complete run the map is
  // written there too, in the format the extension names (output_formats.h).
  std::vector<std::string> export_files = {};
  MapSummary summary = {};
  // What the KML phase put on the map, collected as it wrote the document (map_collector.h).
  map::MapContent map = {};
  // The current folder held for this run alone (folder_hold.h), from before the first open to the end.
  value::File folder_hold = {};
  // The threads a split of work may use (value/work_split.h): the machine's, or --threads N. Whatever their
  // number, every output is the same.
  int work_threads = value::MachineWorkThreads();
  // The mention table's count, begun when the table is opened (conversion_run.cpp) and taken by the KML phase's
  // shortcut; ended, at the latest, when the run closes its tables.
  std::unique_ptr<table::TrimmedCountsAhead> mentions_ahead = nullptr;
  // How often a shortcut of the KML phase stood for its statements: for tests that compare both paths.
  std::int64_t shortcuts_taken = 0;
};

}  // namespace tambrix::run
