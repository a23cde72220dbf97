#pragma once
// A scratch folder, scripted failure answers and a workspace, in the order they must be torn down.

#include <dirent.h>

#include <string>

#include "support/scratch_dir.h"
#include "support/scripted_alert.h"
#include "table/work_areas.h"

namespace tambrix::testing {

using namespace tambrix::value;
using namespace tambrix::table;

struct TableTest {
  ScratchDir dir;
  TestFaults test_faults;
  Workspace workspace{test_faults.faults, PosixFiles(), SystemClock()};

  ScriptedAlert& Alert() { return test_faults.alert; }
  // Queues `count` answers of `button`.
  void Answer(const std::string& button, int count = 1) {
    for (int i = 0; i < count; ++i) Alert().Answer(button);
  }
};

// Descriptors open in this process, to show that a failed open leaves none behind.
inline int OpenDescriptorCount() {
  int count = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (::readdir(dir) != nullptr) ++count;
    ::closedir(dir);
  }
  return count;
}

}  // namespace tambrix::testing
