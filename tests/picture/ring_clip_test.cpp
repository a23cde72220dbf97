#include "picture/ring_clip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace tambrix::picture {

namespace {

double Area(const std::vector<Pixel>& ring) {
  double twice = 0;
  for (std::size_t k = 0; k < ring.size(); ++k) {
    const Pixel a = ring[k];
    const Pixel b = ring[(k + 1) % ring.size()];
    twice += a.x * b.y - b.x * a.y;
  }
  return std::abs(twice) / 2;
}

std::vector<Pixel> Square(double left, double top, double side) {
  return {{left, top}, {left + side, top}, {left + side, top + side}, {left, top + side}};
}

// A ring round a square hole, as one ring: out round the outer square, in along a cut, back round the inner
// one the other way.
std::vector<Pixel> Annulus(double outer, double inner) {
  return {{-outer, -outer}, {outer, -outer}, {outer, outer}, {-outer, outer}, {-outer, 0}, {-inner, 0},
          {-inner, inner},  {inner, inner},  {inner, -inner}, {-inner, -inner}, {-inner, 0}, {-outer, 0}};
}

// The area a ring keeps of the box [0, 10] x [0, 10] is the area they share.
TEST(ClippedRing, KeepsWhatLiesInsideTheBox) {
  const Box box{0, 0, 10, 10};
  const struct {
    std::string label;
    std::vector<Pixel> ring;
    double area;
  } cases[] = {
      {"inside", Square(2, 2, 3), 9},
      {"round the box", Square(-5, -5, 20), 100},
      {"across one side", Square(-2, 2, 4), 8},
      {"over a corner", Square(8, 8, 5), 4},
      {"beside it", Square(20, 20, 5), 0},
      {"the box in its hole", [] {
         std::vector<Pixel> ring = Annulus(100, 50);
         for (Pixel& p : ring) p = {p.x + 5, p.y + 5};
         return ring;
       }(), 0},
      {"a hole across the box", [] {
         std::vector<Pixel> ring = Annulus(20, 3);
         for (Pixel& p : ring) p = {p.x + 10, p.y + 10};  // the hole's corner at (7, 7)
         return ring;
       }(), 91},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_NEAR(Area(ClippedRing(c.ring, box)), c.area, 1e-9);
  }
}

}  // namespace

}  // namespace tambrix::picture
