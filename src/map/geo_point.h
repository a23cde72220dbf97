#pragma once
// A point on the globe in degrees, as the map's places and the world outline hold it.

namespace tambrix::map {

struct GeoPoint {
  double lon = 0;  // degrees east
  double lat = 0;  // degrees north
};

}  // namespace tambrix::map
