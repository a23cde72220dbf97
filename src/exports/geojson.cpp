/*
 * Turns the map's content into one GeoJSON text: a Point feature per place, then a line feature
 * per link, each in the order the content holds them. GeoJson walks both lists and builds the text
 * in memory, while Geometry decides whether a link stays one line or is split at the 180th
 * meridian. The content is only read, and writing the text out is left to the caller.
 */
#include "exports/geojson.h"

#include <cmath>

#include "exports/markup_text.h"
#include "exports/number_text.h"

namespace tambrix::exports {

namespace {

// Longitude goes first, as GeoJSON orders a position.
std::string Position(const std::string& longitude, const std::string& latitude) {
  return "[" + longitude + ", " + latitude + "]";
}

std::string Position(double longitude, double latitude) {
  return Position(NumberText(longitude), NumberText(latitude));
}

// The record of a link's end, or null when the end is no place on the map.
std::string RecordOf(const map::MapContent& content, std::size_t place) {
  return place < content.places.size() ? std::to_string(content.places[place].record) : "null";
}

std::string Geometry(const map::MapContent& content, const map::Link& link) {
  const std::string from = Position(EndLongitude(content, link.from_place, link.from),
                                    EndLatitude(content, link.from_place, link.from));
  const std::string to =
      Position(EndLongitude(content, link.to_place, link.to), EndLatitude(content, link.to_place, link.to));
  const double span = link.to.lon - link.from.lon;
  if (std::fabs(span) <= 180) return "{\"type\": \"LineString\", \"coordinates\": [" + from + ", " + to + "]}";
  // The short way round: eastward past 180 when the far end lies west (span < -180), else westward.
  const double side = span < 0 ? 180 : -180;
  const double to_lon = link.to.lon + (span < 0 ? 360 : -360);
  // Straight interpolation, with the far end's longitude unwrapped past the meridian. From (170,
  // 10) to (-170, 20), longitude first: span -340, side 180, to_lon 190, share 10 / 20 = 0.5,
  // crossing 15. The first piece ends at 180 and the second starts at -180, both at latitude 15.
  const double share = (side - link.from.lon) / (to_lon - link.from.lon);
  const double crossing = link.from.lat + share * (link.to.lat - link.from.lat);
  return "{\"type\": \"MultiLineString\", \"coordinates\": [[" + from + ", " + Position(side, crossing) + "], [" +
         Position(-side, crossing) + ", " + to + "]]}";
}

}  // namespace

std::string GeoJson(const map::MapContent& content) {
  std::string json = "{\"type\": \"FeatureCollection\", \"features\": [";
  bool first = true;
  // The separator goes before a feature, not after it, so no comma trails the last one and a map
  // without places and links still closes as an empty list.
  auto next = [&json, &first] {
    json += first ? "\n" : ",\n";
    first = false;
  };
  for (const map::Place& place : content.places) {
    next();
    json += "{\"type\": \"Feature\", \"geometry\": {\"type\": \"Point\", \"coordinates\": " +
            Position(LongitudeText(place), LatitudeText(place)) + "}, \"properties\": {\"name\": " +
            JsonString(place.name) + ", \"mentions\": " + std::to_string(place.mentions) +
            ", \"scale\": " + NumberText(place.scale) + ", \"record\": " + std::to_string(place.record) + "}}";
  }
  for (const map::Link& link : content.links) {
    next();
    json += "{\"type\": \"Feature\", \"geometry\": " + Geometry(content, link) +
            ", \"properties\": {\"source\": " + RecordOf(content, link.from_place) +
            ", \"target\": " + RecordOf(content, link.to_place) + ", \"count\": " + NumberText(link.count) +
            ", \"width\": " + NumberText(link.width) + "}}";
  }
  json += "\n]}\n";
  return json;
}

}  // namespace tambrix::exports
