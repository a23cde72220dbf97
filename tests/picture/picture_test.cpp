#include "picture/picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace tambrix::picture {

namespace {

TEST(FormatOfName, IsTheExtensionInAnyCase) {
  const struct {
    std::string name;
    std::optional<PictureFormat> format;
  } cases[] = {
      {"map.png", PictureFormat::kPng},  {"MAP.PNG", PictureFormat::kPng},     {"out/map.Svg", PictureFormat::kSvg},
      {"map.tar.svg", PictureFormat::kSvg}, {".png", PictureFormat::kPng},     {"map.jpg", std::nullopt},
      {"map.png.txt", std::nullopt},      {"png", std::nullopt},               {"map.", std::nullopt},
      {"maps.png/map", std::nullopt},     {"map.png/", std::nullopt},          {"", std::nullopt},
      {"map.pngx", std::nullopt},         {"map png", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FormatOfName(c.name), c.format);
  }
}

TEST(LinkDrawingFor, StrokesUpToTheThresholdAndAccumulatesAbove) {
  EXPECT_EQ(LinkDrawingFor(0), LinkDrawing::kStrokes);
  EXPECT_EQ(LinkDrawingFor(kMostStrokedLinks), LinkDrawing::kStrokes);
  EXPECT_EQ(LinkDrawingFor(kMostStrokedLinks + 1), LinkDrawing::kDensity);
}

// A crowded map's dots shrink so that they leave it visible; a sparse one's keep their size. The area follows
// the scale in both.
TEST(DotSizesFor, ShrinksTheDotsOfACrowdedMap) {
  const Frame frame;  // the world, 1600 x 800
  MapContent sparse;
  sparse.places = {{{0, 0}, 0, "A"}, {{10, 0}, 4, "B"}};
  const DotSizes few = DotSizesFor(sparse, frame);
  EXPECT_DOUBLE_EQ(few.Radius(0), 2);
  EXPECT_DOUBLE_EQ(few.Radius(4), std::sqrt(4 + 36.0));
  MapContent crowded;
  for (int k = 0; k < 2000; ++k) crowded.places.push_back({{0, 0}, 6, "P"});
  const DotSizes many = DotSizesFor(crowded, frame);
  EXPECT_DOUBLE_EQ(many.Radius(0), 1.5);
  EXPECT_LT(many.Radius(6), 4);
  // Area minus the base's grows as the scale.
  EXPECT_NEAR(many.Radius(6) * many.Radius(6) - many.base, 2 * (many.Radius(3) * many.Radius(3) - many.base), 1e-9);
}

}  // namespace

}  // namespace tambrix::picture
