/*
 * Builds the cancel text by walking the call levels from the back, as the innermost is stored
 * last.
 */
#include "console/cancel_report.h"

namespace tambrix::console {

using namespace tambrix::value;

std::string CancelReport(const CallStack& calls) {
  std::string report = "\r\nCancelled at: ";
  const auto& levels = calls.Levels();
  for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
    report += level->name + " (" + std::to_string(level->line) + ")\r\n";
  }
  return report;
}

}  // namespace tambrix::console
