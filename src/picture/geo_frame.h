#pragma once
// The part of the world a picture shows, and where a place falls in it: a plain equirectangular projection
// of a frame around the places, its east-west scale multiplied by the cosine of its middle latitude so that
// a region keeps its shape there.
//
// The frame holds every place with a margin around them, and is at least kLeastDegrees across in either
// direction. Its longitudes are the shortest run that holds every place, so a network spanning the 180th
// meridian is framed across it: west may lie below -180 or east above 180. A frame much taller than wide is
// widened, one much wider than tall made taller, within a whole turn of longitude and the poles. With no
// place at all it is the whole world.

#include <vector>

#include "picture/world_outline.h"

namespace tambrix::picture {

// The longer side of a picture's map, in pixels (the wider one unless the frame is taller than wide).
inline constexpr int kMostPixels = 1600;
inline constexpr double kLeastDegrees = 10;

struct Frame {
  double west = -180;  // degrees; east - west is at most 360
  double east = 180;
  double south = -90;
  double north = 90;
  int width = kMostPixels;  // the map's size in pixels
  int height = kMostPixels / 2;

  // `lon` moved by whole turns to the one nearest the frame's middle, so that a place east of the 180th
  // meridian and one west of it fall side by side in a frame across it.
  double Unwrapped(double lon) const;
  // The pixel position (0 at the left or top edge of the map) of a longitude, unwrapped, or a latitude.
  double X(double lon) const { return (Unwrapped(lon) - west) * width / (east - west); }
  double Y(double lat) const { return (north - lat) * height / (north - south); }
};

Frame FrameAround(const std::vector<GeoPoint>& places);

}  // namespace tambrix::picture
