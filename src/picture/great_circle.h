#pragma once
// The great circle between two places on the sphere, the short way round: the curve a globe viewer draws for
// a tessellated line, and the one a picture of the map follows.

#include "picture/world_outline.h"

namespace tambrix::picture {

class GreatArc {
 public:
  GreatArc(GeoPoint from, GeoPoint to);

  // The angle between the ends, in degrees (0 to 180).
  double Degrees() const { return degrees_; }
  // The point a share `t` (0 to 1) of the way along, its longitude in [-180, 180]. Two ends that are
  // antipodes have no one short way: the arc then goes through the pole nearer `from`.
  GeoPoint At(double t) const;
  // The southernmost and northernmost latitude the arc reaches, its ends included.
  double South() const { return south_; }
  double North() const { return north_; }

 private:
  double from_[3];
  double across_[3];  // the unit vector a quarter turn on from `from` towards `to`, in their plane
  double degrees_;
  double south_;
  double north_;
};

}  // namespace tambrix::picture
