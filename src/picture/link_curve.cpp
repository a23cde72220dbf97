#include "picture/link_curve.h"

#include <algorithm>
#include <cmath>

#include "picture/great_circle.h"

namespace tambrix::picture {

namespace {

// No piece of the first split spans more than this arc, so that halving it finds every bend.
constexpr double kLongestFirstPiece = 30;
// Halving stops here whatever the bend (a curve over a pole turns sharply at it).
constexpr int kDeepest = 18;

double Towards(double a, double b) {
  double d = std::fmod(b - a, 360.0);
  if (d > 180) d -= 360;
  if (d <= -180) d += 360;
  return d;
}

// How far `middle` lies off the straight line from `a` to `b`.
double Off(Pixel a, Pixel b, Pixel middle) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double length = std::hypot(dx, dy);
  if (length < 1e-9) return std::hypot(middle.x - a.x, middle.y - a.y);
  return std::abs((middle.x - a.x) * dy - (middle.y - a.y) * dx) / length;
}

class Tracer {
 public:
  Tracer(GeoPoint from, GeoPoint to, const Frame& frame, double tolerance, Curve& curve)
      : arc_(from, to), frame_(frame), tolerance_(tolerance), curve_(curve) {
    if (frame_.World()) {
      left_ = frame_.XOf(frame_.west);
      right_ = frame_.XOf(frame_.east);
    }
  }

  void Trace() {
    curve_.Clear();
    GeoPoint at{frame_.Unwrapped(arc_.At(0).lon), arc_.At(0).lat};
    Pixel pixel = Projected(at);
    curve_.points.push_back(pixel);
    const int pieces = std::max(1, static_cast<int>(std::ceil(arc_.Degrees() / kLongestFirstPiece)));
    for (int k = 1; k <= pieces; ++k) {
      const double t0 = static_cast<double>(k - 1) / pieces;
      const double t1 = static_cast<double>(k) / pieces;
      const GeoPoint next = Continued(at, t1);
      const Pixel next_pixel = Projected(next);
      Halve(t0, at, pixel, t1, next, next_pixel, 0);
      at = next;
      pixel = next_pixel;
    }
    curve_.ends.push_back(curve_.points.size());
  }

 private:
  // The arc's point at `t`, its longitude carried on from `before`'s without a jump of a turn.
  GeoPoint Continued(GeoPoint before, double t) const {
    const GeoPoint at = arc_.At(t);
    return {before.lon + Towards(before.lon, at.lon), at.lat};
  }

  Pixel Projected(GeoPoint at) const {
    if (frame_.projection == Projection::kPlain) return {frame_.XOf(at.lon), frame_.Y(at.lat)};
    return frame_.Project(at);
  }

  void Halve(double t0, GeoPoint g0, Pixel p0, double t1, GeoPoint g1, Pixel p1, int depth) {
    const double tm = (t0 + t1) / 2;
    const GeoPoint gm = Continued(g0, tm);
    const Pixel pm = Projected(gm);
    if (depth < kDeepest && Off(p0, p1, pm) > tolerance_) {
      Halve(t0, g0, p0, tm, gm, pm, depth + 1);
      Halve(tm, gm, pm, t1, g1, p1, depth + 1);
    } else {
      Emit(p1);
    }
  }

  // A corner of the curve, moved by the turns it has gone round a world frame, and split at its edge.
  void Emit(Pixel at) {
    at.x -= shift_;
    if (left_ < right_) {
      const Pixel before = curve_.points.back();
      const double span = right_ - left_;
      for (const double edge : {right_, left_}) {
        const bool out = edge == right_ ? at.x > right_ : at.x < left_;
        if (!out || before.x == at.x) continue;
        const double share = (edge - before.x) / (at.x - before.x);
        const double y = before.y + share * (at.y - before.y);
        curve_.points.push_back({edge, y});
        curve_.ends.push_back(curve_.points.size());
        const double turn = edge == right_ ? span : -span;
        shift_ += turn;
        at.x -= turn;
        curve_.points.push_back({edge - turn, y});
        break;
      }
    }
    curve_.points.push_back(at);
  }

  const GreatArc arc_;
  const Frame& frame_;
  const double tolerance_;
  Curve& curve_;
  double left_ = 0;
  double right_ = 0;
  double shift_ = 0;
};

}  // namespace

void TraceLink(GeoPoint from, GeoPoint to, const Frame& frame, double tolerance, Curve& curve) {
  Tracer(from, to, frame, tolerance, curve).Trace();
}

}  // namespace tambrix::picture
