#pragma once
// The map as two CSV tables (RFC 4180: CRLF line ends, a field quoted when it holds a comma, a double quote,
// a line end or a space at either end; UTF-8 without a byte-order mark), for spreadsheet imports of network
// tools and flow-map tools:
// - the nodes: "Id,Label,latitude,longitude,mentions", a row per place, Id its record in geo.dbf;
// - the edges: "Source,Target,Type,Weight,lat0,lng0,lat1,lng1", a row per link between two places on the
//   map, Type "Undirected" and Weight the co-occurrence count, then its two ends' coordinates.
// Coordinates are written as the document writes them.

#include <string>

#include "map/map_content.h"

namespace tambrix::map {

std::string NodeTable(const map::MapContent& content);
std::string EdgeTable(const map::MapContent& content);

// The name the edge table takes beside the node table `file`: "map.csv" gives "map-edges.csv".
std::string EdgeTableName(const std::string& file);

}  // namespace tambrix::map
