#pragma once
// The map as GeoJSON (RFC 7946), for GIS and web-map tools: one FeatureCollection, a Point feature per
// place (properties "name", "mentions", "scale", "record") and then a LineString feature per link
// ("source" and "target", the records of its places, "count", the co-occurrence count it was drawn from,
// and "width"). Positions are [longitude, latitude], written as the document writes them. A link whose
// two ends lie more than 180 degrees of longitude apart crosses the 180th meridian on its short way
// round: it becomes a MultiLineString of two lines that meet there, as the RFC asks.

#include <string>

#include "map/map_content.h"

namespace tambrix::map {

std::string GeoJson(const map::MapContent& content);

}  // namespace tambrix::map
