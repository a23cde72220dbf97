#include "picture/geo_frame.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "picture/great_circle.h"

namespace tambrix::picture {

namespace {

constexpr double kTurn = 360;
constexpr double kRadians = std::numbers::pi / 180;
// A margin of this share of the network's extent on each side.
constexpr double kMarginShare = 0.1;
// The frame is widened up to square, and made taller until it is at most this many times wider than tall.
constexpr double kWidestAspect = 2.2;
// Near a pole the cosine falls towards 0; below this the east-west scale stops shrinking.
constexpr double kLeastCosine = 0.05;
// A network whose places all lie poleward of this is drawn round its pole.
constexpr double kPolarLatitude = 60;
// A link's curve is held in a polar frame by this many points along it.
constexpr int kPolarSamples = 8;

// [low, high] grown by the margin, then to `least` across, about its middle.
void Grow(double& low, double& high, double least) {
  const double margin = kMarginShare * (high - low);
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
  return std::max(std::cos((south + north) / 2 * kRadians), kLeastCosine);
}

// The pixel sizes of a frame `across` wide and `down` tall, in the same units.
void Size(Frame& frame, double across, double down) {
  const int inner = kMostPixels - 2 * kEdgePixels;
  frame.width = kMostPixels;
  frame.height = std::max(1, static_cast<int>(std::lround(inner * down / across))) + 2 * kEdgePixels;
}

// The signed difference from `a` to `b` the short way round, in (-180, 180].
double Towards(double a, double b) {
  double d = std::fmod(b - a, kTurn);
  if (d > 180) d -= kTurn;
  if (d <= -180) d += kTurn;
  return d;
}

// The whole world centred on the meridian whose opposite cuts the fewest links, of the whole degrees; 0 when
// that is as good as any, else the middle of the longest run of the best.
Frame World(const std::vector<Link>& links) {
  std::array<int, 361> change{};
  for (const Link& link : links) {
    const double d = Towards(link.from.lon, link.to.lon);
    const double low = d >= 0 ? link.from.lon : link.from.lon + d;
    const double high = low + std::abs(d);
    // Whole meridians strictly inside (low, high), as indices 0 to 359 of -180 to 179.
    const double first = std::floor(low) + 1;
    const double last = std::ceil(high) - 1;
    if (first > last) continue;
    const auto index = [](double lon) {
      return static_cast<int>(std::lround(lon + 180 - kTurn * std::floor((lon + 180) / kTurn))) % 360;
    };
    const int a = index(first);
    const int count = static_cast<int>(last - first) + 1;
    if (count >= 360) {
      change[0] += 1;
      continue;
    }
    const int b = a + count;
    change[static_cast<std::size_t>(a)] += 1;
    if (b <= 360) {
      change[static_cast<std::size_t>(b)] -= 1;
    } else {
      change[360] -= 1;
      change[0] += 1;
      change[static_cast<std::size_t>(b - 360)] -= 1;
    }
  }
  std::array<int, 360> cut{};
  int running = 0;
  for (std::size_t m = 0; m < 360; ++m) cut[m] = running += change[m];
  const int fewest = *std::min_element(cut.begin(), cut.end());
  Frame frame;
  // Index 0 is the meridian -180 (= 180), the edge of the frame centred on 0.
  if (cut[0] > fewest) {
    std::size_t best_start = 0;
    std::size_t best_length = 0;
    for (std::size_t m = 0; m < 360; ++m) {
      if (cut[m] != fewest || cut[(m + 359) % 360] == fewest) continue;
      std::size_t length = 0;
      while (length < 360 && cut[(m + length) % 360] == fewest) ++length;
      if (length > best_length) {
        best_length = length;
        best_start = m;
      }
    }
    const double edge = -180 + static_cast<double>(best_start) + static_cast<double>(best_length - 1) / 2;
    frame.west = edge >= 180 ? edge - kTurn : edge;
    frame.east = frame.west + kTurn;
  }
  Size(frame, kTurn, 180);
  return frame;
}

// The plane of the polar projection, in degrees of arc from the pole.
Pixel Plane(Projection projection, double central, GeoPoint at) {
  const double angle = (at.lon - central) * kRadians;
  if (projection == Projection::kNorthPolar) {
    const double r = 90 - at.lat;
    return {r * std::sin(angle), -r * std::cos(angle)};
  }
  const double r = 90 + at.lat;
  return {r * std::sin(angle), r * std::cos(angle)};
}

Frame Polar(const std::vector<GeoPoint>& places, const std::vector<Link>& links, bool north) {
  Frame frame;
  frame.projection = north ? Projection::kNorthPolar : Projection::kSouthPolar;
  double x = 0;
  double y = 0;
  for (const GeoPoint& place : places) {
    x += std::cos(place.lon * kRadians);
    y += std::sin(place.lon * kRadians);
  }
  frame.central = std::hypot(x, y) < 1e-9 ? 0 : std::atan2(y, x) / kRadians;
  frame.west = frame.south = 1e9;
  frame.east = frame.north = -1e9;
  const auto hold = [&frame](Pixel p) {
    frame.west = std::min(frame.west, p.x);
    frame.east = std::max(frame.east, p.x);
    frame.south = std::min(frame.south, p.y);
    frame.north = std::max(frame.north, p.y);
  };
  for (const GeoPoint& place : places) hold(Plane(frame.projection, frame.central, place));
  for (const Link& link : links) {
    const GreatArc arc(link.from, link.to);
    for (int k = 1; k < kPolarSamples; ++k) {
      hold(Plane(frame.projection, frame.central, arc.At(static_cast<double>(k) / kPolarSamples)));
    }
  }
  Grow(frame.south, frame.north, kLeastDegrees);
  Grow(frame.west, frame.east, kLeastDegrees);
  if (frame.east - frame.west < frame.north - frame.south) Span(frame.west, frame.east, frame.north - frame.south);
  if (frame.east - frame.west > kWidestAspect * (frame.north - frame.south)) {
    Span(frame.south, frame.north, (frame.east - frame.west) / kWidestAspect);
  }
  Size(frame, frame.east - frame.west, frame.north - frame.south);
  return frame;
}

}  // namespace

double Frame::Unwrapped(double lon) const {
  const double middle = (west + east) / 2;
  return lon + kTurn * std::nearbyint((middle - lon) / kTurn);
}

double Frame::PixelsPerDegree() const { return (width - 2 * kEdgePixels) / (east - west); }

double Frame::XOf(double lon) const { return kEdgePixels + (lon - west) * PixelsPerDegree(); }

double Frame::Y(double lat) const { return kEdgePixels + (north - lat) * (height - 2 * kEdgePixels) / (north - south); }

Pixel Frame::Project(GeoPoint at) const {
  if (projection == Projection::kPlain) return {X(at.lon), Y(at.lat)};
  const Pixel plane = Plane(projection, central, at);
  const double scale = PixelsPerDegree();
  return {kEdgePixels + (plane.x - west) * scale, kEdgePixels + (north - plane.y) * scale};
}

Frame FrameAround(const MapContent& map) {
  std::vector<GeoPoint> places;
  places.reserve(map.places.size());
  for (const Place& place : map.places) places.push_back(place.at);
  return FrameAround(places, map.links);
}

Frame FrameAround(const std::vector<GeoPoint>& places, const std::vector<Link>& links) {
  if (places.empty()) return World({});
  const bool north = std::all_of(places.begin(), places.end(), [](GeoPoint p) { return p.lat >= kPolarLatitude; });
  const bool south = std::all_of(places.begin(), places.end(), [](GeoPoint p) { return p.lat <= -kPolarLatitude; });
  if (north || south) return Polar(places, links, north);

  // The shortest run of longitudes holding every place is the turn less the widest gap between two
  // neighbours, the gap across the 180th meridian among them.
  Frame frame;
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
  if (frame.east - frame.west > kTurn / 2) return World(links);

  // Within a run of less than half a turn every link's short way stays inside it; only its latitudes bulge.
  const auto [south_place, north_place] = std::minmax_element(
      places.begin(), places.end(), [](GeoPoint a, GeoPoint b) { return a.lat < b.lat; });
  frame.south = south_place->lat;
  frame.north = north_place->lat;
  for (const Link& link : links) {
    const GreatArc arc(link.from, link.to);
    frame.south = std::min(frame.south, arc.South());
    frame.north = std::max(frame.north, arc.North());
  }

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
  Size(frame, (frame.east - frame.west) * cosine, frame.north - frame.south);
  return frame;
}

}  // namespace tambrix::picture
