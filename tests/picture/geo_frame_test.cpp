#include "picture/geo_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "picture/great_circle.h"

namespace tambrix::picture {

namespace {

struct FrameCase {
  std::string label;
  std::vector<GeoPoint> places;
  Projection projection = Projection::kPlain;
  bool world = false;
  bool across_180 = false;  // a regional frame holds the 180th meridian inside it
};

// Networks of every shape: none, one place, a country, a continent, the whole world, a network spanning the
// 180th meridian, a tall and narrow one, one round each pole, and places spread all round the world.
const std::vector<FrameCase>& Cases() {
  static const std::vector<FrameCase> cases = {
      {"no place", {}, Projection::kPlain, true},
      {"one place on the equator", {{0, 0}}},
      {"one place in the north", {{4.89517, 52.37022}}},
      {"the Low Countries", {{4.89517, 52.37022}, {4.35171, 50.85034}, {5.12142, 52.09074}}},
      {"Europe", {{-9.14, 38.72}, {30.52, 50.45}, {24.94, 60.17}, {23.73, 37.98}, {-3.70, 40.42}}},
      {"the Pacific islands", {{178.44, -18.14}, {-171.77, -13.83}, {-175.20, -21.14}, {174.76, -36.85}},
       Projection::kPlain, false, true},
      {"Alaska and Kamchatka", {{-149.90, 61.22}, {158.65, 53.04}, {-165.41, 64.50}}, Projection::kPlain, false,
       true},
      {"Chile", {{-70.40, -23.65}, {-70.67, -33.45}, {-72.94, -41.47}, {-70.91, -53.16}}},
      {"round the North Pole", {{15.63, 78.22}, {-18.67, 82.5}, {100, 80}, {-150, 70}}, Projection::kNorthPolar},
      {"at the North Pole", {{0, 90}, {20, 89}}, Projection::kNorthPolar},
      {"round the South Pole", {{166.67, -77.85}, {-68.13, -67.57}, {0, -90}}, Projection::kSouthPolar},
      {"round the world", {{-179, 0}, {-90, 10}, {0, -10}, {90, 20}, {179.5, -20}}, Projection::kPlain, true},
      {"on the 180th meridian", {{180, 10}, {-180, 12}}, Projection::kPlain, false, true},
      {"from pole to pole", {{0, 90}, {0, -90}}},
  };
  return cases;
}

double Cosine(const Frame& frame) {
  return std::max(std::cos((frame.south + frame.north) / 2 * std::numbers::pi / 180), 0.05);
}

TEST(FrameAround, HoldsEveryPlaceInsideItsEdgeAndKeepsTheRegionsShape) {
  for (const FrameCase& c : Cases()) {
    SCOPED_TRACE(c.label);
    const Frame frame = FrameAround(c.places);
    EXPECT_EQ(frame.projection, c.projection);
    EXPECT_EQ(frame.World(), c.world);
    EXPECT_EQ(frame.width, kMostPixels);
    EXPECT_GT(frame.height, 2 * kEdgePixels);
    EXPECT_GE(frame.east - frame.west, kLeastDegrees - 1e-9);
    EXPECT_GE(frame.north - frame.south, kLeastDegrees - 1e-9);
    if (frame.projection == Projection::kPlain) {
      EXPECT_LE(frame.east - frame.west, 360 + 1e-9);
      EXPECT_GE(frame.south, -90);
      EXPECT_LE(frame.north, 90);
      EXPECT_EQ(!c.world && frame.west < 180 && frame.east > 180, c.across_180);
      // A degree east is the cosine of the middle latitude of a degree north, to the rounding of a pixel.
      const double north_pixels = (frame.height - 2 * kEdgePixels) / (frame.north - frame.south);
      EXPECT_NEAR(frame.PixelsPerDegree() / north_pixels, c.world ? 1 : Cosine(frame),
                  2.0 / (frame.height - 2 * kEdgePixels));
    }
    for (const GeoPoint& place : c.places) {
      SCOPED_TRACE(std::to_string(place.lon) + ", " + std::to_string(place.lat));
      const Pixel at = frame.Project(place);
      // Inside the edge, so that its dot is whole.
      EXPECT_GE(at.x, kEdgePixels - 1e-6);
      EXPECT_LE(at.x, frame.width - kEdgePixels + 1e-6);
      EXPECT_GE(at.y, kEdgePixels - 1e-6);
      EXPECT_LE(at.y, frame.height - kEdgePixels + 1e-6);
    }
  }
}

TEST(FrameAround, IsTheWorldWithoutAPlaceAndADegreeAboutASinglePlace) {
  const Frame world = FrameAround(std::vector<GeoPoint>{});
  EXPECT_EQ(world.west, -180);
  EXPECT_EQ(world.east, 180);
  EXPECT_EQ(world.south, -90);
  EXPECT_EQ(world.north, 90);
  EXPECT_EQ(world.width, 1600);
  EXPECT_EQ(world.height, 786 + 2 * kEdgePixels);

  const Frame one = FrameAround({{0, 0}});
  EXPECT_DOUBLE_EQ(one.south, -0.5);
  EXPECT_DOUBLE_EQ(one.north, 0.5);
  EXPECT_DOUBLE_EQ(one.west, -0.5);
  EXPECT_DOUBLE_EQ(one.east, 0.5);
  EXPECT_DOUBLE_EQ(one.X(0), 800);
  EXPECT_DOUBLE_EQ(one.Y(0), one.height / 2.0);
}

// The margin is a tenth of the network's extent on each side: a country is framed on itself, not on ten
// degrees round it.
TEST(FrameAround, HasAMarginOfATenthOfTheExtent) {
  const Frame frame = FrameAround({{4, 51}, {6, 53}});
  EXPECT_NEAR(frame.south, 50.8, 1e-9);
  EXPECT_NEAR(frame.north, 53.2, 1e-9);
  EXPECT_LT(frame.east - frame.west, 4.5);  // 2.4 degrees tall, widened by 1 / cos 52 to keep its shape
}

// A link's great circle bulges poleward of both its ends; the frame holds it.
TEST(FrameAround, HoldsTheLinksCurves) {
  const Link link{{-60, 50}, {60, 50}, 1};
  const std::vector<GeoPoint> places = {link.from, link.to, {0, 20}};
  const Frame frame = FrameAround(places, {link});
  const GreatArc arc(link.from, link.to);
  EXPECT_GT(arc.North(), 65);
  EXPECT_GT(frame.north, arc.North());
  const Frame without = FrameAround(places);
  EXPECT_LT(without.north, arc.North());
}

// Places over more than half the longitudes make a world frame whose edge runs where the fewest links cross:
// at the 180th meridian when no link crosses it, else elsewhere.
TEST(FrameAround, CentresAWorldFrameAwayFromTheLinks) {
  const std::vector<GeoPoint> places = {{-120, 40}, {0, 50}, {120, 30}, {170, -20}, {-170, -15}};
  const struct {
    std::string label;
    std::vector<Link> links;
    double least_west, most_west;  // where the frame's west edge may lie
  } cases[] = {
      {"no link", {}, -180, -180},
      {"links clear of the 180th meridian", {{places[0], places[1], 1}, {places[1], places[2], 1}}, -180, -180},
      // Links over 120 W to 0 and 120 E to 170 W: the edge goes into the middle of the free run between.
      {"links across the 180th meridian",
       {{places[3], places[4], 1}, {places[2], places[3], 1}, {places[1], places[0], 1}, {places[4], places[2], 1}},
       59, 61},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Frame frame = FrameAround(places, c.links);
    ASSERT_TRUE(frame.World());
    EXPECT_GE(frame.west, c.least_west);
    EXPECT_LE(frame.west, c.most_west);
    EXPECT_DOUBLE_EQ(frame.east - frame.west, 360);
  }
}

// Longitudes either side of the 180th meridian fall side by side in a frame across it.
TEST(FrameAround, UnwrapsLongitudesAcrossThe180thMeridian) {
  const Frame frame = FrameAround({{178.44, -18.14}, {-171.77, -13.83}});
  EXPECT_LT(frame.east - frame.west, 40);
  EXPECT_NEAR(frame.X(-171.77) - frame.X(178.44), (360 - 171.77 - 178.44) * frame.PixelsPerDegree(), 1e-6);
  EXPECT_DOUBLE_EQ(frame.X(-180), frame.X(180));
}

}  // namespace

}  // namespace tambrix::picture
