#pragma once
// The process-wide state of a run, in one place: the raise path and its call levels, the tables with the
// current work area and the memory variables, the console with the alternate file, and the plain files.
// main builds one; tests build their own.

#include "console/console.h"
#include "table/work_areas.h"
#include "value/faults.h"
#include "value/file_ops.h"

namespace tambrix::run {

// Whether the KML phase takes its shortcuts (kml_shortcuts.h) or runs every statement as written; the plain
// path is there for tests that compare the two.
enum class Shortcuts { kTaken, kPlain };

struct Runtime {
  Faults& faults;
  Workspace& tables;
  Console& console;
  FileOps& files;
  Shortcuts shortcuts = Shortcuts::kTaken;
};

}  // namespace tambrix::run
