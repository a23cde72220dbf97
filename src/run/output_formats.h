#pragma once
// The outputs a complete run can write beside vorlaxen.kml, each asked for on the command line by a file
// whose extension names its format (in any case): the picture (--picture: ".png", ".svg") and the exports
// (--export: ".geojson", ".gexf", ".graphml", ".csv", ".kmz", ".html"). The command line asks here which formats
// exist; outputs_phase.h writes them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tambrix::run {

enum class OutputFormat { kPicture, kGeoJson, kGexf, kGraphMl, kCsv, kKmz, kPage };

struct RequestedOutput {
  OutputFormat format = OutputFormat::kPicture;
  std::string file;  // as given: the bytes reach the file system unchanged
};

// Whether `file` names a picture: ".png" or ".svg".
bool IsPictureName(std::string_view file);
// The export `file` names by its extension; none for any other.
std::optional<OutputFormat> ExportFormatOfName(std::string_view file);
// The exports' extensions for a message: ".geojson, .gexf, .graphml, .csv, .kmz or .html".
std::string ExportExtensions();

// The files an output writes: FILE, and for CSV the edge table beside it (exports/csv_tables.h).
std::vector<std::string> FilesOfOutput(const RequestedOutput& output);

}  // namespace tambrix::run
