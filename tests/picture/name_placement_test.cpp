#include "picture/name_placement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tambrix::picture {

namespace {

NameToPlace Name(double x, double y, double importance, double width = 40) {
  return {{x, y}, 3, importance, width, 10};
}

const PlacedName* Of(const std::vector<PlacedName>& placed, std::size_t place) {
  const auto found = std::find_if(placed.begin(), placed.end(), [place](const PlacedName& p) { return p.place == place; });
  return found == placed.end() ? nullptr : &*found;
}

Box DotOf(const NameToPlace& n) {
  return {n.dot.x - n.radius, n.dot.y - n.radius, n.dot.x + n.radius, n.dot.y + n.radius};
}

// The most important first, right of its dot; names never overlap one another, stay on the map, and a name
// without text is no name.
TEST(PlaceNames, PlacesTheMostImportantFirstAndNeverOverlaps) {
  std::vector<NameToPlace> names;
  for (int k = 0; k < 60; ++k) names.push_back(Name(100 + (k % 10) * 15, 100 + (k / 10) * 12, k % 7));
  names.push_back(Name(300, 300, 9, 0));
  const std::vector<PlacedName> placed = PlaceNames(names, 400, 400);
  ASSERT_FALSE(placed.empty());
  EXPECT_EQ(names[placed[0].place].importance, 6);
  EXPECT_EQ(Of(placed, 60), nullptr);
  for (std::size_t a = 0; a < placed.size(); ++a) {
    EXPECT_GE(placed[a].box.left, 0);
    EXPECT_LE(placed[a].box.right, 400);
    EXPECT_GE(placed[a].box.top, 0);
    EXPECT_LE(placed[a].box.bottom, 400);
    for (std::size_t b = a + 1; b < placed.size(); ++b) EXPECT_FALSE(placed[a].box.Overlaps(placed[b].box));
    if (a > 0) {
      EXPECT_GE(names[placed[a - 1].place].importance, names[placed[a].place].importance);
    }
  }
}

// Dots all round a place leave no clear spot beside it: its name goes further off with a leader, and where
// even that is blocked it covers a lesser place's dot rather than be left out, never a more important one's.
TEST(PlaceNames, GoesFurtherOffAndThenCoversALesserDot) {
  std::vector<NameToPlace> names = {Name(200, 200, 5)};
  for (int dx = -60; dx <= 60; dx += 6) {
    for (int dy = -24; dy <= 24; dy += 6) {
      if (dx != 0 || dy != 0) names.push_back(Name(200 + dx, 200 + dy, dx < 0 ? 9 : 1, 0));
    }
  }
  const std::vector<PlacedName> placed = PlaceNames(names, 400, 400);
  const PlacedName* name = Of(placed, 0);
  ASSERT_NE(name, nullptr);
  for (std::size_t k = 1; k < names.size(); ++k) {
    if (names[k].importance > 5) {
      EXPECT_FALSE(name->box.Overlaps(DotOf(names[k]))) << k;
    }
  }

  // Dots round a place but for a gap on its left: a leader through the gap rather than a covered dot.
  std::vector<NameToPlace> ringed = {Name(200, 200, 5)};
  for (int k = 0; k < 8; ++k) {
    const double angle = k * 3.14159265 / 4;
    if (k != 4) ringed.push_back(Name(200 + 9 * std::cos(angle), 200 + 9 * std::sin(angle), 1, 0));
  }
  const std::vector<PlacedName> ringed_placed = PlaceNames(ringed, 400, 400);
  const PlacedName* led = Of(ringed_placed, 0);
  ASSERT_NE(led, nullptr);
  EXPECT_TRUE(led->leader);
  for (std::size_t k = 1; k < ringed.size(); ++k) EXPECT_FALSE(led->box.Overlaps(DotOf(ringed[k]))) << k;
}

}  // namespace

}  // namespace tambrix::picture
