#include "picture/picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <numbers>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "picture/cairo_calls.h"
#include "picture/contrast.h"
#include "picture/density_layer.h"
#include "picture/link_curve.h"
#include "picture/great_circle.h"
#include "picture/name_placement.h"
#include "value/work_split.h"
#include "picture/png_file.h"
#include "picture/ring_clip.h"
#include "picture/svg_text.h"

namespace tambrix::picture {

namespace {

constexpr Colour kCoastColour{0xB5, 0xAE, 0x9A};
constexpr Colour kBorderColour{0xB9, 0xB2, 0xA4};
constexpr Colour kLabelColour{0x22, 0x22, 0x22};
constexpr Colour kCaptionBackground{0xFB, 0xFB, 0xF8};
constexpr Colour kCaptionRule{0xC8, 0xC8, 0xC0};
constexpr const char* kFont = "DejaVu Sans";
constexpr double kLabelSize = 12;
constexpr double kCaptionSize = 13;
constexpr double kLeastCaptionSize = 8;
// A link's width in pixels is the document's, kept within these so that none vanishes or covers the map.
constexpr double kThinnestLine = 1;
constexpr double kThickestLine = 16;
// Strokes are translucent, the more so the more of them there are and the more of the map they would cover,
// so that overlaps darken where the network is dense rather than all of it; the density layer's pixels go
// from the first opacity to the second.
constexpr double kMostStrokeAlpha = 0.7;
constexpr double kLeastStrokeAlpha = 0.08;
// A single link's stroke stands this far apart from the land and the sea under it.
constexpr double kLinkContrast = 3.1;
// The tolerance a link's polyline is traced to (link_curve.h), in pixels when stroked: 3,000 random links
// stayed within 0.28 pixels of their great circles, half a pixel being what the eye is owed; and in the
// density layer's cells.
constexpr double kStrokeTolerance = 0.15;
constexpr double kDensityTolerance = 1;
constexpr double kLegendSize = 11;
// The caption's line of text at the top of its strip.
constexpr double kCaptionLine = 26;
// The latitude from which a point of the outline counts as on a pole.
constexpr double kAtPole = 89.999;
constexpr double kPoleStep = 5;
constexpr double kStrokedCover = 1.2;
constexpr double kSparseDensityAlpha = 0.15;
constexpr double kDenseDensityAlpha = 0.9;
// A name wider than this share of the map is cut with an ellipsis: whole it would find no room, or bury the
// map under one name.
constexpr double kWidestName = 0.4;
constexpr int kDensityCell = 3;
// The links are accumulated in parts of at least this many, each into a layer of its own, the layers then
// added in the parts' order: a map of fewer links is one part; above, up to kMostDensityParts parts, each of
// which a thread of its own can accumulate (a part's layer is about a megabyte).
constexpr std::size_t kLeastDensityPart = 16384;
constexpr std::size_t kMostDensityParts = 8;
constexpr double kTurn = 360;
// The dots and names of a PNG are drawn in this many bands of the map's rows, each on a thread of its own.
constexpr std::size_t kBands = 16;
constexpr double kBandMargin = 4;
// How far a name's halo reaches out of its letters, and how far anti-aliasing may reach out of a shape.
constexpr double kHaloReach = 1.5;
constexpr double kInkMargin = 2;

// Rows of the map's pixels, from `top` to before `bottom`.
struct Rows {
  double top;
  double bottom;
};

// Only once DrawPicture has found the library loaded.
const CairoCalls& Cairo() { return *LoadedCairo(); }

struct SurfaceDone {
  void operator()(cairo_surface_t* surface) const { Cairo().surface_destroy(surface); }
};
struct ContextDone {
  void operator()(cairo_t* context) const { Cairo().destroy(context); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDone>;
using Context = std::unique_ptr<cairo_t, ContextDone>;

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

void SetColour(cairo_t* cr, Colour colour, double alpha = 1) {
  Cairo().set_source_rgba(cr, colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0, alpha);
}

double LinePixels(double width) { return std::clamp(width, kThinnestLine, kThickestLine); }

// `cover`: the area all the lines would cover, in maps.
double StrokeAlpha(std::size_t links, double cover) {
  const double by_count = kMostStrokeAlpha * std::sqrt(50.0 / static_cast<double>(std::max<std::size_t>(links, 1)));
  const double by_cover = cover > 0 ? kStrokedCover / cover : kMostStrokeAlpha;
  return std::clamp(std::min(by_count, by_cover), kLeastStrokeAlpha, kMostStrokeAlpha);
}

// The text cairo can draw: valid UTF-8 (otherwise nothing), control characters as spaces, trimmed.
std::string Drawable(std::string_view text) {
  std::string drawn;
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
                               : lead >= 0xF0 && lead < 0xF5                  ? 4
                                                                               : 0;
    if (length == 0 || at + length > text.size()) return {};
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return {};
    }
    if (length == 1 && (lead < 0x20 || lead == 0x7F)) {
      drawn += ' ';
    } else if (length == 2 && lead == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0) {
      drawn += ' ';  // C1 controls
    } else {
      drawn.append(text.substr(at, length));
    }
    at += length;
  }
  const std::size_t first = drawn.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return drawn.substr(first, drawn.find_last_not_of(' ') - first + 1);
}

// Text measured once, in a context of its own, so that the PNG and the SVG place the same names at the same
// places whatever either surface would make of the font's metrics.
class Measure {
 public:
  Measure()
      : surface_(Cairo().image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1)), cr_(Cairo().create(surface_.get())) {
    Cairo().select_font_face(cr_.get(), kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  }
  cairo_text_extents_t Extents(const std::string& text, double size) const {
    Cairo().set_font_size(cr_.get(), size);
    cairo_text_extents_t extents;
    Cairo().text_extents(cr_.get(), text.c_str(), &extents);
    return extents;
  }

 private:
  Surface surface_;
  Context cr_;
};

// A count as the legend shows it, from the logarithm the document holds (log of count + 1).
std::string CountOf(double logarithm) {
  return std::to_string(std::max(0L, std::lround(std::exp(std::max(logarithm, 0.0)) - 1)));
}

// The value at the share `share` of `values` in order.
double Ranked(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  const auto rank = static_cast<std::ptrdiff_t>(std::lround(share * static_cast<double>(values.size() - 1)));
  std::nth_element(values.begin(), values.begin() + rank, values.end());
  return values[static_cast<std::size_t>(rank)];
}

const char* ProjectionName(Projection projection) {
  switch (projection) {
    case Projection::kNorthPolar: return "azimuthal equidistant projection about the North Pole";
    case Projection::kSouthPolar: return "azimuthal equidistant projection about the South Pole";
    case Projection::kPlain: break;
  }
  return "equirectangular projection";
}

class Painter {
 public:
  Painter(cairo_t* cr, const Frame& frame, const MapContent& map, PictureFormat format, int threads)
      : cr_(cr), frame_(frame), map_(map), dots_(DotSizesFor(map, frame)), svg_(format == PictureFormat::kSvg),
        scale_(OutlineScaleFor(frame)), threads_(threads) {}

  void Paint(std::string_view figures, LinkDrawing drawing) {
    Cairo().save(cr_);
    Cairo().rectangle(cr_, 0, 0, frame_.width, frame_.height);
    Cairo().clip(cr_);
    SetColour(cr_, kSeaColour);
    Cairo().paint(cr_);
    PathOf(cr_, land_, true);
    Cairo().set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
    SetColour(cr_, kLandColour);
    if (drawing == LinkDrawing::kStrokes) {
      Cairo().fill_preserve(cr_);
      Coast(cr_);
      Borders(cr_);
      StrokedLinks();
      Above(nullptr, LaidOutNames());
    } else {
      // The links are accumulated on threads of their own while this one draws the land and lays the names
      // out, which costs far less.
      std::future<std::vector<std::uint32_t>> density =
          std::async(threads_ > 1 ? std::launch::async : std::launch::deferred,
                     [this] { return DensityPixels(threads_); });
      Cairo().fill(cr_);
      const NameLayout names = LaidOutNames();
      const std::vector<std::uint32_t> pixels = density.get();
      Above(&pixels, names);
    }
    Cairo().restore(cr_);
    Caption(std::string(figures) + (drawing == LinkDrawing::kStrokes ? "; links drawn as lines"
                                                                       : "; links drawn as a density layer"),
            std::string(ProjectionName(frame_.projection)) + "; land and borders: Natural Earth " +
                (scale_ == OutlineScale::kFine ? "1:50m" : "1:110m"),
            drawing);
  }

  // The names and captions of an SVG, as text elements to put at its end.
  const std::string& SvgTexts() const { return svg_texts_; }

 private:
  // Every run of the outline, once for each whole turn at which it falls in a plain frame, cut to the map
  // (and a little beyond, so that the cut's own edges stay out of sight): the rings of land, or the runs of
  // the borders' lines that pass over the map.
  std::vector<std::vector<Pixel>> OutlineShapes(const std::vector<GeoRun>& runs, bool closed) const {
    const Box bounds{-2, -2, frame_.width + 2.0, frame_.height + 2.0};
    std::vector<std::vector<Pixel>> shapes;
    std::vector<Pixel> points;
    for (const GeoRun& run : runs) {
      for (int turns = -2; turns <= 2; ++turns) {
        const double shift = turns * kTurn;
        if (frame_.projection == Projection::kPlain) {
          if (run.east + shift < frame_.west || run.west + shift > frame_.east) continue;
        } else if (turns != 0) {
          continue;
        }
        points.clear();
        Box extent{1e18, 1e18, -1e18, -1e18};
        const GeoPoint* before = nullptr;
        for (const GeoPoint& at : run.points) {
          // Along the far pole, a ring's closure is a circle round the map, not one point: drawn by degrees.
          const auto far_pole = [this](const GeoPoint& p) {
            return (frame_.projection == Projection::kNorthPolar && p.lat <= -kAtPole) ||
                   (frame_.projection == Projection::kSouthPolar && p.lat >= kAtPole);
          };
          if (before != nullptr && far_pole(at) && far_pole(*before)) {
            const int steps = static_cast<int>(std::abs(at.lon - before->lon) / kPoleStep);
            for (int k = 1; k < steps; ++k) {
              const double share = static_cast<double>(k) / steps;
              points.push_back(frame_.Project({before->lon + share * (at.lon - before->lon), at.lat}));
            }
          }
          before = &at;
          // Round a pole a ring closed along it goes to the pole and back: in a projection about a pole that
          // would be a line from the coast to the middle.
          if ((frame_.projection == Projection::kNorthPolar && at.lat >= kAtPole) ||
              (frame_.projection == Projection::kSouthPolar && at.lat <= -kAtPole)) {
            continue;
          }
          points.push_back(frame_.projection == Projection::kPlain
                               ? Pixel{frame_.XOf(at.lon + shift), frame_.Y(at.lat)}
                               : frame_.Project(at));
          extent = {std::min(extent.left, points.back().x), std::min(extent.top, points.back().y),
                    std::max(extent.right, points.back().x), std::max(extent.bottom, points.back().y)};
        }
        if (!(extent.left <= bounds.right && bounds.left <= extent.right && extent.top <= bounds.bottom &&
              bounds.top <= extent.bottom)) {
          continue;
        }
        if (closed) {
          std::vector<Pixel> ring = ClippedRing(points, bounds);
          if (ring.size() >= 3) shapes.push_back(std::move(ring));
        } else {
          Lines(points, bounds, shapes);
        }
      }
    }
    return shapes;
  }

  // The runs of an open line that pass over the map, onto `runs`.
  static void Lines(const std::vector<Pixel>& line, const Box& bounds, std::vector<std::vector<Pixel>>& runs) {
    bool drawing = false;
    for (std::size_t k = 0; k + 1 < line.size(); ++k) {
      const Box segment{std::min(line[k].x, line[k + 1].x), std::min(line[k].y, line[k + 1].y),
                        std::max(line[k].x, line[k + 1].x) + 1e-9, std::max(line[k].y, line[k + 1].y) + 1e-9};
      if (!segment.Overlaps(bounds)) {
        drawing = false;
        continue;
      }
      if (!drawing) runs.push_back({line[k]});
      runs.back().push_back(line[k + 1]);
      drawing = true;
    }
  }

  // The shapes as the current path, each closed or not.
  static void PathOf(cairo_t* cr, const std::vector<std::vector<Pixel>>& shapes, bool closed) {
    for (const std::vector<Pixel>& shape : shapes) {
      Cairo().move_to(cr, shape.front().x, shape.front().y);
      for (std::size_t k = 1; k < shape.size(); ++k) Cairo().line_to(cr, shape[k].x, shape[k].y);
      if (closed) Cairo().close_path(cr);
    }
  }

  static void Coast(cairo_t* cr) {
    Cairo().set_line_width(cr, 0.6);
    SetColour(cr, kCoastColour);
    Cairo().stroke(cr);
  }

  void Borders(cairo_t* cr) const {
    PathOf(cr, borders_, false);
    Cairo().set_line_width(cr, 0.5);
    SetColour(cr, kBorderColour);
    Cairo().stroke(cr);
  }

  std::vector<std::size_t> ThinnestFirst() const {
    std::vector<std::size_t> order(map_.links.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [this](std::size_t a, std::size_t b) { return map_.links[a].width < map_.links[b].width; });
    return order;
  }

  void CurvePath(const Curve& curve) {
    std::size_t at = 0;
    for (const std::size_t end : curve.ends) {
      if (end - at >= 2) {
        Cairo().move_to(cr_, curve.points[at].x, curve.points[at].y);
        for (std::size_t k = at + 1; k < end; ++k) Cairo().line_to(cr_, curve.points[k].x, curve.points[k].y);
      }
      at = end;
    }
  }

  void StrokedLinks() {
    const Ink ink = LinkInk(map_, frame_);
    SetColour(cr_, ink.colour, ink.alpha);
    Cairo().set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
    Cairo().set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    Curve curve;
    for (const std::size_t k : ThinnestFirst()) {
      const Link& link = map_.links[k];
      TraceLink(link.from, link.to, frame_, kStrokeTolerance, curve);
      Cairo().set_line_width(cr_, LinePixels(link.width));
      CurvePath(curve);  // one path a link, its pieces either side of a world frame's edge in it
      Cairo().stroke(cr_);
    }
  }

  // The layer's cells are kDensityCell pixels square, each painted as a square of one shade: a ninth of the
  // memory a curve walks through, which is what accumulating costs, a density needs no finer grain, and
  // squares of a few shades keep the PNG's compression quick.
  int DensityColumns() const { return (frame_.width + kDensityCell - 1) / kDensityCell; }
  int DensityRows() const { return (frame_.height + kDensityCell - 1) / kDensityCell; }

  // The density layer's image, its links accumulated on up to `threads` threads.
  std::vector<std::uint32_t> DensityPixels(int threads) const {
    const std::size_t links = map_.links.size();
    const std::size_t parts = std::clamp<std::size_t>(links / kLeastDensityPart, 1, kMostDensityParts);
    std::vector<DensityLayer> layers(parts, DensityLayer(DensityColumns(), DensityRows()));
    value::RunParts(threads, parts, [this, links, parts, &layers](std::size_t part) {
      constexpr double kShrink = 1.0 / kDensityCell;
      Curve curve;
      for (std::size_t k = part * links / parts; k < (part + 1) * links / parts; ++k) {
        const Link& link = map_.links[k];
        TraceLink(link.from, link.to, frame_, kDensityCell * kDensityTolerance, curve);
        layers[part].AddCurve(curve, kShrink, LinePixels(link.width));
      }
    });
    DensityLayer& layer = layers.front();
    for (std::size_t part = 1; part < parts; ++part) layer.Add(layers[part]);
    return layer.Image(map_.line_colour, kSparseDensityAlpha, kDenseDensityAlpha);
  }

  // ARGB32 `pixels`, `columns` by `rows`, painted at (x, y) with each pixel `sx` by `sy`, smoothed or not.
  // The pixels are only read (cairo takes them as writable).
  static void Image(cairo_t* cr, const std::vector<std::uint32_t>& pixels, int columns, int rows, double x, double y,
                    double sx, double sy, bool smooth) {
    Surface image(Cairo().image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(pixels.data())), CAIRO_FORMAT_ARGB32, columns,
        rows, columns * 4));
    Cairo().save(cr);
    Cairo().translate(cr, x, y);
    Cairo().scale(cr, sx, sy);
    Cairo().set_source_surface(cr, image.get(), 0, 0);
    Cairo().pattern_set_filter(Cairo().get_source(cr), smooth ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
    Cairo().paint(cr);
    Cairo().restore(cr);
    // The surface that embeds the image (SVG) may keep a reference past this: let it copy the pixels now.
    Cairo().surface_finish(image.get());
  }

  void Dot(Pixel at, double radius) { Dot(cr_, at, radius); }
  static void Dot(cairo_t* cr, Pixel at, double radius) {
    Cairo().new_sub_path(cr);
    Cairo().arc(cr, at.x, at.y, radius, 0, 2 * std::numbers::pi);
  }

  // A light ring under every dot first, then the dots, so that no ring covers another place's dot; of those
  // that reach `rows`.
  void Dots(cairo_t* cr, const Rows& rows) const {
    const auto reaches = [&rows](Pixel at, double radius) {
      return at.y + radius + kInkMargin > rows.top && at.y - radius - kInkMargin < rows.bottom;
    };
    for (const Place& place : map_.places) {
      const Pixel at = frame_.Project(place.at);
      const double radius = dots_.Radius(place.scale) + 1;
      if (reaches(at, radius)) Dot(cr, at, radius);
    }
    Cairo().set_source_rgba(cr, 1, 1, 1, 0.85);
    Cairo().fill(cr);
    SetColour(cr, kDotColour);
    for (const Place& place : map_.places) {
      const Pixel at = frame_.Project(place.at);
      const double radius = dots_.Radius(place.scale);
      if (!reaches(at, radius)) continue;
      Dot(cr, at, radius);
      Cairo().fill(cr);  // one shape a place, so that the SVG holds one element a dot
    }
  }

  // The text of the current path with a light halo round its letters.
  void Halo() { Halo(cr_); }
  static void Halo(cairo_t* cr) {
    Cairo().set_line_width(cr, 2 * kHaloReach);
    Cairo().set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    Cairo().set_source_rgba(cr, 1, 1, 1, 0.85);
    Cairo().stroke_preserve(cr);
    SetColour(cr, kLabelColour);
    Cairo().fill(cr);
  }

  // Text whose baseline starts at (x, y), with a light halo: drawn, or written as an SVG text element.
  void Text(const std::string& text, double x, double y, double size) {
    if (svg_) {
      svg_texts_ += SvgText(x, y, text, {size, kLabelColour});
      return;
    }
    Cairo().select_font_face(cr_, kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    Cairo().set_font_size(cr_, size);
    Cairo().move_to(cr_, x, y);
    Cairo().text_path(cr_, text.c_str());
    Halo();
  }

  // The names, cut to fit where they must be, measured and placed (name_placement.h).
  struct NameLayout {
    std::vector<std::string> texts;
    std::vector<cairo_text_extents_t> extents;
    std::vector<PlacedName> placed;
  };
  NameLayout LaidOutNames() const {
    std::vector<NameToPlace> names;
    NameLayout layout;
    std::vector<std::string>& texts = layout.texts;
    std::vector<cairo_text_extents_t>& extents = layout.extents;
    names.reserve(map_.places.size());
    for (const Place& place : map_.places) {
      texts.push_back(Drawable(place.name));
      extents.push_back(texts.back().empty() ? cairo_text_extents_t{} : measure_.Extents(texts.back(), kLabelSize));
      if (extents.back().x_advance > kWidestName * frame_.width) {
        texts.back() = Cut(std::move(texts.back()), kWidestName * frame_.width, kLabelSize);
        extents.back() = measure_.Extents(texts.back(), kLabelSize);
      }
      names.push_back({frame_.Project(place.at), dots_.Radius(place.scale) + 1, place.scale,
                       texts.back().empty() ? 0 : extents.back().width, extents.back().height});
    }
    layout.placed = PlaceNames(names, frame_.width, frame_.height);
    return layout;
  }

  // What lies above the links: with a density layer, the layer and the coast and borders above it, so that it
  // never hides where land and sea meet; then the names' leaders, the dots over those, and the names over the
  // dots. The dots and names are most of what a crowded map costs to draw: a PNG's are drawn in bands of the
  // map's rows on the threads, each with what reaches it, the bands always the same, whatever the number of
  // threads. (The long lines are not: one stroked in a band may be shaded a little unlike the same line
  // stroked whole.)
  void Above(const std::vector<std::uint32_t>* layer, const NameLayout& names) {
    if (layer != nullptr) {
      Image(cr_, *layer, DensityColumns(), DensityRows(), 0, 0, kDensityCell, kDensityCell, false);
      PathOf(cr_, land_, true);
      Coast(cr_);
      Borders(cr_);
    }
    // The leaders under the dots, so that a line that must pass a dot leaves it whole; the names above.
    bool leaders = false;
    for (const PlacedName& name : names.placed) {
      if (!name.leader) continue;
      Cairo().move_to(cr_, name.leader_from.x, name.leader_from.y);
      Cairo().line_to(cr_, name.leader_to.x, name.leader_to.y);
      leaders = true;
    }
    if (leaders) {
      Cairo().set_line_width(cr_, 0.8);
      SetColour(cr_, kLabelColour);
      Cairo().stroke(cr_);
    }
    if (svg_) {
      MarksIn(cr_, {-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()}, names);
      return;
    }
    InBands([this, &names](cairo_t* cr, const Rows& rows) { MarksIn(cr, rows, names); });
  }

  // The dots and names on `cr` that reach `rows`; an SVG's names as its text elements.
  void MarksIn(cairo_t* cr, const Rows& rows, const NameLayout& names) {
    const auto reaches = [&rows](double top, double bottom) {
      return bottom + kInkMargin > rows.top && top - kInkMargin < rows.bottom;
    };
    Dots(cr, rows);
    // The box holds the ink with a pixel round it.
    const auto origin = [&names](const PlacedName& name) {
      const cairo_text_extents_t& e = names.extents[name.place];
      return Pixel{name.box.left + 1 - e.x_bearing, name.box.top + 1 - e.y_bearing};
    };
    if (svg_) {
      for (const PlacedName& name : names.placed) {
        svg_texts_ += SvgText(origin(name).x, origin(name).y, names.texts[name.place], {kLabelSize, kLabelColour});
      }
      return;
    }
    // All the names as one path, haloed and filled at once: a crowded map has hundreds.
    Cairo().select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    Cairo().set_font_size(cr, kLabelSize);
    for (const PlacedName& name : names.placed) {
      if (!reaches(name.box.top - kHaloReach, name.box.bottom + kHaloReach)) continue;
      Cairo().move_to(cr, origin(name).x, origin(name).y);
      Cairo().text_path(cr, names.texts[name.place].c_str());
    }
    Halo(cr);
  }

  // `draw(cr, rows)` for each of kBands bands of the map's rows of the PNG's pixels, on the threads, with a
  // context of its own that draws what the picture's own context would draw there. Each band is drawn on a
  // copy of its rows and kBandMargin more either side, and only its own rows are copied back: the rasterizer
  // may shade the last row above a surface's edge a little unlike a row inside one.
  void InBands(const std::function<void(cairo_t*, const Rows&)>& draw) const {
    cairo_surface_t* const target = Cairo().get_target(cr_);
    Cairo().surface_flush(target);
    unsigned char* const pixels = Cairo().image_surface_get_data(target);
    const auto stride = static_cast<std::size_t>(Cairo().image_surface_get_stride(target));
    const auto band_rows = [this](std::size_t band) {
      return Rows{std::floor(static_cast<double>(band) * frame_.height / kBands),
                  std::floor(static_cast<double>(band + 1) * frame_.height / kBands)};
    };
    const auto drawn_rows = [this, &band_rows](std::size_t band) {
      const Rows rows = band_rows(band);
      return Rows{std::max(0.0, rows.top - kBandMargin), std::min<double>(frame_.height, rows.bottom + kBandMargin)};
    };
    // Every band's copy is taken before any band is copied back.
    std::vector<std::vector<unsigned char>> copies(kBands);
    value::RunParts(threads_, kBands, [&](std::size_t band) {
      const Rows rows = drawn_rows(band);
      copies[band].assign(pixels + static_cast<std::size_t>(rows.top) * stride,
                          pixels + static_cast<std::size_t>(rows.bottom) * stride);
    });
    value::RunParts(threads_, kBands, [&](std::size_t band) {
      const Rows rows = drawn_rows(band);
      const auto top = static_cast<int>(rows.top);
      const int height = static_cast<int>(rows.bottom) - top;
      {
        Surface surface(Cairo().image_surface_create_for_data(copies[band].data(), CAIRO_FORMAT_RGB24, frame_.width,
                                                              height, static_cast<int>(stride)));
        Cairo().surface_set_device_offset(surface.get(), 0, -rows.top);
        Context cr(Cairo().create(surface.get()));
        // What the picture's context was left with that the drawing does not set again.
        Cairo().set_line_cap(cr.get(), Cairo().get_line_cap(cr_));
        Cairo().set_fill_rule(cr.get(), Cairo().get_fill_rule(cr_));
        Cairo().rectangle(cr.get(), 0, rows.top, frame_.width, height);
        Cairo().clip(cr.get());
        draw(cr.get(), rows);
        Cairo().surface_flush(surface.get());
      }
      const Rows own = band_rows(band);
      std::memcpy(pixels + static_cast<std::size_t>(own.top) * stride,
                  copies[band].data() + static_cast<std::size_t>(own.top - rows.top) * stride,
                  static_cast<std::size_t>(own.bottom - own.top) * stride);
    });
    Cairo().surface_mark_dirty(target);
  }


  // Text fitted to `room` pixels: in a smaller size when it is too wide, cut with an ellipsis when even the
  // smallest is.
  std::string Fitted(std::string shown, double room, double& size) const {
    cairo_text_extents_t extents = measure_.Extents(shown, size);
    while (extents.x_advance > room && size > kLeastCaptionSize) {
      size = std::max(kLeastCaptionSize, size - 1);
      extents = measure_.Extents(shown, size);
    }
    return Cut(std::move(shown), room, size);
  }

  // Text cut with an ellipsis to `room` pixels in `size`, or whole when it fits.
  std::string Cut(std::string shown, double room, double size) const {
    cairo_text_extents_t extents = measure_.Extents(shown, size);
    while (extents.x_advance > room && !shown.empty()) {
      // Back to the start of the last character, then the ellipsis after what is left.
      if (shown.ends_with("\u2026")) shown.erase(shown.size() - 3);
      std::size_t end = shown.size() - 1;
      while (end > 0 && (static_cast<unsigned char>(shown[end]) & 0xC0) == 0x80) --end;
      shown.erase(end);
      shown += "\u2026";
      extents = measure_.Extents(shown, size);
    }
    return shown;
  }

  // The caption's line at the top of its strip, the legend below it and the credit at its right.
  void Caption(const std::string& text, const std::string& credit, LinkDrawing drawing) {
    const double top = frame_.height;
    Cairo().rectangle(cr_, 0, top, frame_.width, kCaptionHeight);
    SetColour(cr_, kCaptionBackground);
    Cairo().fill(cr_);
    Cairo().rectangle(cr_, 0, top, frame_.width, 1);
    SetColour(cr_, kCaptionRule);
    Cairo().fill(cr_);
    const std::string drawable = Drawable(text);
    if (!drawable.empty()) {
      double size = kCaptionSize;
      const std::string shown = Fitted(drawable, frame_.width - 16.0, size);
      Text(shown, 8, top + 6 + size, size);
    }
    const double middle = top + kCaptionLine + (kCaptionHeight - kCaptionLine) / 2;
    const double legend_end = Legend(middle, drawing);
    // The projection and the outline's source at the right of the legend's line, which a long caption cannot
    // push out.
    double size = kLegendSize;
    const std::string shown = Fitted(credit, frame_.width - 8 - legend_end - 16, size);
    Text(shown, frame_.width - 8 - measure_.Extents(shown, size).x_advance, middle + size * 0.36, size);
  }

  // Along the middle line `y`: the dots of the fewest, the median and the most mentions, and the lines of the
  // thinnest, the median and the widest link, each with the count it stands for; or, when the links are a
  // density layer, its shades from sparse to dense. Where it ends.
  double Legend(double y, LinkDrawing drawing) {
    double x = 8;
    const auto word = [this, &x, y](const std::string& text) {
      Text(text, x, y + kLegendSize * 0.36, kLegendSize);
      x += measure_.Extents(text, kLegendSize).x_advance + 6;
    };
    if (!map_.places.empty()) {
      std::vector<double> scales;
      for (const Place& place : map_.places) scales.push_back(place.scale);
      word("mentions:");
      for (const double share : {0.0, 0.5, 1.0}) {
        const double scale = Ranked(scales, share);
        const double r = dots_.Radius(scale);
        Dot({x + r, y}, r);
        SetColour(cr_, kDotColour);
        Cairo().fill(cr_);
        x += 2 * r + 4;
        word(CountOf(scale));
      }
      x += 14;
    }
    if (!map_.links.empty() && drawing == LinkDrawing::kStrokes) {
      std::vector<double> widths;
      for (const Link& link : map_.links) widths.push_back(link.width);
      const Ink ink = LinkInk(map_, frame_);
      word("co-occurrences:");
      for (const double share : {0.0, 0.5, 1.0}) {
        const double width = Ranked(widths, share);
        Cairo().move_to(cr_, x, y);
        Cairo().line_to(cr_, x + 28, y);
        Cairo().set_line_width(cr_, LinePixels(width));
        Cairo().set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
        SetColour(cr_, ink.colour, std::max(ink.alpha, 0.9));
        Cairo().stroke(cr_);
        x += 32;
        word(CountOf(width));
      }
      x += 14;
    }
    if (drawing == LinkDrawing::kDensity) {
      word("links per pixel: few");
      constexpr int kShades = 24;
      std::vector<std::uint32_t> ramp;
      for (int k = 0; k < kShades; ++k) {
        ramp.push_back(DensityPixel(map_.line_colour, kSparseDensityAlpha, kDenseDensityAlpha,
                                    static_cast<double>(k) / (kShades - 1)));
      }
      Cairo().rectangle(cr_, x, y - 6, 4 * kShades, 12);
      SetColour(cr_, kLandColour);
      Cairo().fill(cr_);
      Image(cr_, ramp, kShades, 1, x, y - 6, 4, 12, true);
      x += 4 * kShades + 6;
      word("many");
    }
    return x;
  }

  cairo_t* cr_;
  const Frame& frame_;
  const MapContent& map_;
  const DotSizes dots_;
  const bool svg_;
  const OutlineScale scale_;
  const std::vector<std::vector<Pixel>> land_ = OutlineShapes(LandRings(scale_), true);
  const std::vector<std::vector<Pixel>> borders_ = OutlineShapes(BorderLines(scale_), false);
  const int threads_;
  const Measure measure_;
  std::string svg_texts_;
};

}  // namespace

std::optional<PictureFormat> FormatOfName(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  const std::size_t dot = last.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  std::string extension(last.substr(dot + 1));
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (extension == "png") return PictureFormat::kPng;
  if (extension == "svg") return PictureFormat::kSvg;
  return std::nullopt;
}

double DotSizes::Radius(double scale) const { return std::sqrt(base + per_scale * std::max(scale, 0.0)); }

DotSizes DotSizesFor(const MapContent& map, const Frame& frame) {
  DotSizes sizes;
  if (map.places.empty()) return sizes;
  const double area = static_cast<double>(frame.width) * frame.height / std::numbers::pi;
  sizes.base = std::clamp(0.01 * area / static_cast<double>(map.places.size()), 2.25, 4.0);
  double scales = 0;
  for (const Place& place : map.places) scales += std::max(place.scale, 0.0);
  if (scales > 0) sizes.per_scale = std::min(9.0, 0.04 * area / scales);
  return sizes;
}

OutlineScale OutlineScaleFor(const Frame& frame) {
  return std::max(frame.east - frame.west, frame.north - frame.south) < kFineOutlineDegrees ? OutlineScale::kFine
                                                                                            : OutlineScale::kCoarse;
}

Ink LinkInk(const MapContent& map, const Frame& frame) {
  double covered = 0;
  for (const Link& link : map.links) {
    const GreatArc arc(link.from, link.to);
    covered += LinePixels(link.width) * arc.Degrees() * frame.PixelsPerDegree();
  }
  const double alpha =
      StrokeAlpha(map.links.size(), covered / (static_cast<double>(frame.width) * frame.height));
  return InkApart(map.line_colour, alpha, {kLandColour, kSeaColour}, kLinkContrast);
}

std::optional<UnloadedLibrary> PictureLibraryFailure() {
  if (LoadedCairo() != nullptr) return std::nullopt;
  return UnloadedLibrary{kCairoLibrary, std::string(CairoLoadFailure())};
}

void PrepareDrawing() {
  if (LoadedCairo() == nullptr) return;
  const Measure measure;
  measure.Extents("ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789", kLabelSize);
}

std::optional<Drawn> DrawPicture(const MapContent& map, PictureFormat format, std::string_view figures,
                                 int threads) {
  return DrawPicture(map, format, figures, LinkDrawingFor(map.links.size()), threads);
}

std::optional<Drawn> DrawPicture(const MapContent& map, PictureFormat format, std::string_view figures,
                                 LinkDrawing links, int threads) {
  if (LoadedCairo() == nullptr) return std::nullopt;
  Drawn drawn;
  drawn.frame = FrameAround(map);
  const int width = drawn.frame.width;
  const int height = drawn.frame.height + kCaptionHeight;
  Surface surface;
  std::string texts;
  if (format == PictureFormat::kPng) {
    surface.reset(Cairo().image_surface_create(CAIRO_FORMAT_RGB24, width, height));
  } else {
    surface.reset(Cairo().svg_surface_create_for_stream(Append, &drawn.bytes, width, height));
    Cairo().svg_surface_set_document_unit(surface.get(), CAIRO_SVG_UNIT_PX);
  }
  if (Cairo().surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
  {
    Context cr(Cairo().create(surface.get()));
    Painter painter(cr.get(), drawn.frame, map, format, threads);
    painter.Paint(figures, links);
    drawn.links = links;
    if (Cairo().status(cr.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    texts = painter.SvgTexts();
  }
  if (format == PictureFormat::kPng) {
    Cairo().surface_flush(surface.get());
    if (!AppendPng(Cairo().image_surface_get_data(surface.get()), Cairo().image_surface_get_width(surface.get()),
                   Cairo().image_surface_get_height(surface.get()), Cairo().image_surface_get_stride(surface.get()),
                   drawn.bytes, threads)) {
      return std::nullopt;
    }
  } else {
    Cairo().surface_finish(surface.get());
  }
  if (Cairo().surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
  if (format == PictureFormat::kSvg) AppendToSvg(drawn.bytes, texts);
  return drawn;
}

}  // namespace tambrix::picture

#if defined(__SANITIZE_ADDRESS__)
// fontconfig, which cairo's text goes through, drops some of the patterns it builds and keeps the rest for the
// life of the process: none of it is this program's to free, so the leak checker of a sanitized build leaves it,
// without a word on standard error, which the tests compare.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

#if defined(__SANITIZE_THREAD__)
// cairo hands its freed objects (clips, patterns, contexts) from one thread to the next through pools of atomic
// operations inside itself, which the race checker does not see: two bands' contexts then look as if they
// raced on the same object. Only what happens inside the library itself is passed over.
extern "C" const char* __tsan_default_suppressions() { return "race:libcairo.so\n"; }
#endif
