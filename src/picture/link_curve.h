#pragma once
// A link as a picture draws it: its great circle the short way round (great_circle.h), as a polyline whose
// corners lie so close together that it stays about within a tolerance of the true curve in the frame's
// pixels: a piece is halved until its middle lies within four times the tolerance of its chord, and its two
// halves, which bend about a quarter as much where the bend changes little along the piece, are drawn; where
// the bend grows fast along it they may lie up to about twice the tolerance off. In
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
