#include "picture/density_layer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace tambrix::picture {

namespace {

double Total(const DensityLayer& layer) {
  double total = 0;
  for (int y = 0; y < layer.Height(); ++y) {
    for (int x = 0; x < layer.Width(); ++x) total += layer.At(x, y);
  }
  return total;
}

struct LineCase {
  std::string label;
  double x0, y0, x1, y1, width;
  double held;  // what the grid holds afterwards: about the width times the length inside it
};

// A line adds its width along its length, whatever its direction, and nothing outside the grid: shallow and
// steep, both ways, on the grid's edges and running off it.
TEST(DensityLayer, HoldsTheWidthAlongTheLengthInsideTheGrid) {
  const std::vector<LineCase> cases = {
      {"horizontal", 10, 20.5, 90, 20.5, 1, 80},
      {"vertical", 30.5, 5, 30.5, 75, 2, 140},
      {"diagonal", 0, 0, 60, 60, 1, 60 * std::sqrt(2.0)},
      {"shallow, right to left", 95, 10, 5, 40, 0.5, 0.5 * std::hypot(90, 30)},
      {"steep, bottom to top", 40, 79, 55, 1, 1.5, 1.5 * std::hypot(15, 78)},
      {"along the top edge", 0, 0, 100, 0, 1, 50},     // half of it above the grid
      {"along the left edge", 0, 0, 0, 80, 1, 40},     // half of it left of the grid
      {"off the grid", -50, -50, -10, 120, 1, 0},
      {"across the grid", -100, 40.5, 200, 40.5, 1, 100},
      {"shorter than a pixel", 20.2, 20.2, 20.4, 20.3, 3, 3},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.label);
    DensityLayer layer(100, 80);
    layer.AddLine(c.x0, c.y0, c.x1, c.y1, c.width);
    // The ends fall inside their pixels anywhere: a pixel's worth either way.
    EXPECT_NEAR(Total(layer), c.held, 2 * c.width * std::sqrt(2.0));
  }
}

TEST(DensityLayer, SharesAStepBetweenTheTwoPixelsAcrossIt) {
  DensityLayer centred(10, 10);
  centred.AddLine(0, 4.5, 10, 4.5, 1);  // on the centres of row 4
  DensityLayer between(10, 10);
  between.AddLine(0, 5, 10, 5, 1);  // between rows 4 and 5
  DensityLayer quarter(10, 10);
  quarter.AddLine(6.25, 0, 6.25, 10, 1);  // a quarter of a pixel from column 6's centre towards column 5's
  for (int k = 0; k < 10; ++k) {
    SCOPED_TRACE(k);
    EXPECT_FLOAT_EQ(centred.At(k, 4), 1);
    EXPECT_FLOAT_EQ(centred.At(k, 5), 0);
    EXPECT_FLOAT_EQ(between.At(k, 4), 0.5);
    EXPECT_FLOAT_EQ(between.At(k, 5), 0.5);
    EXPECT_FLOAT_EQ(quarter.At(5, k), 0.25);
    EXPECT_FLOAT_EQ(quarter.At(6, k), 0.75);
  }
}

TEST(DensityLayer, ImageIsMoreOpaqueAndDarkerWhereMoreLinesPass) {
  DensityLayer layer(64, 64);
  for (int k = 0; k < 50; ++k) layer.AddLine(0, 10.5, 64, 10.5, 1);  // a bundle of 50
  layer.AddLine(0, 40.5, 64, 40.5, 1);                               // one line alone
  const Colour colour{200, 100, 240};
  const std::vector<std::uint32_t> image = layer.Image(colour, 0.2, 0.9);
  ASSERT_EQ(image.size(), 64u * 64u);
  auto alpha = [](std::uint32_t pixel) { return static_cast<int>(pixel >> 24); };
  auto red = [](std::uint32_t pixel) { return static_cast<int>(pixel >> 16 & 0xFF); };
  const std::uint32_t dense = image[10 * 64 + 30];
  const std::uint32_t sparse = image[40 * 64 + 30];
  EXPECT_EQ(image[25 * 64 + 30], 0u);  // no line: transparent
  EXPECT_NEAR(alpha(dense), 0.9 * 255, 1);
  EXPECT_NEAR(alpha(sparse), 0.2 * 255, 1);
  // Premultiplied: the sparse line in the colour itself, the bundle darker than the colour.
  EXPECT_NEAR(red(sparse), colour.red * 0.2, 1);
  EXPECT_LT(red(dense) * 255.0 / alpha(dense), colour.red * 0.6);
}

}  // namespace

}  // namespace tambrix::picture
