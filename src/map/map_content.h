#pragma once
// What a map holds, as data of its own: every place on it, every link between two of them, and the places
// left off because the geocoder did not locate them. The run collects it while it writes the document, so
// that every other output of the map (a picture, the exports) shows what the document shows; a document
// read back gives the same places and links, with what the document does not hold left at its default.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "map/geo_point.h"

namespace tambrix::map {

struct Colour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const Colour&) const = default;
};

struct Place {
  GeoPoint at;
  double scale = 0;  // the icon scale
  std::string name;  // UTF-8, as the document spells it, unescaped
  std::int64_t record = 0;    // its record in geo.dbf; 0 when unknown
  std::int64_t mentions = 0;  // the records of cs2.dbf that name it
  // The coordinates as the document writes them, e.g. "12.49417" (empty when unknown).
  std::string longitude = {};
  std::string latitude = {};
};

inline constexpr std::size_t kNoPlace = static_cast<std::size_t>(-1);

struct Link {
  GeoPoint from;
  GeoPoint to;
  double width = 0;
  // The places at its ends, as indices into MapContent::places; kNoPlace when unknown.
  std::size_t from_place = kNoPlace;
  std::size_t to_place = kNoPlace;
  double count = 0;  // the co-occurrence count it was drawn from
};

struct LeftOffPlace {
  std::int64_t record = 0;
  std::string name;  // as the answer gave it, trailing spaces dropped
};

struct MapContent {
  std::vector<Place> places;  // in the document's order
  std::vector<Link> links;
  std::vector<LeftOffPlace> left_off;
  // The colour of the document's lines, that of its first link; this until one is read.
  Colour line_colour{0xFF, 0x55, 0xFF};
  std::uint8_t line_alpha = 0xFF;
};

}  // namespace tambrix::map
