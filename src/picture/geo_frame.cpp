#include "picture/geo_frame.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tambrix::picture {

namespace {

constexpr double kTurn = 360;
// A margin of this share of the places' extent on each side, and of at least kLeastMargin degrees.
constexpr double kMarginShare = 0.1;
constexpr double kLeastMargin = 2;
// The frame is widened up to square, and made taller until it is at most this many times wider than tall.
constexpr double kWidestAspect = 2.2;
// Near a pole the cosine falls towards 0; below this the east-west scale stops shrinking.
constexpr double kLeastCosine = 0.05;

// [low, high] grown by the margin, then to `least` across, about its middle.
void Grow(double& low, double& high, double least) {
  const double margin = std::max(kMarginShare * (high - low), kLeastMargin);
  low -= margin;
  high += margin;
  if (high - low < least) {
    const double middle = (low + high) / 2;
    low = middle - least / 2;
    high = middle + least / 2;
  }
}

// Widened or narrowed about its middle to `span`.
void Span(double& low, double& high, double span) {
  const double middle = (low + high) / 2;
  low = middle - span / 2;
  high = middle + span / 2;
}

// Latitudes kept between the poles: moved back inside when they passed one, and cut at both when they span
// more than the whole.
void WithinPoles(double& south, double& north) {
  if (north - south >= 180) {
    south = -90;
    north = 90;
  } else if (north > 90) {
    south -= north - 90;
    north = 90;
  } else if (south < -90) {
    north += -90 - south;
    south = -90;
  }
}

double Cosine(double south, double north) {
  return std::max(std::cos((south + north) / 2 * std::numbers::pi / 180), kLeastCosine);
}

}  // namespace

double Frame::Unwrapped(double lon) const {
  const double middle = (west + east) / 2;
  return lon + kTurn * std::nearbyint((middle - lon) / kTurn);
}

Frame FrameAround(const std::vector<GeoPoint>& places) {
  Frame frame;
  if (places.empty()) return frame;

  // The shortest run of longitudes holding every place is the turn less the widest gap between two
  // neighbours, the gap across the 180th meridian among them.
  std::vector<double> lons;
  lons.reserve(places.size());
  for (const GeoPoint& place : places) lons.push_back(place.lon);
  std::sort(lons.begin(), lons.end());
  double widest = lons.front() + kTurn - lons.back();
  frame.west = lons.front();
  frame.east = lons.back();
  for (std::size_t k = 0; k + 1 < lons.size(); ++k) {
    if (lons[k + 1] - lons[k] > widest) {
      widest = lons[k + 1] - lons[k];
      frame.west = lons[k + 1];
      frame.east = lons[k] + kTurn;
    }
  }
  const auto [south, north] = std::minmax_element(places.begin(), places.end(),
                                                  [](GeoPoint a, GeoPoint b) { return a.lat < b.lat; });
  frame.south = south->lat;
  frame.north = north->lat;

  Grow(frame.south, frame.north, kLeastDegrees);
  WithinPoles(frame.south, frame.north);
  Grow(frame.west, frame.east, kLeastDegrees);
  double cosine = Cosine(frame.south, frame.north);
  const double tall = frame.north - frame.south;
  if ((frame.east - frame.west) * cosine < tall) Span(frame.west, frame.east, tall / cosine);
  if (frame.east - frame.west > kTurn) Span(frame.west, frame.east, kTurn);
  if ((frame.east - frame.west) * cosine > kWidestAspect * tall) {
    Span(frame.south, frame.north, (frame.east - frame.west) * cosine / kWidestAspect);
    WithinPoles(frame.south, frame.north);
    cosine = Cosine(frame.south, frame.north);
  }

  const double across = (frame.east - frame.west) * cosine;
  const double down = frame.north - frame.south;
  if (across >= down) {
    frame.width = kMostPixels;
    frame.height = std::max(1, static_cast<int>(std::lround(kMostPixels * down / across)));
  } else {
    frame.height = kMostPixels;
    frame.width = std::max(1, static_cast<int>(std::lround(kMostPixels * across / down)));
  }
  return frame;
}

}  // namespace tambrix::picture
