/*
 * Appends one GeoJSON feature after another to a single string, the places first and then the
 * links. Links pass no filter here, unlike in the graph files: one whose end is no place is still
 * drawn, with null from RecordOf in that property. AppendGeometry decides whether a link is one
 * line or is cut in two at the 180th meridian.
 */
#include "map/geojson.h"

#include <cmath>

#include "map/markup_text.h"
#include "map/number_text.h"

namespace tambrix::map {

namespace {

// The record of a link's end, or null when the end is no place on the map.
std::string RecordOf(const map::MapContent& content, std::size_t place) {
  return place < content.places.size() ? std::to_string(content.places[place].record) : "null";
}

// A span of exactly 180 degrees stays one line. The false given to AppendEnd goes with the order
// longitude, latitude; EdgeTable passes true for latitude first.
void AppendGeometry(std::string& json, const CoordinateTexts& texts,
                    const map::Link& link) {
  const double span = link.to.lon - link.from.lon;
  if (std::fabs(span) <= 180) {
    json += "{\"type\": \"LineString\", \"coordinates\": [[";
    texts.AppendEnd(json, link.from_place, link.from, false, ", ");
    json += "], [";
    texts.AppendEnd(json, link.to_place, link.to, false, ", ");
    json += "]]}";
    return;
  }
  // The short way round: eastward past 180 when the far end lies west (span < -180), else westward.
  const double side = span < 0 ? 180 : -180;
  // The far end is moved a full turn so that the longitudes run on without a jump. From 170 at
  // latitude 10 to -170 at latitude 20, span is -340, side 180 and to_lon 190; share is 10 / 20 =
  // 0.5, and the crossing lies at latitude 15.
  const double to_lon = link.to.lon + (span < 0 ? 360 : -360);
  const double share = (side - link.from.lon) / (to_lon - link.from.lon);
  const std::string crossing = NumberText(link.from.lat + share * (link.to.lat - link.from.lat));
  json += "{\"type\": \"MultiLineString\", \"coordinates\": [[[";
  texts.AppendEnd(json, link.from_place, link.from, false, ", ");
  // The first line ends on one side of the meridian and the second starts on the other, with the
  // same latitude text, so that they meet exactly.
  json += "], [" + NumberText(side) + ", " + crossing + "]], [[" + NumberText(-side) + ", " + crossing + "], [";
  texts.AppendEnd(json, link.to_place, link.to, false, ", ");
  json += "]]]}";
}

}  // namespace

std::string GeoJson(const map::MapContent& content) {
  const CoordinateTexts texts(content);
  std::string json = "{\"type\": \"FeatureCollection\", \"features\": [";
  json.reserve(128 * content.places.size() + 200 * content.links.size());
  bool first = true;
  // The separator goes before a feature, not after it, because JSON allows no comma after the last
  // one; places and links share `first`, so a map without places also starts properly.
  auto next = [&json, &first] {
    json += first ? "\n" : ",\n";
    first = false;
  };
  for (std::size_t k = 0; k < content.places.size(); ++k) {
    const map::Place& place = content.places[k];
    next();
    json += "{\"type\": \"Feature\", \"geometry\": {\"type\": \"Point\", \"coordinates\": [";
    json += texts.Longitude(k);
    json += ", ";
    json += texts.Latitude(k);
    json += "]}, \"properties\": {\"name\": ";
    json += JsonString(place.name);
    json += ", \"mentions\": ";
    json += std::to_string(place.mentions);
    json += ", \"scale\": ";
    json += NumberText(place.scale);
    json += ", \"record\": ";
    json += std::to_string(place.record);
    json += "}}";
  }
  for (const map::Link& link : content.links) {
    next();
    json += "{\"type\": \"Feature\", \"geometry\": ";
    AppendGeometry(json, texts, link);
    json += ", \"properties\": {\"source\": ";
    json += RecordOf(content, link.from_place);
    json += ", \"target\": ";
    json += RecordOf(content, link.to_place);
    json += ", \"count\": ";
    json += NumberText(link.count);
    json += ", \"width\": ";
    json += NumberText(link.width);
    json += "}}";
  }
  json += "\n]}\n";
  return json;
}

}  // namespace tambrix::map
