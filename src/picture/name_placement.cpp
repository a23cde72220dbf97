#include "picture/name_placement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <numeric>

namespace tambrix::picture {

namespace {

constexpr double kGap = 3;
// A leader line is this long, or twice or three times, as far as it takes to find room.
constexpr double kLeader = 12;
constexpr int kLeaders = 3;
// Room kept round a name's ink.
constexpr double kPad = 1;
constexpr double kCell = 32;
// Only while fewer names than this are placed may a name cover a lesser place's dot: enough for the places
// that matter most, without burying a crowded map's dots under names.
constexpr std::size_t kMostCovering = 25;

// Boxes by the squares of kCell pixels they touch, so that a box is compared with its neighbours only.
class Grid {
 public:
  Grid(double width, double height)
      : columns_(std::max(1, static_cast<int>(std::ceil(width / kCell)))),
        rows_(std::max(1, static_cast<int>(std::ceil(height / kCell)))),
        cells_(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_)) {}

  void Add(const Box& box, std::uint32_t tag) {
    boxes_.push_back({box, tag});
    const auto index = static_cast<std::uint32_t>(boxes_.size() - 1);
    Visit(box, [this, index](std::size_t cell) {
      cells_[cell].push_back(index);
      return false;
    });
  }

  // Whether `box` overlaps a box whose tag `counts`.
  template <typename Counts>
  bool Hits(const Box& box, Counts counts) const {
    return Visit(box, [&](std::size_t cell) {
      return std::any_of(cells_[cell].begin(), cells_[cell].end(), [&](std::uint32_t k) {
        return box.Overlaps(boxes_[k].box) && counts(boxes_[k].tag);
      });
    });
  }

 private:
  struct Tagged {
    Box box;
    std::uint32_t tag;
  };
  template <typename Each>
  bool Visit(const Box& box, Each each) const {
    const int left = std::clamp(static_cast<int>(std::floor(box.left / kCell)), 0, columns_ - 1);
    const int right = std::clamp(static_cast<int>(std::floor(box.right / kCell)), 0, columns_ - 1);
    const int top = std::clamp(static_cast<int>(std::floor(box.top / kCell)), 0, rows_ - 1);
    const int bottom = std::clamp(static_cast<int>(std::floor(box.bottom / kCell)), 0, rows_ - 1);
    for (int row = top; row <= bottom; ++row) {
      for (int column = left; column <= right; ++column) {
        if (each(static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
                 static_cast<std::size_t>(column))) {
          return true;
        }
      }
    }
    return false;
  }

  int columns_;
  int rows_;
  std::vector<std::vector<std::uint32_t>> cells_;
  std::vector<Tagged> boxes_;
};

// The box of a name's ink at position `k` (0 to 7) round its dot, `off` pixels from the dot's edge.
Box At(const NameToPlace& name, int k, double off) {
  const double x = name.dot.x;
  const double y = name.dot.y;
  const double r = name.radius + off;
  const double d = r * std::numbers::sqrt2 / 2;  // the diagonal positions touch the circle's 45 degrees
  const double w = name.width;
  const double h = name.height;
  double left = 0;
  double top = 0;
  switch (k) {
    case 0: left = x + r, top = y - h / 2; break;
    case 1: left = x + d, top = y - d - h; break;
    case 2: left = x + d, top = y + d; break;
    case 3: left = x - r - w, top = y - h / 2; break;
    case 4: left = x - d - w, top = y - d - h; break;
    case 5: left = x - d - w, top = y + d; break;
    case 6: left = x - w / 2, top = y - r - h; break;
    default: left = x - w / 2, top = y + r; break;
  }
  return {left - kPad, top - kPad, left + w + kPad, top + h + kPad};
}

Pixel Nearest(const Box& box, Pixel to) {
  return {std::clamp(to.x, box.left, box.right), std::clamp(to.y, box.top, box.bottom)};
}

}  // namespace

std::vector<PlacedName> PlaceNames(const std::vector<NameToPlace>& names, double map_width, double map_height) {
  Grid dots(map_width, map_height);
  for (std::size_t k = 0; k < names.size(); ++k) {
    const NameToPlace& n = names[k];
    dots.Add({n.dot.x - n.radius, n.dot.y - n.radius, n.dot.x + n.radius, n.dot.y + n.radius},
             static_cast<std::uint32_t>(k));
  }
  std::vector<std::size_t> order(names.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&names](std::size_t a, std::size_t b) { return names[a].importance > names[b].importance; });
  Grid placed(map_width, map_height);
  std::vector<PlacedName> result;
  for (const std::size_t k : order) {
    const NameToPlace& name = names[k];
    if (!(name.width > 0)) continue;
    const auto other = [k](std::uint32_t d) { return d != k; };
    const auto not_lesser = [k, &names, &name](std::uint32_t d) {
      return d != k && names[d].importance >= name.importance;
    };
    bool done = false;
    const int tiers = result.size() < kMostCovering ? 2 : 1;
    for (int tier = 0; tier < tiers && !done; ++tier) {
      for (int step = 0; step < 8 * (1 + kLeaders) && !done; ++step) {
        const bool leader = step >= 8;
        const Box box = At(name, step % 8, kGap + kLeader * (step / 8));
        if (box.left < 0 || box.top < 0 || box.right > map_width || box.bottom > map_height) continue;
        if (placed.Hits(box, [](std::uint32_t) { return true; })) continue;
        if (tier == 0 ? dots.Hits(box, other) : dots.Hits(box, not_lesser)) continue;
        PlacedName out;
        out.place = k;
        out.box = box;
        out.leader = leader;
        if (leader) {
          out.leader_to = Nearest(box, name.dot);
          const double dx = out.leader_to.x - name.dot.x;
          const double dy = out.leader_to.y - name.dot.y;
          const double length = std::max(std::hypot(dx, dy), 1e-9);
          out.leader_from = {name.dot.x + dx / length * name.radius, name.dot.y + dy / length * name.radius};
          // The line crosses no other dot, looked at every pixel or so along it; in the last resort it may.
          bool crosses = false;
          const int steps = static_cast<int>(length) + 1;
          for (int s = 0; s <= steps && !crosses && tier == 0; ++s) {
            const double t = static_cast<double>(s) / steps;
            const Pixel p{out.leader_from.x + t * (out.leader_to.x - out.leader_from.x),
                          out.leader_from.y + t * (out.leader_to.y - out.leader_from.y)};
            crosses = dots.Hits({p.x - 0.5, p.y - 0.5, p.x + 0.5, p.y + 0.5}, other);
          }
          if (crosses) continue;
        }
        placed.Add(box, 0);
        result.push_back(out);
        done = true;
      }
    }
  }
  return result;
}

}  // namespace tambrix::picture
