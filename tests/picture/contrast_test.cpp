#include "picture/contrast.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tambrix::picture {

namespace {

TEST(ContrastRatio, GoesFromOneToTwentyOne) {
  EXPECT_NEAR(ContrastRatio({0, 0, 0}, {0xFF, 0xFF, 0xFF}), 21, 1e-9);
  EXPECT_NEAR(ContrastRatio({0x77, 0x77, 0x77}, {0x77, 0x77, 0x77}), 1, 1e-9);
  EXPECT_NEAR(ContrastRatio({0xFF, 0xFF, 0xFF}, {0x76, 0x76, 0x76}), 4.54, 0.01);
}

// The ink keeps the colour where it stands apart already, darkens it where not, and raises the opacity
// where even black would not stand apart.
TEST(InkApart, StandsApartFromEveryGroundAsLightAsItMay) {
  const Colour land{0xF4, 0xF1, 0xE8};
  const Colour sea{0xC6, 0xDB, 0xEB};
  const struct {
    Colour colour;
    double alpha;
    bool kept;
  } cases[] = {
      {{0x00, 0x00, 0x80}, 0.9, true},
      {{0xFF, 0x55, 0xFF}, 0.7, false},
      {{0xFF, 0xFF, 0x99}, 0.7, false},
      {{0xFF, 0x55, 0xFF}, 0.1, false},
  };
  for (const auto& c : cases) {
    const Ink ink = InkApart(c.colour, c.alpha, {land, sea}, 3);
    EXPECT_GE(ink.alpha, c.alpha);
    for (const Colour ground : {land, sea}) EXPECT_GE(ContrastRatio(Over(ink.colour, ink.alpha, ground), ground), 3);
    EXPECT_EQ(ink.colour == c.colour, c.kept);
    if (!c.kept && ink.alpha == c.alpha) {
      // As light as it may be: a shade lighter would not stand apart.
      const Colour lighter = Darker(c.colour, std::min(1.0, (ink.colour.red + ink.colour.green + ink.colour.blue + 12.0) /
                                                              (c.colour.red + c.colour.green + c.colour.blue)));
      EXPECT_TRUE(ContrastRatio(Over(lighter, ink.alpha, land), land) < 3 ||
                  ContrastRatio(Over(lighter, ink.alpha, sea), sea) < 3);
    }
  }
}

}  // namespace

}  // namespace tambrix::picture
