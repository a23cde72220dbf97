#include "picture/geo_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace tambrix::picture {

namespace {

struct FrameCase {
  std::string label;
  std::vector<GeoPoint> places;
  bool across_180 = false;  // the frame holds the 180th meridian inside it
};

// Regions of every shape: none, one place, a country, a continent, the whole world, a network spanning the
// 180th meridian, a tall and narrow one, one beside a pole, and places spread all round the world.
const std::vector<FrameCase>& Cases() {
  static const std::vector<FrameCase> cases = {
      {"no place", {}},
      {"one place on the equator", {{0, 0}}},
      {"one place in the north", {{4.89517, 52.37022}}},
      {"the Low Countries", {{4.89517, 52.37022}, {4.35171, 50.85034}, {5.12142, 52.09074}}},
      {"Europe", {{-9.14, 38.72}, {30.52, 50.45}, {24.94, 60.17}, {23.73, 37.98}, {-3.70, 40.42}}},
      {"the Pacific islands", {{178.44, -18.14}, {-171.77, -13.83}, {-175.20, -21.14}, {174.76, -36.85}}, true},
      {"Alaska and Kamchatka", {{-149.90, 61.22}, {158.65, 53.04}, {-165.41, 64.50}}, true},
      {"Chile", {{-70.40, -23.65}, {-70.67, -33.45}, {-72.94, -41.47}, {-70.91, -53.16}}},
      {"beside the North Pole", {{15.63, 78.22}, {-18.67, 82.5}, {100, 80}}},
      // The widest gap, 90 degrees from 90 W to Greenwich, is what is left out.
      {"round the world", {{-179, 0}, {-90, 10}, {0, -10}, {90, 20}, {179.5, -20}}, true},
      {"on the 180th meridian", {{180, 10}, {-180, 12}}, true},
  };
  return cases;
}

double Cosine(const Frame& frame) {
  return std::max(std::cos((frame.south + frame.north) / 2 * std::numbers::pi / 180), 0.05);
}

TEST(FrameAround, HoldsEveryPlaceWithAMarginAndKeepsTheRegionsShape) {
  for (const FrameCase& c : Cases()) {
    SCOPED_TRACE(c.label);
    const Frame frame = FrameAround(c.places);
    EXPECT_LE(frame.east - frame.west, 360 + 1e-9);
    EXPECT_GE(frame.east - frame.west, kLeastDegrees - 1e-9);
    EXPECT_GE(frame.north - frame.south, kLeastDegrees - 1e-9);
    EXPECT_GE(frame.south, -90);
    EXPECT_LE(frame.north, 90);
    EXPECT_EQ(std::max(frame.width, frame.height), kMostPixels);
    // A degree east is the cosine of the middle latitude of a degree north, to the rounding of a pixel.
    const double east_pixels = frame.width / (frame.east - frame.west);
    const double north_pixels = frame.height / (frame.north - frame.south);
    EXPECT_NEAR(east_pixels / north_pixels, Cosine(frame), 2.0 / std::min(frame.width, frame.height));
    EXPECT_EQ(frame.west < 180 && frame.east > 180, c.across_180);
    for (const GeoPoint& place : c.places) {
      SCOPED_TRACE(std::to_string(place.lon) + ", " + std::to_string(place.lat));
      // Inside, and off the edge by some pixels at least, where the poles leave room.
      EXPECT_GT(frame.X(place.lon), 10);
      EXPECT_LT(frame.X(place.lon), frame.width - 10);
      if (frame.north < 90) {
        EXPECT_GT(frame.Y(place.lat), 10);
      }
      EXPECT_LT(frame.Y(place.lat), frame.height - 10);
    }
  }
}

TEST(FrameAround, IsTheWorldWithoutAPlaceAndTenDegreesAboutASinglePlace) {
  const Frame world = FrameAround({});
  EXPECT_EQ(world.west, -180);
  EXPECT_EQ(world.east, 180);
  EXPECT_EQ(world.south, -90);
  EXPECT_EQ(world.north, 90);
  EXPECT_EQ(world.width, 1600);
  EXPECT_EQ(world.height, 800);

  const Frame one = FrameAround({{0, 0}});
  EXPECT_DOUBLE_EQ(one.west, -5);
  EXPECT_DOUBLE_EQ(one.east, 5);
  EXPECT_DOUBLE_EQ(one.south, -5);
  EXPECT_DOUBLE_EQ(one.north, 5);
  EXPECT_DOUBLE_EQ(one.X(0), 800);
  EXPECT_DOUBLE_EQ(one.Y(0), 800);
}

// Longitudes either side of the 180th meridian fall side by side in a frame across it, and a link between
// them is the short line over the meridian, not one across the whole map.
TEST(FrameAround, UnwrapsLongitudesAcrossThe180thMeridian) {
  const Frame frame = FrameAround({{178.44, -18.14}, {-171.77, -13.83}});
  EXPECT_LT(frame.east - frame.west, 40);
  EXPECT_NEAR(frame.X(-171.77) - frame.X(178.44), (360 - 171.77 - 178.44) * frame.width / (frame.east - frame.west),
              1e-6);
  EXPECT_DOUBLE_EQ(frame.X(-180), frame.X(180));
}

}  // namespace

}  // namespace tambrix::picture
