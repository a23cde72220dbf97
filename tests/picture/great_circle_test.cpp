#include "picture/great_circle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace tambrix::picture {

namespace {

// The arc's length, its ends, and how far north and south it reaches, against the arc sampled finely.
TEST(GreatArc, RunsTheShortWayAndKnowsItsExtremeLatitudes) {
  const struct {
    std::string label;
    GeoPoint from, to;
    double degrees;
  } cases[] = {
      {"along the equator", {-20, 0}, {20, 0}, 40},
      {"over the 180th meridian", {170, 10}, {-170, 10}, 19.70},
      {"bulging north", {-60, 50}, {60, 50}, 67.65},
      {"bulging south", {-60, -50}, {60, -50}, 67.65},
      {"across the equator", {-30, -20}, {30, 20}, 71.06},
      {"one place", {4.9, 52.37}, {4.9, 52.37}, 0},
      {"along a meridian over the pole", {0, 80}, {180, 80}, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const GreatArc arc(c.from, c.to);
    EXPECT_NEAR(arc.Degrees(), c.degrees, 0.01);
    EXPECT_NEAR(arc.At(0).lat, c.from.lat, 1e-5);
    EXPECT_NEAR(arc.At(1).lat, c.to.lat, 1e-5);
    EXPECT_NEAR(std::remainder(arc.At(1).lon - c.to.lon, 360), 0, 1e-5);
    double south = 90;
    double north = -90;
    for (int k = 0; k <= 10000; ++k) {
      const GeoPoint at = arc.At(k / 10000.0);
      south = std::min(south, at.lat);
      north = std::max(north, at.lat);
    }
    EXPECT_NEAR(arc.South(), south, 1e-4);
    EXPECT_NEAR(arc.North(), north, 1e-4);
  }
}

// Antipodes have no one short way: the arc goes through the pole nearer its start, half a turn long.
TEST(GreatArc, GoesBetweenAntipodesThroughTheNearerPole) {
  const GreatArc north(GeoPoint{10, 5}, GeoPoint{-170, -5});
  EXPECT_NEAR(north.Degrees(), 180, 1e-6);
  EXPECT_GT(north.North(), 89);
  const GreatArc south(GeoPoint{10, -5}, GeoPoint{-170, 5});
  EXPECT_LT(south.South(), -89);
}

}  // namespace

}  // namespace tambrix::picture
