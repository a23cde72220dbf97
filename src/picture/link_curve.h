#pragma once
// A link as a picture draws it: its great circle the short way round (great_circle.h), as a polyline whose
// corners lie so close together that it stays within a tolerance of the true curve in the frame's pixels. In
// a frame of the whole world the curve is split where it leaves at the east or west edge, and goes on at the
// other one; elsewhere it is one piece.

#include <cstddef>
#include <vector>

#include "picture/geo_frame.h"

namespace tambrix::picture {

struct Curve {
  std::vector<Pixel> points;
  std::vector<std::size_t> ends;  // one past the last point of each piece, in order
  void Clear() {
    points.clear();
    ends.clear();
  }
};

// The curve from `from` to `to` in `frame`, within `tolerance` pixels of it, into `curve` (cleared first).
void TraceLink(GeoPoint from, GeoPoint to, const Frame& frame, double tolerance, Curve& curve);

}  // namespace tambrix::picture
