#pragma once
// The picture of a map: the land of the world and its borders (world_outline.h), every link along its great
// circle (link_curve.h) in the links' ink (LinkInk) with its width, thicker ones drawn last, every place a dot
// whose area grows with its icon scale, the places' names where name_placement.h puts them, and a strip
// below with a caption and a legend; as PNG or as SVG, drawn with cairo. The text is measured once, in a
// context of its own, so that both formats place the same names; an SVG's names and caption are text
// elements (svg_text.h).
//
// Up to kMostStrokedLinks links each is stroked. Above that they are accumulated into a density layer
// (density_layer.h) and painted as one image between the land and the dots, in the SVG too, embedded, with
// the coast and the borders drawn again above it; the caption says which of the two the picture shows.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "picture/contrast.h"
#include "picture/geo_frame.h"
#include "picture/map_document.h"

namespace tambrix::picture {

enum class PictureFormat { kPng, kSvg };

// The format a file name's extension asks for: ".png" or ".svg", in any case; none for any other.
std::optional<PictureFormat> FormatOfName(std::string_view name);

// Stroking a line across the map costs 40 to 180 microseconds with cairo, the more the wider it is;
// accumulating it into the density layer about 2, and the layer a fixed tenth of a second or so
// (bench/picture_bench). Up to this many links, stroking costs at most about a third of a second, and shows
// each link's width; beyond it overlapping strokes would only cover the map where the layer shows where it is
// dense.
inline constexpr std::size_t kMostStrokedLinks = 2000;

enum class LinkDrawing { kStrokes, kDensity };
inline LinkDrawing LinkDrawingFor(std::size_t links) {
  return links <= kMostStrokedLinks ? LinkDrawing::kStrokes : LinkDrawing::kDensity;
}

// The colours of the picture, for tests that look at its pixels.
inline constexpr Colour kSeaColour{0xC6, 0xDB, 0xEB};
inline constexpr Colour kLandColour{0xF4, 0xF1, 0xE8};
inline constexpr Colour kDotColour{0x1F, 0x3A, 0x93};
// The strip below the map that holds the caption.
inline constexpr int kCaptionHeight = 64;

// The dots of a map: a dot's area is pi (base + per_scale * its icon scale) square pixels. A place never
// mentioned (scale 0) gets a radius of 2 pixels, and a unit of scale 9 pi square pixels, unless the dots
// would then cover more than a hundredth of the map with their base and four hundredths with their scales:
// a crowded map gets smaller dots, down to a radius of 1.5 pixels.
struct DotSizes {
  double base = 4;
  double per_scale = 9;
  double Radius(double scale) const;
};
DotSizes DotSizesFor(const MapContent& map, const Frame& frame);

// The outline a frame is drawn on: the finer one when it is less than kFineOutlineDegrees across either way
// (degrees of longitude and latitude, or of arc from the pole), where the coarser one's coasts would show
// their corners and miss islands and lakes.
inline constexpr double kFineOutlineDegrees = 40;
OutlineScale OutlineScaleFor(const Frame& frame);

// The colour and opacity of the links' strokes: the document's line colour, darkened where it must be, so that
// a single stroke stands at least 3 : 1 apart from the land and the sea; the more translucent the more links
// there are and the more of the map they would cover.
Ink LinkInk(const MapContent& map, const Frame& frame);

struct Drawn {
  std::string bytes;  // the PNG or SVG file
  Frame frame;        // where the map lies in it, from its top left corner
  LinkDrawing links = LinkDrawing::kStrokes;
};

// The drawing library's file and the loader's reason, when it cannot be loaded (it is loaded at the first
// picture, and looked for again at the next one until it is found).
struct UnloadedLibrary {
  std::string library;
  std::string reason;
};
std::optional<UnloadedLibrary> PictureLibraryFailure();

// The drawing library loaded and its labels' font found, opened and read for their letters and digits, so that
// a picture drawn next need not wait for them (about ten milliseconds): for a thread of its own while the
// picture's document is read back. Nothing when the library cannot be loaded.
void PrepareDrawing();

// The picture of `map` with `figures` and the way its links are drawn as its caption, or none when cairo
// could not be loaded or failed (out of memory, say). The map is framed on its places and links
// (geo_frame.h); the caption's strip lies below. The links are drawn as `links` says: as LinkDrawingFor the map's links unless a
// measurement asks. Its independent work is done on up to `threads` threads; the bytes are the same whatever
// their number.
std::optional<Drawn> DrawPicture(const MapContent& map, PictureFormat format, std::string_view figures,
                                 int threads = 1);
std::optional<Drawn> DrawPicture(const MapContent& map, PictureFormat format, std::string_view figures,
                                 LinkDrawing links, int threads = 1);

}  // namespace tambrix::picture
