#include "picture/picture.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <numeric>
#include <vector>

#include "picture/cairo_calls.h"
#include "picture/density_layer.h"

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
constexpr double kThinnestLine = 0.25;
constexpr double kThickestLine = 16;
// Strokes are translucent, the more so the more of them there are and the more of the map they would cover,
// so that overlaps darken where the network is dense rather than all of it; the density layer's pixels go
// from the first opacity to the second.
constexpr double kMostStrokeAlpha = 0.7;
constexpr double kLeastStrokeAlpha = 0.08;
constexpr double kStrokedCover = 1.2;
constexpr double kSparseDensityAlpha = 0.15;
constexpr double kDenseDensityAlpha = 0.9;
constexpr double kLabelGap = 3;
constexpr int kDensityCell = 2;
constexpr double kTurn = 360;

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

struct Box {
  double left, top, right, bottom;
  bool Overlaps(const Box& other) const {
    return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
  }
};

class Painter {
 public:
  Painter(cairo_t* cr, const Frame& frame, const MapContent& map)
      : cr_(cr), frame_(frame), map_(map), dots_(DotSizesFor(map, frame)),
        sx_(frame.width / (frame.east - frame.west)), sy_(frame.height / (frame.north - frame.south)) {}

  void Paint(std::string_view figures, LinkDrawing drawing) {
    Cairo().save(cr_);
    Cairo().rectangle(cr_, 0, 0, frame_.width, frame_.height);
    Cairo().clip(cr_);
    SetColour(cr_, kSeaColour);
    Cairo().paint(cr_);
    Outline();
    if (drawing == LinkDrawing::kStrokes) {
      StrokedLinks();
    } else {
      DensityLinks();
    }
    Dots();
    Labels();
    Cairo().restore(cr_);
    Caption(std::string(figures) + (drawing == LinkDrawing::kStrokes ? "; links drawn as lines"
                                                                       : "; links drawn as a density layer"));
  }

 private:
  double X(double unwrapped_lon) const { return (unwrapped_lon - frame_.west) * sx_; }
  double Y(double lat) const { return (frame_.north - lat) * sy_; }

  // Every run of the outline, once for each whole turn at which it falls in the frame.
  void OutlinePath(const std::vector<GeoRun>& runs, bool closed) {
    for (const GeoRun& run : runs) {
      for (int turns = -2; turns <= 2; ++turns) {
        const double shift = turns * kTurn;
        if (run.east + shift < frame_.west || run.west + shift > frame_.east) continue;
        Cairo().move_to(cr_, X(run.points.front().lon + shift), Y(run.points.front().lat));
        for (std::size_t k = 1; k < run.points.size(); ++k) {
          Cairo().line_to(cr_, X(run.points[k].lon + shift), Y(run.points[k].lat));
        }
        if (closed) Cairo().close_path(cr_);
      }
    }
  }

  void Outline() {
    OutlinePath(LandRings(), true);
    Cairo().set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
    SetColour(cr_, kLandColour);
    Cairo().fill_preserve(cr_);
    Cairo().set_line_width(cr_, 0.6);
    SetColour(cr_, kCoastColour);
    Cairo().stroke(cr_);
    OutlinePath(BorderLines(), false);
    Cairo().set_line_width(cr_, 0.5);
    SetColour(cr_, kBorderColour);
    Cairo().stroke(cr_);
  }

  std::vector<std::size_t> ThinnestFirst() const {
    std::vector<std::size_t> order(map_.links.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [this](std::size_t a, std::size_t b) { return map_.links[a].width < map_.links[b].width; });
    return order;
  }

  void StrokedLinks() {
    double covered = 0;
    for (const Link& link : map_.links) {
      covered += LinePixels(link.width) * std::hypot(frame_.X(link.to.lon) - frame_.X(link.from.lon),
                                                     frame_.Y(link.to.lat) - frame_.Y(link.from.lat));
    }
    SetColour(cr_, map_.line_colour,
              StrokeAlpha(map_.links.size(), covered / (static_cast<double>(frame_.width) * frame_.height)));
    Cairo().set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
    for (const std::size_t k : ThinnestFirst()) {
      const Link& link = map_.links[k];
      Cairo().set_line_width(cr_, LinePixels(link.width));
      Cairo().move_to(cr_, frame_.X(link.from.lon), frame_.Y(link.from.lat));
      Cairo().line_to(cr_, frame_.X(link.to.lon), frame_.Y(link.to.lat));
      Cairo().stroke(cr_);
    }
  }

  // The layer's cells are kDensityCell pixels square, painted smoothed to the picture's pixels: a quarter of
  // the memory a line walks through, which is what accumulating costs, and a density needs no finer grain.
  void DensityLinks() {
    DensityLayer layer((frame_.width + kDensityCell - 1) / kDensityCell,
                       (frame_.height + kDensityCell - 1) / kDensityCell);
    constexpr double kShrink = 1.0 / kDensityCell;
    for (const Link& link : map_.links) {
      layer.AddLine(frame_.X(link.from.lon) * kShrink, frame_.Y(link.from.lat) * kShrink,
                    frame_.X(link.to.lon) * kShrink, frame_.Y(link.to.lat) * kShrink, LinePixels(link.width));
    }
    std::vector<std::uint32_t> pixels = layer.Image(map_.line_colour, kSparseDensityAlpha, kDenseDensityAlpha);
    Surface image(Cairo().image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                                        CAIRO_FORMAT_ARGB32, layer.Width(), layer.Height(),
                                                        layer.Width() * 4));
    Cairo().save(cr_);
    Cairo().scale(cr_, kDensityCell, kDensityCell);
    Cairo().set_source_surface(cr_, image.get(), 0, 0);
    Cairo().pattern_set_filter(Cairo().get_source(cr_), CAIRO_FILTER_BILINEAR);
    Cairo().paint(cr_);
    Cairo().restore(cr_);
    // The surface that embeds the image (SVG) may keep a reference past this: let it copy the pixels now.
    Cairo().surface_finish(image.get());
  }

  // A light ring under every dot first, then the dots, so that no ring covers another place's dot.
  void Dots() {
    for (const Place& place : map_.places) {
      Cairo().new_sub_path(cr_);
      Cairo().arc(cr_, frame_.X(place.at.lon), frame_.Y(place.at.lat), dots_.Radius(place.scale) + 1, 0,
                  2 * std::numbers::pi);
    }
    Cairo().set_source_rgba(cr_, 1, 1, 1, 0.85);
    Cairo().fill(cr_);
    SetColour(cr_, kDotColour);
    for (const Place& place : map_.places) {
      Cairo().arc(cr_, frame_.X(place.at.lon), frame_.Y(place.at.lat), dots_.Radius(place.scale), 0,
                  2 * std::numbers::pi);
      Cairo().fill(cr_);  // one shape a place, so that the SVG holds one element a dot
    }
  }

  // The most mentioned first, each at the first place beside its dot (right, left, above, below) where it
  // overlaps no dot but its own, no name placed before it, and stays on the map.
  void Labels() {
    Cairo().select_font_face(cr_, kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    Cairo().set_font_size(cr_, kLabelSize);
    std::vector<Box> dots;
    dots.reserve(map_.places.size());
    for (const Place& place : map_.places) {
      const double x = frame_.X(place.at.lon);
      const double y = frame_.Y(place.at.lat);
      const double r = dots_.Radius(place.scale) + 1;
      dots.push_back({x - r, y - r, x + r, y + r});
    }
    std::vector<std::size_t> order(map_.places.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [this](std::size_t a, std::size_t b) { return map_.places[a].scale > map_.places[b].scale; });
    std::vector<Box> placed;
    const Box map_box{0, 0, static_cast<double>(frame_.width), static_cast<double>(frame_.height)};
    for (const std::size_t k : order) {
      const std::string name = Drawable(map_.places[k].name);
      if (name.empty()) continue;
      cairo_text_extents_t extents;
      Cairo().text_extents(cr_, name.c_str(), &extents);
      const double x = frame_.X(map_.places[k].at.lon);
      const double y = frame_.Y(map_.places[k].at.lat);
      const double r = dots_.Radius(map_.places[k].scale) + kLabelGap;
      const double middle = -(extents.y_bearing + extents.height / 2);
      const double centred = -(extents.x_bearing + extents.width / 2);
      // Where the text's origin goes, in the order tried.
      const double origins[4][2] = {{x + r - extents.x_bearing, y + middle},
                                    {x - r - extents.x_bearing - extents.width, y + middle},
                                    {x + centred, y - r - extents.y_bearing - extents.height},
                                    {x + centred, y + r - extents.y_bearing}};
      for (const auto& origin : origins) {
        const Box box{origin[0] + extents.x_bearing - 1, origin[1] + extents.y_bearing - 1,
                      origin[0] + extents.x_bearing + extents.width + 1,
                      origin[1] + extents.y_bearing + extents.height + 1};
        if (box.left < map_box.left || box.top < map_box.top || box.right > map_box.right ||
            box.bottom > map_box.bottom) {
          continue;
        }
        bool clear =
            std::none_of(placed.begin(), placed.end(), [&box](const Box& other) { return box.Overlaps(other); });
        for (std::size_t d = 0; clear && d < dots.size(); ++d) clear = d == k || !box.Overlaps(dots[d]);
        if (!clear) continue;
        placed.push_back(box);
        Cairo().move_to(cr_, origin[0], origin[1]);
        Cairo().text_path(cr_, name.c_str());
        Cairo().set_line_width(cr_, 3);
        Cairo().set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
        Cairo().set_source_rgba(cr_, 1, 1, 1, 0.85);
        Cairo().stroke_preserve(cr_);
        SetColour(cr_, kLabelColour);
        Cairo().fill(cr_);
        break;
      }
    }
  }

  // The caption in its strip, in a smaller size when it is too wide for it, cut with an ellipsis when even
  // the smallest is.
  void Caption(const std::string& text) {
    const double top = frame_.height;
    Cairo().rectangle(cr_, 0, top, frame_.width, kCaptionHeight);
    SetColour(cr_, kCaptionBackground);
    Cairo().fill(cr_);
    Cairo().rectangle(cr_, 0, top, frame_.width, 1);
    SetColour(cr_, kCaptionRule);
    Cairo().fill(cr_);
    std::string shown = Drawable(text);
    if (shown.empty()) return;
    const double room = frame_.width - 16.0;
    Cairo().select_font_face(cr_, kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    double size = kCaptionSize;
    cairo_text_extents_t extents;
    for (;;) {
      Cairo().set_font_size(cr_, size);
      Cairo().text_extents(cr_, shown.c_str(), &extents);
      if (extents.x_advance <= room || size <= kLeastCaptionSize) break;
      size = std::max(kLeastCaptionSize, size - 1);
    }
    while (extents.x_advance > room && !shown.empty()) {
      // Back to the start of the last character, then the ellipsis after what is left.
      if (shown.ends_with("\u2026")) shown.erase(shown.size() - 3);
      std::size_t end = shown.size() - 1;
      while (end > 0 && (static_cast<unsigned char>(shown[end]) & 0xC0) == 0x80) --end;
      shown.erase(end);
      shown += "\u2026";
      Cairo().text_extents(cr_, shown.c_str(), &extents);
    }
    SetColour(cr_, kLabelColour);
    Cairo().move_to(cr_, 8, top + (kCaptionHeight + size * 0.7) / 2);
    Cairo().show_text(cr_, shown.c_str());
  }

  cairo_t* cr_;
  const Frame& frame_;
  const MapContent& map_;
  const DotSizes dots_;
  double sx_;
  double sy_;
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

std::optional<Drawn> DrawPicture(const MapContent& map, PictureFormat format, std::string_view figures) {
  return DrawPicture(map, format, figures, LinkDrawingFor(map.links.size()));
}

std::optional<Drawn> DrawPicture(const MapContent& map, PictureFormat format, std::string_view figures,
                                 LinkDrawing links) {
  if (LoadedCairo() == nullptr) return std::nullopt;
  std::vector<GeoPoint> at;
  at.reserve(map.places.size());
  for (const Place& place : map.places) at.push_back(place.at);
  Drawn drawn;
  drawn.frame = FrameAround(at);
  const int width = drawn.frame.width;
  const int height = drawn.frame.height + kCaptionHeight;
  Surface surface;
  if (format == PictureFormat::kPng) {
    surface.reset(Cairo().image_surface_create(CAIRO_FORMAT_RGB24, width, height));
  } else {
    surface.reset(Cairo().svg_surface_create_for_stream(Append, &drawn.bytes, width, height));
    Cairo().svg_surface_set_document_unit(surface.get(), CAIRO_SVG_UNIT_PX);
  }
  if (Cairo().surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
  {
    Context cr(Cairo().create(surface.get()));
    Painter(cr.get(), drawn.frame, map).Paint(figures, links);
    drawn.links = links;
    if (Cairo().status(cr.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
  }
  if (format == PictureFormat::kPng) {
    if (Cairo().surface_write_to_png_stream(surface.get(), Append, &drawn.bytes) != CAIRO_STATUS_SUCCESS) {
      return std::nullopt;
    }
  } else {
    Cairo().surface_finish(surface.get());
  }
  if (Cairo().surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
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
