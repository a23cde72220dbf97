#pragma once
// The process-wide state of a run, in one place: the raise path and its call levels, the tables with the
// current work area and the memory variables, the console with the alternate file, and the plain files.
// main builds one; tests build their own.

#include "console/console.h"
#include "table/work_areas.h"
#include "value/faults.h"
#include "value/file_ops.h"

namespace tambrix::run {

struct Runtime {
  Faults& faults;
  Workspace& tables;
  Console& console;
  FileOps& files;
};

}  // namespace tambrix::run
