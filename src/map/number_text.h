#pragma once
// Numbers as the exports write them: a coordinate as the document wrote it where that text is a plain
// decimal number, else the shortest text that reads back as the same double; a count or size the same way
// ("3", not "3.0").

#include <string>
#include <string_view>
#include <vector>

#include "map/map_content.h"

namespace tambrix::map {

// The shortest decimal text that reads back as `number` ("3", "0.5", "1e+300"); "0" for what is no
// finite number, which no export can hold.
std::string NumberText(double number);

// `written` when it is a plain decimal number (an optional "-", digits, an optional "." and digits, as
// JSON and the typed attributes take it), else NumberText(number).
std::string CoordinateText(std::string_view written, double number);

// The longitude and latitude of a place as the document wrote them.
inline std::string LongitudeText(const map::Place& place) { return CoordinateText(place.longitude, place.at.lon); }
inline std::string LatitudeText(const map::Place& place) { return CoordinateText(place.latitude, place.at.lat); }

// The coordinate texts of every place, worked out once for an export: its links reuse them.
class CoordinateTexts {
 public:
  explicit CoordinateTexts(const map::MapContent& content);
  const std::string& Longitude(std::size_t place) const { return longitudes_[place]; }
  const std::string& Latitude(std::size_t place) const { return latitudes_[place]; }
  // An end of a link: its place's texts when the link reaches it there, else the point's own.
  void AppendEnd(std::string& out, std::size_t place, const map::GeoPoint& point, bool latitude_first,
                 std::string_view between) const;

 private:
  const map::MapContent& content_;
  std::vector<std::string> longitudes_;
  std::vector<std::string> latitudes_;
};

}  // namespace tambrix::map
