#include "picture/ring_clip.h"

#include <algorithm>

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

bool Inside(Pixel p, const Box& box) {
  return p.x >= box.left && p.x <= box.right && p.y >= box.top && p.y <= box.bottom;
}

// Whether the segment from `a` to `b` meets the box (Liang and Barsky's parameters along it).
bool Meets(Pixel a, Pixel b, const Box& box) {
  double enter = 0;
  double leave = 1;
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x - box.left, box.right - a.x, a.y - box.top, box.bottom - a.y};
  for (int k = 0; k < 4; ++k) {
    if (p[k] == 0) {
      if (q[k] < 0) return false;
    } else if (p[k] < 0) {
      enter = std::max(enter, q[k] / p[k]);
    } else {
      leave = std::min(leave, q[k] / p[k]);
    }
  }
  return enter <= leave;
}

// Whether the ring winds round `p` (the non-zero rule).
bool Round(const std::vector<Pixel>& ring, Pixel p) {
  int winding = 0;
  for (std::size_t k = 0; k < ring.size(); ++k) {
    const Pixel a = ring[k];
    const Pixel b = ring[(k + 1) % ring.size()];
    const double side = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
    if (a.y <= p.y && b.y > p.y && side > 0) ++winding;
    if (a.y > p.y && b.y <= p.y && side < 0) --winding;
  }
  return winding != 0;
}

}  // namespace

std::vector<Pixel> ClippedRing(const std::vector<Pixel>& ring, const Box& to) {
  if (ring.empty()) return {};
  if (std::all_of(ring.begin(), ring.end(), [&to](Pixel p) { return Inside(p, to); })) return ring;
  bool meets = false;
  for (std::size_t k = 0; k < ring.size() && !meets; ++k) meets = Meets(ring[k], ring[(k + 1) % ring.size()], to);
  if (!meets) {
    // Wholly round the rectangle, or wholly apart from it: a ring round the rectangle's hole (Antarctica seen
    // about the North Pole) is the second, though the cuts below would make it the first.
    if (!Round(ring, {(to.left + to.right) / 2, (to.top + to.bottom) / 2})) return {};
    return {{to.left, to.top}, {to.right, to.top}, {to.right, to.bottom}, {to.left, to.bottom}};
  }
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
