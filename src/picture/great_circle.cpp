/*
 * Turns two places into a pair of perpendicular unit vectors, so that the point an angle s along
 * the arc is from_ * cos s + across_ * sin s. The constructor works out the vectors, the angle
 * between the ends and the latitudes reached, once; At then only evaluates that formula.
 */
#include "picture/great_circle.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tambrix::picture {

namespace {

constexpr double kRadians = std::numbers::pi / 180;

void Unit(GeoPoint at, double (&v)[3]) {
  const double lat = at.lat * kRadians;
  const double lon = at.lon * kRadians;
  v[0] = std::cos(lat) * std::cos(lon);
  v[1] = std::cos(lat) * std::sin(lon);
  v[2] = std::sin(lat);
}

}  // namespace

GreatArc::GreatArc(GeoPoint from, GeoPoint to) {
  double b[3];
  Unit(from, from_);
  Unit(to, b);
  const double dot = std::clamp(from_[0] * b[0] + from_[1] * b[1] + from_[2] * b[2], -1.0, 1.0);
  // Taking away b's part along from_ leaves a vector at right angles to it, pointing towards the
  // far end. For (0, 0) to longitude 90 on the equator, dot is 0 and across_ is (0, 1, 0).
  for (int k = 0; k < 3; ++k) across_[k] = b[k] - dot * from_[k];
  double length = std::hypot(across_[0], across_[1], across_[2]);
  if (length < 1e-12) {
    // The same place, or antipodes: any direction will do for the first, the pole's for the second.
    const double pole[3] = {0, 0, from_[2] >= 0 ? 1.0 : -1.0};
    const double along = from_[2] * pole[2];
    for (int k = 0; k < 3; ++k) across_[k] = pole[k] - along * from_[k];
    length = std::hypot(across_[0], across_[1], across_[2]);
    if (length < 1e-12) {  // at a pole itself
      across_[0] = 1;
      across_[1] = across_[2] = 0;
      length = 1;
    }
  }
  for (double& c : across_) c /= length;
  const double angle = std::atan2(length < 1e-12 ? 0 : std::sqrt(std::max(0.0, 1 - dot * dot)), dot);
  degrees_ = angle / kRadians;
  south_ = std::min(from.lat, to.lat);
  north_ = std::max(from.lat, to.lat);
  // Along the circle z = from.z cos s + across.z sin s: its extremes lie at tan s = across.z / from.z.
  const double peak = std::atan2(across_[2], from_[2]);
  // The crest lies at peak, the trough half a turn either way, and each counts only strictly
  // between the ends. From latitude 60 at longitude 0 to latitude 60 at longitude 180, angle is 60
  // degrees and peak 30, where z is 1: north_ becomes 90.
  for (const double s : {peak, peak + std::numbers::pi, peak - std::numbers::pi}) {
    if (s > 0 && s < angle) {
      const double z = std::clamp(from_[2] * std::cos(s) + across_[2] * std::sin(s), -1.0, 1.0);
      const double lat = std::asin(z) / kRadians;
      south_ = std::min(south_, lat);
      north_ = std::max(north_, lat);
    }
  }
}

GeoPoint GreatArc::At(double t) const {
  const double s = t * degrees_ * kRadians;
  const double c = std::cos(s);
  const double n = std::sin(s);
  const double x = from_[0] * c + across_[0] * n;
  const double y = from_[1] * c + across_[1] * n;
  const double z = from_[2] * c + across_[2] * n;
  return {std::atan2(y, x) / kRadians, std::atan2(z, std::hypot(x, y)) / kRadians};
}

}  // namespace tambrix::picture
