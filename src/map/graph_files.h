#pragma once
// The map as a graph for network tools: its places the nodes, identified by their record in geo.dbf and
// labelled with their names, its links the undirected edges, weighted by the co-occurrence count each was
// drawn from. Every node carries "latitude" and "longitude" typed double (the coordinates as the document
// writes them), so that a geographic layout finds them without configuration, and "mentions"; a link whose
// end is no place on the map is no edge.
// - GEXF 1.3: the attributes declared in <attributes class="node">, the icon scale as the node's viz:size,
//   each edge's weight its count and its "width" an attribute;
// - GraphML: the same as keys declared before the graph ("label", "latitude", "longitude", "mentions",
//   "scale" for nodes, "weight" and "width" for edges).

#include <string>

#include "map/map_content.h"

namespace tambrix::map {

std::string Gexf(const map::MapContent& content);
std::string GraphMl(const map::MapContent& content);

// Whether `link` joins two places on the map, as an edge must.
bool IsEdge(const map::MapContent& content, const map::Link& link);

}  // namespace tambrix::map
