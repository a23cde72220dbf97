#include "picture/link_curve.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "picture/great_circle.h"

namespace tambrix::picture {

namespace {

// A piece longer than 60 degrees (the cosine) is halved whatever its bend.
constexpr double kLongestPieceCosine = 0.5;
// Halving stops here whatever the bend (a curve over a pole turns sharply at it).
constexpr int kDeepest = 18;
// A step of longitude this near half a turn, in degrees, is one over a pole (QuickAtan2 errs by up to about
// 6e-4 degrees either way).
constexpr double kHalfTurnSlack = 1e-2;
// A corner whose distance from the axis, squared, is below this lies on a pole (its longitude is noise).
constexpr double kOnPole = 1e-24;

constexpr double kRadians = std::numbers::pi / 180;
constexpr double kDegrees = 180 / std::numbers::pi;

// Whether `middle` lies further than `tolerance` off the straight line from `a` to `b`.
bool Off(Pixel a, Pixel b, Pixel middle, double tolerance) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double mx = middle.x - a.x;
  const double my = middle.y - a.y;
  const double cross = mx * dy - my * dx;
  const double squared = dx * dx + dy * dy;
  if (squared < 1e-18) return mx * mx + my * my > tolerance * tolerance;
  return cross * cross > tolerance * tolerance * squared;
}

struct Vector {
  double x, y, z;
};

Vector UnitOf(GeoPoint at) {
  const double lat = at.lat * kRadians;
  const double lon = at.lon * kRadians;
  return {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
}

// The arc tangent of y / x in the quadrant of (x, y), to about 1e-5 radians (a thousandth of a pixel in the
// widest frame) for a tenth of the library's time: a curve's corners are many.
double QuickAtan2(double y, double x) {
  const double ax = std::abs(x);
  const double ay = std::abs(y);
  const double big = std::max(ax, ay);
  if (big == 0) return 0;
  const double t = std::min(ax, ay) / big;
  const double t2 = t * t;
  double a = t * (0.99997726 + t2 * (-0.33262347 + t2 * (0.19354346 + t2 * (-0.11643287 + t2 * (0.05265332 +
                                                                                             t2 * -0.01172120)))));
  if (ay > ax) a = std::numbers::pi / 2 - a;
  if (x < 0) a = std::numbers::pi - a;
  return y < 0 ? -a : a;
}

// A corner of the curve: where it is on the sphere, its longitude carried on without a jump of a turn, and
// where that falls in the frame before any split.
struct Corner {
  Vector v;
  double lon;
  Pixel pixel;
};

class Tracer {
 public:
  Tracer(GeoPoint from, GeoPoint to, const Frame& frame, double tolerance, Curve& curve)
      : from_(from), to_(to), frame_(frame), plain_(frame.projection == Projection::kPlain), tolerance_(tolerance),
        curve_(curve) {
    if (frame_.World()) {
      left_ = frame_.XOf(frame_.west);
      right_ = frame_.XOf(frame_.east);
    }
    if (plain_) {
      sx_ = frame_.PixelsPerDegree();
      x0_ = frame_.XOf(0);
      sy_ = frame_.Y(0) - frame_.Y(1);
      y0_ = frame_.Y(0);
    }
  }

  void Trace() {
    curve_.Clear();
    const Corner from = Made(UnitOf(from_), frame_.Unwrapped(from_.lon));
    curve_.points.push_back(from.pixel);
    const Vector to = UnitOf(to_);
    if (std::abs(from.v.x + to.x) + std::abs(from.v.y + to.y) + std::abs(from.v.z + to.z) < 1e-9) {
      // Antipodes: the way the arc takes, through a pole, by its middle.
      const Corner middle = Continued(from, UnitOf(GreatArc(from_, to_).At(0.5)));
      Halve(from, middle, 0);
      Halve(middle, Continued(middle, to, true), 0);
    } else if (plain_ && from.v.z * to.z < 0) {
      // In the plain projection a great circle bends one way north of the equator and the other south of
      // it: a piece across it might have its middle on its chord and the rest off it. The arc is parted
      // where it crosses, in the line where its plane meets the equator's.
      const double nx = from.v.y * to.z - from.v.z * to.y;
      const double ny = from.v.z * to.x - from.v.x * to.z;
      const double length = std::sqrt(nx * nx + ny * ny);
      Vector crossing{ny / length, -nx / length, 0};
      if (crossing.x * (from.v.x + to.x) + crossing.y * (from.v.y + to.y) < 0) {
        crossing = {-crossing.x, -crossing.y, 0};
      }
      const Corner equator = Continued(from, crossing);
      Halve(from, equator, 0);
      Halve(equator, Continued(equator, to, true), 0);
    } else {
      Halve(from, Continued(from, to, true), 0);
    }
    curve_.ends.push_back(curve_.points.size());
  }

 private:
  Corner Made(const Vector& v, double lon) const {
    const double lat = QuickAtan2(v.z, std::sqrt(v.x * v.x + v.y * v.y)) * kDegrees;
    if (plain_) return {v, lon, {x0_ + lon * sx_, y0_ - lat * sy_}};
    return {v, lon, frame_.Project({lon, lat})};
  }

  // The corner at `v`, its longitude carried on from `before`'s (a step along the curve never turns
  // half way round, but over a pole, where either way is as short: there the way that ends at the end's own
  // place, which a frame not of the whole world holds only once). A corner on the pole itself has no
  // longitude of its own and keeps `before`'s, but for the end, which keeps its place's.
  Corner Continued(const Corner& before, const Vector& v, bool end = false) const {
    if (!end && v.x * v.x + v.y * v.y < kOnPole) return Made(v, before.lon);
    double lon = QuickAtan2(v.y, v.x) * kDegrees;
    if (lon - before.lon > 180) {
      lon -= 360 * std::ceil((lon - before.lon - 180) / 360);
    } else if (before.lon - lon > 180) {
      lon += 360 * std::ceil((before.lon - lon - 180) / 360);
    }
    if (std::abs(std::abs(lon - before.lon) - 180) < kHalfTurnSlack) {
      const double other = lon > before.lon ? lon - 360 : lon + 360;
      if (std::abs(other - end_lon_) < std::abs(lon - end_lon_)) lon = other;
    }
    return Made(v, lon);
  }

  // The corners between `a` and `b` and `b` itself, halving the arc until a piece's middle lies within four
  // times the tolerance of its chord: its two halves, the middle a corner, then lie within the tolerance
  // (the bend of a short piece grows as the square of its length), for one point of the arc worked out a
  // corner. Long pieces are halved whatever, so that no bend is missed.
  void Halve(const Corner& a, const Corner& b, int depth) {
    Vector m{a.v.x + b.v.x, a.v.y + b.v.y, a.v.z + b.v.z};
    const double squared = m.x * m.x + m.y * m.y + m.z * m.z;
    if (squared < 1e-24) {
      Emit(b.pixel);
      return;
    }
    const bool long_piece = a.v.x * b.v.x + a.v.y * b.v.y + a.v.z * b.v.z < kLongestPieceCosine;
    const double shrink = 1 / std::sqrt(squared);
    m = {m.x * shrink, m.y * shrink, m.z * shrink};
    const Corner middle = Continued(a, m);
    if (depth < kDeepest && (long_piece || Off(a.pixel, b.pixel, middle.pixel, 4 * tolerance_))) {
      Halve(a, middle, depth + 1);
      Halve(middle, b, depth + 1);
    } else {
      Emit(middle.pixel);
      Emit(b.pixel);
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

  const GeoPoint from_;
  const GeoPoint to_;
  const Frame& frame_;
  const double end_lon_ = frame_.Unwrapped(to_.lon);
  const bool plain_;
  const double tolerance_;
  Curve& curve_;
  double left_ = 0;
  double right_ = 0;
  double shift_ = 0;
  // The plain projection as x0 + lon * sx, y0 - lat * sy.
  double x0_ = 0;
  double sx_ = 1;
  double y0_ = 0;
  double sy_ = 1;
};

}  // namespace

void TraceLink(GeoPoint from, GeoPoint to, const Frame& frame, double tolerance, Curve& curve) {
  Tracer(from, to, frame, tolerance, curve).Trace();
}

}  // namespace tambrix::picture
