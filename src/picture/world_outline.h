#pragma once
// The outline of the world a picture is drawn on: Natural Earth's 1:110m land polygons and the land borders
// between its countries (public domain), converted once from the npm package world-atlas by
// make_world_outline.py into world_outline_data.cpp; and, for a picture of a smaller part of the world, its
// 1:50m countries' coasts and shared borders, converted once from the Debian package r-cran-rnaturalearthdata
// by make_world_outline.py --fine into world_outline_fine_data.cpp.
//
// Each ring or line is one continuous run of longitudes: one that crosses the 180th meridian goes on past it
// (Chukotka at 190 degrees east, say), and its smallest longitude lies in [-180, 180). A picture whose frame
// spans other longitudes draws a run again a whole turn east or west. A ring round a pole (Antarctica) is
// closed along it. Exterior rings and holes wind opposite ways: fill them with the non-zero rule.

#include <vector>

#include "map/geo_point.h"

namespace tambrix::picture {

using GeoPoint = map::GeoPoint;

// A closed ring (its last point is its first) or an open line.
struct GeoRun {
  std::vector<GeoPoint> points;
  double west = 0;  // the smallest and largest longitude of the points
  double east = 0;
};

enum class OutlineScale { kCoarse, kFine };  // 1:110m, 1:50m

// Decoded on the first call; the same objects for the life of the process.
const std::vector<GeoRun>& LandRings(OutlineScale scale = OutlineScale::kCoarse);
const std::vector<GeoRun>& BorderLines(OutlineScale scale = OutlineScale::kCoarse);

}  // namespace tambrix::picture
