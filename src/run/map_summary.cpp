#include "run/map_summary.h"

#include "run/runtime.h"  // first: run_constants.h names the layers' namespaces without declaring them
#include "run/run_constants.h"

namespace tambrix::run {

namespace {

std::string Counted(std::int64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string Shown(std::string_view name) {
  std::string shown(name);
  for (char& byte : shown) {
    const auto code = static_cast<unsigned char>(byte);
    if (code < 0x20 || code == 0x7F) byte = '?';
  }
  return shown;
}

}  // namespace

void MapSummary::AddNotLocated(std::string_view name) {
  ++not_located_;
  if (!KeepsNames()) return;
  const std::size_t end = name.find_last_not_of(' ');
  names_.emplace_back(name.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

std::string SummaryLine(const MapSummary& summary) {
  std::string line(kResultFile);
  line += ": " + Counted(summary.Points(), "place", "places") + ", " + std::to_string(summary.NotLocated()) +
          " not located";
  const std::vector<std::string>& names = summary.NotLocatedNames();
  if (!names.empty()) {
    line += " (";
    for (std::size_t k = 0; k < names.size(); ++k) {
      if (k > 0) line += ", ";
      line += Shown(names[k]);
    }
    const std::int64_t unnamed = summary.NotLocated() - static_cast<std::int64_t>(names.size());
    if (unnamed > 0) line += " and " + std::to_string(unnamed) + " more";
    line += ")";
  }
  line += ", " + Counted(summary.Links(), "line", "lines");
  return line;
}

}  // namespace tambrix::run
