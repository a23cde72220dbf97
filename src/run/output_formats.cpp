/*
 * Sorts requested file names into output formats by their extension and tells which files each
 * output writes. ExportFormatOfName and ExportExtensions read the same kExports table, so every
 * format accepted is also one the message names; picture names are judged by the picture code
 * instead. Nothing here touches the disk or keeps state.
 */
#include "run/output_formats.h"

#include <array>
#include <utility>

#include "map/csv_tables.h"
#include "picture/picture.h"

namespace tambrix::run {

namespace {

// Keys are lower case with their dot, the form ExtensionOf returns; their order is also the order
// of the message.
constexpr std::array<std::pair<std::string_view, OutputFormat>, 6> kExports{{{".geojson", OutputFormat::kGeoJson},
                                                                              {".gexf", OutputFormat::kGexf},
                                                                              {".graphml", OutputFormat::kGraphMl},
                                                                              {".csv", OutputFormat::kCsv},
                                                                              {".kmz", OutputFormat::kKmz},
                                                                              {".html", OutputFormat::kPage}}};

// The extension of the name's last part, from its last dot, in lower case; empty without a dot.
std::string ExtensionOf(std::string_view file) {
  // A dot in a folder's name must not count: "maps.v2/out" has no extension.
  const std::size_t slash = file.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? file : file.substr(slash + 1);
  const std::size_t dot = last.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string extension(last.substr(dot));
  // Only A to Z change, so the locale has no say and bytes of longer characters pass unchanged.
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return extension;
}

}  // namespace

bool IsPictureName(std::string_view file) { return picture::FormatOfName(file).has_value(); }

std::optional<OutputFormat> ExportFormatOfName(std::string_view file) {
  const std::string extension = ExtensionOf(file);
  for (const auto& [known, format] : kExports) {
    if (extension == known) return format;
  }
  return std::nullopt;
}

std::string ExportExtensions() {
  std::string listed;
  for (std::size_t k = 0; k < kExports.size(); ++k) {
    // With six entries, k from 1 to 4 puts a comma before the extension and k = 5 puts " or ".
    if (k > 0) listed += k + 1 == kExports.size() ? " or " : ", ";
    listed += kExports[k].first;
  }
  return listed;
}

std::vector<std::string> FilesOfOutput(const RequestedOutput& output) {
  // The order must match EncodedContent's, node table then edge table: OutputWriter pairs names
  // and bytes by index.
  if (output.format == OutputFormat::kCsv) return {output.file, map::EdgeTableName(output.file)};
  return {output.file};
}

}  // namespace tambrix::run
