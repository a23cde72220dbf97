/*
 * Builds two CSV texts from a MapContent, row by row onto one string, and derives the second
 * table's file name from the first's. An edge's Source and Target are the records that the node
 * rows give as Id, which is how the two tables join. Place names alone pass through Field; the
 * other columns are written bare.
 */
#include "map/csv_tables.h"

#include "map/graph_files.h"
#include "map/number_text.h"

namespace tambrix::map {

namespace {

std::string Field(std::string_view text) {
  const bool quoted = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                      (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  if (!quoted) return std::string(text);
  std::string field = "\"";
  for (const char c : text) {
    // A quote inside a quoted field is doubled: 5" gun becomes "5"" gun".
    if (c == '"') field += '"';
    field += c;
  }
  return field + "\"";
}

}  // namespace

std::string NodeTable(const map::MapContent& content) {
  const CoordinateTexts texts(content);
  std::string table = "Id,Label,latitude,longitude,mentions\r\n";
  for (std::size_t k = 0; k < content.places.size(); ++k) {
    const map::Place& place = content.places[k];
    table += std::to_string(place.record);
    table += ',';
    table += Field(place.name);
    table += ',';
    table += texts.Latitude(k);
    table += ',';
    table += texts.Longitude(k);
    table += ',';
    table += std::to_string(place.mentions);
    table += "\r\n";
  }
  return table;
}

std::string EdgeTable(const map::MapContent& content) {
  const CoordinateTexts texts(content);
  std::string table = "Source,Target,Type,Weight,lat0,lng0,lat1,lng1\r\n";
  table.reserve(64 * content.links.size() + table.size());
  for (const map::Link& link : content.links) {
    // Skipped before its indices are used: kNoPlace would read far outside places.
    if (!IsEdge(content, link)) continue;
    table += std::to_string(content.places[link.from_place].record);
    table += ',';
    table += std::to_string(content.places[link.to_place].record);
    table += ",Undirected,";
    table += NumberText(link.count);
    table += ',';
    texts.AppendEnd(table, link.from_place, link.from, true, ",");
    table += ',';
    texts.AppendEnd(table, link.to_place, link.to, true, ",");
    table += "\r\n";
  }
  return table;
}

std::string EdgeTableName(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  const std::size_t dot = file.rfind('.');
  // A dot before the last slash belongs to a directory: "out.d/map" gives "out.d/map-edges", while
  // "out.d/map.csv" gives "out.d/map-edges.csv".
  const std::size_t stem_end = dot == std::string::npos || (slash != std::string::npos && dot < slash) ? file.size() : dot;
  return file.substr(0, stem_end) + "-edges" + file.substr(stem_end);
}

}  // namespace tambrix::map
