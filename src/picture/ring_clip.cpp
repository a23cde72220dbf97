#include "picture/ring_clip.h"

namespace tambrix::picture {

namespace {

// What of `ring` lies on the inner side of one side of the rectangle: `inside` says whether a point does,
// `cross` where the line between two points meets the side.
template <typename Inside, typename Cross>
std::vector<Pixel> Side(const std::vector<Pixel>& ring, Inside inside, Cross cross) {
  std::vector<Pixel> kept;
  if (ring.empty()) return kept;
  kept.reserve(ring.size() + 4);
  Pixel before = ring.back();
  bool before_in = inside(before);
  for (const Pixel& at : ring) {
    const bool in = inside(at);
    if (in != before_in) kept.push_back(cross(before, at));
    if (in) kept.push_back(at);
    before = at;
    before_in = in;
  }
  return kept;
}

}  // namespace

std::vector<Pixel> ClippedRing(const std::vector<Pixel>& ring, const Box& to) {
  bool all_inside = true;
  for (const Pixel& at : ring) {
    if (at.x < to.left || at.x > to.right || at.y < to.top || at.y > to.bottom) {
      all_inside = false;
      break;
    }
  }
  if (all_inside) return ring;
  const auto at_x = [](Pixel a, Pixel b, double x) {
    return Pixel{x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)};
  };
  const auto at_y = [](Pixel a, Pixel b, double y) {
    return Pixel{a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y};
  };
  std::vector<Pixel> cut = Side(
      ring, [&to](Pixel p) { return p.x >= to.left; }, [&](Pixel a, Pixel b) { return at_x(a, b, to.left); });
  cut = Side(
      cut, [&to](Pixel p) { return p.x <= to.right; }, [&](Pixel a, Pixel b) { return at_x(a, b, to.right); });
  cut = Side(
      cut, [&to](Pixel p) { return p.y >= to.top; }, [&](Pixel a, Pixel b) { return at_y(a, b, to.top); });
  cut = Side(
      cut, [&to](Pixel p) { return p.y <= to.bottom; }, [&](Pixel a, Pixel b) { return at_y(a, b, to.bottom); });
  return cut;
}

}  // namespace tambrix::picture
