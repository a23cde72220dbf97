#pragma once
// How far a pixel lies from a drawn segment, for tests that check a link's curve against its great circle.

#include <algorithm>
#include <cmath>

#include "picture/geo_frame.h"

namespace tambrix::testing {

// The distance from `p` to the segment from `a` to `b` (to `a` itself when the two ends are one).
inline double SegmentDistance(picture::Pixel p, picture::Pixel a, picture::Pixel b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double length = dx * dx + dy * dy;
  const double t = length > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length, 0.0, 1.0) : 0;
  return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

}  // namespace tambrix::testing
