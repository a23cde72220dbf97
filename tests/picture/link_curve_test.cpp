#include "picture/link_curve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "picture/great_circle.h"
#include "support/segment_distance.h"

namespace tambrix::picture {

namespace {

using testing::SegmentDistance;

// Random links framed on their own, in the plain projection and about either pole: at the picture's tolerance
// of 0.15 every point of the true curve lies within half a pixel of the polyline.
TEST(TraceLink, StaysNearTheGreatCircle) {
  const struct {
    std::string label;
    double least_lat, most_lat;
  } regions[] = {{"anywhere", -85, 85}, {"round the North Pole", 61, 89.9}, {"round the South Pole", -89.9, -61}};
  constexpr double kTolerance = 0.15;
  for (const auto& region : regions) {
    SCOPED_TRACE(region.label);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> lon(-180, 180);
    std::uniform_real_distribution<double> lat(region.least_lat, region.most_lat);
    std::size_t traced = 0;
    for (int trial = 0; trial < 400; ++trial) {
      const GeoPoint from{lon(random), lat(random)};
      GeoPoint to{lon(random), lat(random)};
      if (trial % 2 == 1) to.lon = from.lon + std::remainder(to.lon - from.lon, 360) / 10;  // a shorter one
      const Frame frame = FrameAround({from, to}, {{from, to, 1}});
      if (frame.World()) continue;
      Curve curve;
      TraceLink(from, to, frame, kTolerance, curve);
      ASSERT_EQ(curve.ends.size(), 1u);
      const GreatArc arc(from, to);
      double lon_along = frame.Unwrapped(from.lon);
      double worst = 0;
      for (int k = 0; k <= 1000; ++k) {
        const GeoPoint at = arc.At(k / 1000.0);
        lon_along += std::remainder(at.lon - lon_along, 360);
        const Pixel p = frame.projection == Projection::kPlain ? Pixel{frame.XOf(lon_along), frame.Y(at.lat)}
                                                               : frame.Project(at);
        double nearest = 1e9;
        for (std::size_t s = 0; s + 1 < curve.points.size(); ++s) {
          nearest = std::min(nearest, SegmentDistance(p, curve.points[s], curve.points[s + 1]));
        }
        worst = std::max(worst, nearest);
      }
      EXPECT_LE(worst, 0.5) << from.lon << ", " << from.lat << " - " << to.lon << ", " << to.lat;
      ++traced;
    }
    EXPECT_GE(traced, 300u);  // the regions' frames, not the world's, are what this looks at
  }
}

// In a frame of the whole world a curve that leaves at one edge goes on at the other, at the same height, and
// no piece is wider than half the frame.
TEST(TraceLink, SplitsAtTheEdgeOfAWorldFrame) {
  Frame world;  // centred on 0
  Curve curve;
  TraceLink({170, -10}, {-160, 20}, world, 0.15, curve);
  ASSERT_EQ(curve.ends.size(), 2u);
  const Pixel leaves = curve.points[curve.ends[0] - 1];
  const Pixel enters = curve.points[curve.ends[0]];
  EXPECT_DOUBLE_EQ(leaves.x, world.XOf(180));
  EXPECT_DOUBLE_EQ(enters.x, world.XOf(-180));
  EXPECT_DOUBLE_EQ(leaves.y, enters.y);
  std::size_t at = 0;
  for (const std::size_t end : curve.ends) {
    const auto [west, east] = std::minmax_element(curve.points.begin() + static_cast<std::ptrdiff_t>(at),
                                                  curve.points.begin() + static_cast<std::ptrdiff_t>(end),
                                                  [](Pixel a, Pixel b) { return a.x < b.x; });
    EXPECT_LE(east->x - west->x, world.width / 2.0);
    at = end;
  }
  // The short way: the first piece runs east from 170 E, not west across the whole map.
  EXPECT_GT(curve.points[1].x, curve.points[0].x);
}

}  // namespace

}  // namespace tambrix::picture
