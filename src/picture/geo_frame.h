#pragma once
// The part of the world a picture shows, and where a place falls in it.
//
// - A network whose places span more than half the globe's longitudes is shown whole, in a plain
//   equirectangular projection centred on the meridian whose opposite, the frame's east and west edge, cuts
//   the fewest links (0 degrees when that is as good as any): a link crossing it goes on at the other edge.
// - A network entirely poleward of 60 degrees is shown in an azimuthal equidistant projection centred on its
//   pole, its middle meridian running straight down from the North Pole (up from the South Pole).
// - Any other is framed in the plain projection, its east-west scale multiplied by the cosine of its middle
//   latitude so that a region keeps its shape there: the smallest frame holding every place and the great
//   circle of every link, with a margin of a tenth of its extent on each side and at least kLeastDegrees
//   across. Its longitudes are the shortest run holding every place, so a network spanning the 180th
//   meridian is framed across it: west may lie below -180 or east above 180. A frame much taller than wide is
//   widened, one much wider than tall made taller, within a whole turn of longitude and the poles.
// With no place at all the frame is the whole world. Round the frame lies an edge of kEdgePixels, drawn as
// the rest, so that a dot on the frame's border (a place at a pole) is never cut.

#include <vector>

#include "picture/map_document.h"
#include "picture/world_outline.h"

namespace tambrix::picture {

// The width of a picture's map, in pixels.
inline constexpr int kMostPixels = 1600;
inline constexpr double kLeastDegrees = 1;
inline constexpr int kEdgePixels = 14;

enum class Projection { kPlain, kNorthPolar, kSouthPolar };

struct Pixel {
  double x = 0;
  double y = 0;
};

struct Frame {
  Projection projection = Projection::kPlain;
  // Plain: degrees, east - west at most 360. Polar: the extent in the projection's plane, in degrees of arc
  // from the pole, positive rightwards ("east") and upwards ("north") on the picture.
  double west = -180;
  double east = 180;
  double south = -90;
  double north = 90;
  double central = 0;  // polar: the meridian straight below (above) the pole
  int width = kMostPixels;  // the map's size in pixels, its edge included
  int height = (kMostPixels - 2 * kEdgePixels) / 2 + 2 * kEdgePixels;

  bool World() const { return projection == Projection::kPlain && east - west >= 360; }
  // `lon` moved by whole turns to the one nearest the frame's middle, so that a place east of the 180th
  // meridian and one west of it fall side by side in a frame across it.
  double Unwrapped(double lon) const;
  // Plain: the pixel position (0 at the left or top edge of the map) of a longitude, unwrapped, or a latitude.
  double X(double lon) const { return XOf(Unwrapped(lon)); }
  double Y(double lat) const;
  // Plain: the position of a longitude as it is, not unwrapped (a curve that goes on past the 180th meridian).
  double XOf(double lon) const;
  // Pixels a degree of longitude spans in the plain projection.
  double PixelsPerDegree() const;
  // Where a point falls, in either projection.
  Pixel Project(GeoPoint at) const;
};

Frame FrameAround(const std::vector<GeoPoint>& places, const std::vector<Link>& links = {});
// The places and links of a map, framed as above.
Frame FrameAround(const MapContent& map);

}  // namespace tambrix::picture
