// The picture looked at as its readers would, read back in process: the PNG's pixels and the SVG's elements,
// for networks of every shape (the bundled example, Europe, the Pacific across the 180th meridian, one
// country, one place, the Arctic, 2,000 places): links along their great circles and never across the whole
// map, a frame that fits the network and cuts no dot, the most mentioned places named alike in both formats,
// the legend, the contrast of a link, the lean SVG; and the density layer of evenly spread places as even
// at the map's edges as in its middle.

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <numeric>
#include <random>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "picture/contrast.h"
#include "picture/density_layer.h"
#include "picture/geo_frame.h"
#include "picture/great_circle.h"
#include "picture/link_curve.h"
#include "picture/map_document.h"
#include "picture/picture.h"
#include "support/svg_colour.h"
#include "support/segment_distance.h"
#include "support/whole_run.h"
#include "value/file_system.h"

namespace tambrix::run {

namespace {

using namespace tambrix::picture;

// ---- Reading the pictures back ----

class Png {
 public:
  explicit Png(const std::string& bytes) {
    struct Reader {
      const std::string* bytes;
      std::size_t at = 0;
    } reader{&bytes};
    surface_.reset(cairo_image_surface_create_from_png_stream(
        [](void* closure, unsigned char* data, unsigned int length) {
          auto* r = static_cast<Reader*>(closure);
          if (r->at + length > r->bytes->size()) return CAIRO_STATUS_READ_ERROR;
          std::memcpy(data, r->bytes->data() + r->at, length);
          r->at += length;
          return CAIRO_STATUS_SUCCESS;
        },
        &reader));
    cairo_surface_flush(surface_.get());
  }
  bool Valid() const { return cairo_surface_status(surface_.get()) == CAIRO_STATUS_SUCCESS; }
  int Width() const { return cairo_image_surface_get_width(surface_.get()); }
  int Height() const { return cairo_image_surface_get_height(surface_.get()); }
  // The pixel's colour; black outside the picture.
  Colour At(int x, int y) const {
    if (x < 0 || y < 0 || x >= Width() || y >= Height()) return {};
    const unsigned char* data = cairo_image_surface_get_data(surface_.get());
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, data + y * cairo_image_surface_get_stride(surface_.get()) + x * 4, 4);
    return {static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
            static_cast<std::uint8_t>(pixel)};
  }

 private:
  struct Done {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
  };
  std::unique_ptr<cairo_surface_t, Done> surface_;
};

// The value of attribute `name` in the element starting at `from`, or nothing.
std::string Attribute(std::string_view svg, std::size_t from, std::string_view name) {
  const std::size_t end = svg.find('>', from);
  const std::string key = " " + std::string(name) + "=\"";
  const std::size_t at = svg.find(key, from);
  if (at == std::string_view::npos || at > end) return {};
  const std::size_t value = at + key.size();
  return std::string(svg.substr(value, svg.find('"', value) - value));
}

struct SvgPath {
  std::string style;
  std::vector<std::vector<Pixel>> pieces;  // its sub-paths' points
};

struct SvgText {
  Pixel at;  // the baseline's start
  double size = 0;
  std::string text;
  bool halo = false;  // a light stroke drawn under the letters
};

struct Svg {
  std::vector<SvgPath> paths;  // in the document's order
  std::vector<SvgText> texts;
  std::size_t bytes = 0;
  std::size_t first_image = std::string::npos;  // where the first <image> and the coast's path begin
  std::size_t first_coast = std::string::npos;
  std::size_t images = 0;
};

using testing::SvgColour;

const std::string kCoastStroke = "stroke:" + SvgColour({0xB5, 0xAE, 0x9A}) + ";";

Svg ReadSvg(const std::string& svg) {
  Svg read;
  read.bytes = svg.size();
  for (std::size_t at = svg.find("<path"); at != std::string::npos; at = svg.find("<path", at + 1)) {
    SvgPath path;
    path.style = Attribute(svg, at, "style");
    if (read.first_coast == std::string::npos && path.style.find(kCoastStroke) != std::string::npos) {
      read.first_coast = at;
    }
    const std::string d = Attribute(svg, at, "d");
    const char* p = d.c_str();
    while (*p != '\0') {
      while (*p == ' ') ++p;
      const char command = *p;
      if (command == '\0') break;
      ++p;
      if (command == 'M' || command == 'L') {
        char* end = nullptr;
        const double x = std::strtod(p, &end);
        const double y = std::strtod(end, &end);
        p = end;
        if (command == 'M') path.pieces.emplace_back();
        path.pieces.back().push_back({x, y});
      } else if (command == 'C') {
        char* end = nullptr;
        double last[2] = {0, 0};
        for (int k = 0; k < 6; ++k) last[k % 2] = std::strtod(k == 0 ? p : end, &end);
        p = end;
        path.pieces.back().push_back({last[0], last[1]});
      }
    }
    read.paths.push_back(std::move(path));
  }
  for (std::size_t at = svg.find("<text"); at != std::string::npos; at = svg.find("<text", at + 1)) {
    const std::size_t open = svg.find('>', at) + 1;
    std::string text = svg.substr(open, svg.find("</text>", open) - open);
    for (const auto& [escaped, plain] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}}) {
      for (std::size_t k = text.find(escaped); k != std::string::npos; k = text.find(escaped, k + 1)) {
        text.replace(k, std::strlen(escaped), plain);
      }
    }
    read.texts.push_back({{std::stod(Attribute(svg, at, "x")), std::stod(Attribute(svg, at, "y"))},
                          std::stod(Attribute(svg, at, "font-size")), text,
                          Attribute(svg, at, "paint-order") == "stroke" && Attribute(svg, at, "stroke") == "#FFFFFF"});
  }
  for (std::size_t at = svg.find("<image"); at != std::string::npos; at = svg.find("<image", at + 1)) {
    if (read.images++ == 0) read.first_image = at;
  }
  return read;
}

// ---- Geometry ----

using testing::SegmentDistance;

double PolylineDistance(Pixel p, const std::vector<std::vector<Pixel>>& pieces) {
  double nearest = 1e9;
  for (const auto& piece : pieces) {
    for (std::size_t k = 0; k + 1 < piece.size(); ++k) nearest = std::min(nearest, SegmentDistance(p, piece[k], piece[k + 1]));
    if (piece.size() == 1) nearest = std::min(nearest, std::hypot(p.x - piece[0].x, p.y - piece[0].y));
  }
  return nearest;
}

// The great circle of a link sampled finely and projected, its points in a world frame moved by whole
// turns into the frame: what the picture should draw, made without the picture's own tracing.
std::vector<std::vector<Pixel>> TrueCurve(const Link& link, const Frame& frame) {
  const GreatArc arc(link.from, link.to);
  const int samples = std::max(400, static_cast<int>(arc.Degrees() * 40));
  std::vector<std::vector<Pixel>> pieces(1);
  double lon = frame.Unwrapped(link.from.lon);
  const double left = frame.XOf(frame.west);
  const double span = frame.XOf(frame.east) - left;
  // Over a pole the longitude turns half way round, either way; the way to the end's own place.
  const double end = frame.Unwrapped(link.to.lon);
  for (int k = 0; k <= samples; ++k) {
    const GeoPoint at = arc.At(static_cast<double>(k) / samples);
    if (std::abs(at.lat) > 90 - 1e-9 && k > 0 && k < samples) continue;  // on the pole, of no longitude
    const double step = std::remainder(at.lon - lon, 360.0);
    lon += std::abs(std::abs(step) - 180) < 1e-6 && std::abs(lon + step - end) > 180 ? step - std::copysign(360.0, step)
                                                                                     : step;
    Pixel p = frame.projection == Projection::kPlain ? Pixel{frame.XOf(lon), frame.Y(at.lat)} : frame.Project(at);
    if (frame.World()) {
      const double moved = left + std::fmod(std::fmod(p.x - left, span) + span, span);
      if (!pieces.back().empty() && std::abs(moved - pieces.back().back().x) > span / 2) pieces.emplace_back();
      p.x = moved;
    }
    pieces.back().push_back(p);
  }
  return pieces;
}

// ---- The networks ----

Place At(std::string name, double lat, double lon, int mentions) {
  return {{lon, lat}, std::log(mentions + 1.0), std::move(name)};
}

// Links between the places `pairs` names, each with its co-occurrences.
MapContent Network(std::vector<Place> places, const std::vector<std::array<int, 3>>& pairs) {
  MapContent map;
  map.places = std::move(places);
  for (const auto& [a, b, count] : pairs) {
    map.links.push_back({map.places[static_cast<std::size_t>(a)].at, map.places[static_cast<std::size_t>(b)].at,
                         std::log(count + 1.0)});
  }
  return map;
}

// Every place linked to the `hubs` first ones.
std::vector<std::array<int, 3>> Star(std::size_t places, int hubs) {
  std::vector<std::array<int, 3>> pairs;
  for (int hub = 0; hub < hubs; ++hub) {
    for (int k = hub + 1; k < static_cast<int>(places); ++k) pairs.push_back({hub, k, 1 + (k * 7 + hub) % 12});
  }
  return pairs;
}

MapContent BundledExample() {
  const std::filesystem::path examples =
      std::filesystem::path(std::getenv("TAMBRIX_TEST_DATA")).parent_path().parent_path() / "examples";
  testing::ProjectFiles project;
  for (const char* name : {"geo.txt", "coocc.dbf", "words.dbf", "cs2.dbf"}) {
    project[name] = testing::ReadWhole(examples / name);
  }
  const testing::WholeRun run = testing::RunWholeConversion(project, Shortcuts::kTaken, value::PosixFiles(), {"Quit"});
  return ReadDocument(run.files.at("vorlaxen.kml"));
}

MapContent Europe() {
  std::vector<Place> places = {
      At("Paris", 48.86, 2.35, 90),     At("London", 51.51, -0.13, 80), At("Berlin", 52.52, 13.40, 70),
      At("Madrid", 40.42, -3.70, 60),   At("Roma", 41.90, 12.50, 50),   At("Wien", 48.21, 16.37, 40),
      At("Warszawa", 52.23, 21.01, 35), At("Praha", 50.08, 14.44, 30),  At("Lisboa", 38.72, -9.14, 25),
      At("Athina", 37.98, 23.73, 20),   At("Helsinki", 60.17, 24.94, 15), At("Dublin", 53.35, -6.26, 12),
      At("Oslo", 59.91, 10.75, 10),     At("Stockholm", 59.33, 18.07, 8), At("Bruxelles", 50.85, 4.35, 6)};
  const std::size_t count = places.size();
  return Network(std::move(places), Star(count, 3));
}

MapContent Pacific() {
  std::vector<Place> places = {
      At("Suva", -18.14, 178.44, 40),       At("Apia", -13.83, -171.77, 30),  At("Nuku'alofa", -21.14, -175.20, 25),
      At("Auckland", -36.85, 174.76, 60),   At("Port Vila", -17.73, 168.32, 12), At("Papeete", -17.53, -149.57, 20),
      At("Honiara", -9.43, 159.95, 9),      At("Noumea", -22.27, 166.44, 15), At("Rarotonga", -21.21, -159.78, 7),
      At("Funafuti", -8.52, 179.19, 5),     At("Tarawa", 1.45, 173.0, 4),     At("Wellington", -41.29, 174.78, 35)};
  const std::size_t count = places.size();
  return Network(std::move(places), Star(count, 4));
}

MapContent Netherlands() {
  std::vector<Place> places = {
      At("Amsterdam", 52.37, 4.90, 120), At("Rotterdam", 51.92, 4.48, 90), At("Den Haag", 52.08, 4.30, 80),
      At("Utrecht", 52.09, 5.12, 70),    At("Eindhoven", 51.44, 5.47, 50), At("Groningen", 53.22, 6.57, 45),
      At("Tilburg", 51.56, 5.09, 30),    At("Almere", 52.37, 5.21, 28),    At("Breda", 51.59, 4.78, 26),
      At("Nijmegen", 51.84, 5.85, 25),   At("Enschede", 52.22, 6.89, 20),  At("Haarlem", 52.39, 4.64, 19),
      At("Arnhem", 51.98, 5.91, 18),     At("Zwolle", 52.52, 6.08, 15),    At("Leiden", 52.16, 4.49, 14),
      At("Maastricht", 50.85, 5.69, 13), At("Dordrecht", 51.81, 4.67, 9),  At("Leeuwarden", 53.20, 5.80, 8),
      At("Delft", 52.01, 4.36, 6),       At("Den Helder", 52.96, 4.76, 3)};
  const std::size_t count = places.size();
  return Network(std::move(places), Star(count, 2));
}

MapContent Arctic() {
  std::vector<Place> places = {
      At("Reykjavik", 64.15, -21.94, 30), At("Tromso", 69.65, 18.96, 25),     At("Murmansk", 68.97, 33.08, 20),
      At("Nuuk", 64.18, -51.72, 18),      At("Longyearbyen", 78.22, 15.63, 40), At("Anchorage", 61.22, -149.90, 22),
      At("Utqiagvik", 71.29, -156.79, 8), At("Norilsk", 69.35, 88.20, 12),     At("Yellowknife", 62.45, -114.37, 10),
      At("Iqaluit", 63.75, -68.52, 9),    At("Tiksi", 71.64, 128.87, 5),       At("Alert", 82.50, -62.35, 3)};
  return Network(std::move(places), {{4, 0, 5},  {4, 1, 9}, {4, 2, 3},  {4, 3, 2}, {4, 5, 4},  {4, 6, 1},
                                     {4, 7, 6},  {4, 8, 2}, {4, 9, 3},  {4, 10, 1}, {4, 11, 7}, {0, 3, 2},
                                     {5, 6, 3},  {7, 10, 2}, {8, 9, 1}, {1, 2, 4}});
}

// Places all round the world, each linked to the next: whichever meridian the frame's edge runs along, a
// link crosses it.
MapContent RoundTheWorld() {
  std::vector<Place> places;
  std::vector<std::array<int, 3>> pairs;
  for (int k = 0; k < 8; ++k) {
    places.push_back(At("Ring " + std::to_string(k), 20.0 * std::sin(k), -157.5 + 45 * k, 10 + k));
    pairs.push_back({k, (k + 1) % 8, 1 + k});
  }
  return Network(std::move(places), pairs);
}

// Places spread over the world at random, mentioned from once to thousands of times, and more links than
// are stroked.
MapContent Crowded(int places, int links, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> lon(-179, 179);
  std::uniform_real_distribution<double> lat(-55, 70);
  std::uniform_real_distribution<double> mentions(0, 9);
  MapContent map;
  for (int k = 0; k < places; ++k) {
    map.places.push_back(At("Place " + std::to_string(k), lat(random), lon(random),
                            static_cast<int>(std::exp(mentions(random)))));
  }
  std::uniform_int_distribution<int> pick(0, places - 1);
  for (int k = 0; k < links; ++k) {
    map.links.push_back({map.places[static_cast<std::size_t>(pick(random))].at,
                         map.places[static_cast<std::size_t>(pick(random))].at, std::log(2.0 + k % 9)});
  }
  return map;
}

struct NetworkCase {
  std::string label;
  MapContent map;
  Projection projection = Projection::kPlain;
  bool world = false;
};

const std::vector<NetworkCase>& Networks() {
  static const std::vector<NetworkCase> cases = {
      {"the bundled example", BundledExample(), Projection::kPlain, true},
      {"Europe", Europe()},
      {"across the 180th meridian", Pacific()},
      {"one country", Netherlands()},
      {"one place", Network({At("Amsterdam", 52.37, 4.90, 12)}, {})},
      {"round the world", RoundTheWorld(), Projection::kPlain, true},
      {"the Arctic", Arctic(), Projection::kNorthPolar},
      {"2,000 places", Crowded(2000, 2500, 11), Projection::kPlain, true},
      // The great circle through a pole, either way as short.
      {"an antipodal pair", Network({At("Here", 10, 20, 5), At("There", -10, -160, 4)}, {{0, 1, 3}})},
      // Ends half a turn of longitude apart: their great circle runs over the South Pole, either way round it.
      {"over a pole", Network({At("Thirty", -10, 30, 5), At("Opposite", -10, -150, 4), At("Near", 5, 40, 2)},
                              {{0, 1, 3}, {1, 0, 2}, {0, 2, 1}})},
      {"both poles",
       Network({At("North", 90, 0, 5), At("South", -90, 0, 4), At("Middle", 0, 30, 3)},
               {{0, 1, 3}, {0, 2, 2}, {1, 2, 1}})},
      {"on the 180th meridian",
       Network({At("East", 10, 180, 5), At("West", 12, -180, 4), At("Near", -5, 179.5, 3)},
               {{0, 1, 3}, {1, 2, 2}, {0, 2, 1}})},
      {"the Antarctic",
       Network({At("McMurdo", -77.85, 166.67, 40), At("Amundsen-Scott", -90, 0, 30), At("Palmer", -64.77, -64.05, 20),
                At("Mawson", -67.6, 62.87, 10), At("Concordia", -75.1, 123.3, 8), At("Signy", -60.7, -45.6, 1)},
               {{0, 1, 5}, {0, 2, 4}, {0, 3, 3}, {1, 4, 2}, {1, 5, 2}, {2, 5, 1}}),
       Projection::kSouthPolar},
      {"two clusters far apart",
       Network({At("Amsterdam", 52.37, 4.90, 12), At("Utrecht", 52.09, 5.12, 8), At("Sydney", -33.87, 151.21, 10),
                At("Newcastle", -32.93, 151.78, 3)},
               {{0, 2, 3}, {1, 3, 2}, {0, 1, 5}})},
      {"one point twice", Network({At("Here", 48.85, 2.35, 5), At("Also here", 48.85, 2.35, 7)}, {{0, 1, 3}})},
      {"a long name", Network({At("L" + std::string(120, 'l'), 48.85, 2.35, 50), At("Short", 50, 10, 5)}, {{0, 1, 3}})},
      // As long as a name of the word table can be, wider than the map.
      {"a name wider than the map",
       Network({At(std::string(254, 'a'), 48.85, 2.35, 50), At("Short", 50, 10, 5)}, {{0, 1, 3}})},
  };
  return cases;
}

struct Drawing {
  Frame frame;
  LinkDrawing links;
  Png png;
  Svg svg;
};

const Drawing& Drawn(const NetworkCase& c) {
  static std::vector<std::unique_ptr<Drawing>> drawn(Networks().size());
  const auto k = static_cast<std::size_t>(&c - Networks().data());
  if (!drawn[k]) {
    const auto png = DrawPicture(c.map, PictureFormat::kPng, c.label);
    const auto svg = DrawPicture(c.map, PictureFormat::kSvg, c.label);
    if (!png || !svg) ADD_FAILURE() << "not drawn";
    drawn[k] = std::make_unique<Drawing>(
        Drawing{png->frame, png->links, Png(png->bytes), ReadSvg(svg->bytes)});
  }
  return *drawn[k];
}

const NetworkCase& NetworkNamed(const std::string& label) {
  for (const NetworkCase& c : Networks()) {
    if (c.label == label) return c;
  }
  ADD_FAILURE() << "no network " << label;
  return Networks().front();
}

// An SVG without the numbers the drawing library gives its surfaces and images, which count all those the
// process has made so far and so differ from one drawing to the next.
std::string WithoutSurfaceNumbers(const std::string& picture) {
  static const std::regex kNumbered("(surface|image)[0-9]+");
  return std::regex_replace(picture, kNumbered, "$1");
}

// The picture's work on threads (its links accumulated in parts, its dots and names drawn in bands, its PNG
// deflated in pieces) leaves its bytes as one thread's, in either format: for maps whose links are stroked,
// accumulated in one part, and in several.
TEST(PictureReadBack, TheSameBytesWhateverTheNumberOfThreads) {
  const MapContent dense = Crowded(2000, 33'000, 5);
  const struct {
    std::string label;
    const MapContent* map;
  } cases[] = {
      {"the bundled example", &NetworkNamed("the bundled example").map},
      {"2,000 places", &NetworkNamed("2,000 places").map},
      {"2,000 places and 33,000 links", &dense},
  };
  for (const auto& c : cases) {
    for (const PictureFormat format : {PictureFormat::kPng, PictureFormat::kSvg}) {
      SCOPED_TRACE(c.label + (format == PictureFormat::kPng ? ", PNG" : ", SVG"));
      const auto one = DrawPicture(*c.map, format, c.label, 1);
      const auto several = DrawPicture(*c.map, format, c.label, 3);  // parts and bands shared unevenly
      ASSERT_TRUE(one.has_value() && several.has_value());
      EXPECT_TRUE(WithoutSurfaceNumbers(several->bytes) == WithoutSurfaceNumbers(one->bytes));
    }
  }
}

bool HasStyle(const SvgPath& path, const std::string& part) { return path.style.find(part) != std::string::npos; }

// The SVG's link strokes: paths in the links' ink on the map, not in the legend below it.
std::vector<const SvgPath*> LinkPaths(const NetworkCase& c, const Drawing& d) {
  const std::string ink = "stroke:" + SvgColour(LinkInk(c.map, d.frame).colour) + ";";
  std::vector<const SvgPath*> paths;
  for (const SvgPath& path : d.svg.paths) {
    if (HasStyle(path, ink) && !path.pieces.empty() && path.pieces[0][0].y < d.frame.height) {
      paths.push_back(&path);
    }
  }
  return paths;
}

// ---- The cases ----

TEST(PictureReadBack, DrawsEachNetworkInTheFrameThatFitsIt) {
  for (const NetworkCase& c : Networks()) {
    SCOPED_TRACE(c.label);
    const Drawing& d = Drawn(c);
    ASSERT_TRUE(d.png.Valid());
    EXPECT_EQ(d.frame.projection, c.projection);
    EXPECT_EQ(d.frame.World(), c.world);
    EXPECT_EQ(d.png.Width(), d.frame.width);
    EXPECT_EQ(d.png.Height(), d.frame.height + kCaptionHeight);
    // Every dot whole on the map.
    const DotSizes dots = DotSizesFor(c.map, d.frame);
    double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
    for (const Place& place : c.map.places) {
      const Pixel at = d.frame.Project(place.at);
      const double r = dots.Radius(place.scale);
      EXPECT_GE(at.x - r, 0) << place.name;
      EXPECT_LE(at.x + r, d.frame.width) << place.name;
      EXPECT_GE(at.y - r, 0) << place.name;
      EXPECT_LE(at.y + r, d.frame.height) << place.name;
      left = std::min(left, at.x);
      right = std::max(right, at.x);
      top = std::min(top, at.y);
      bottom = std::max(bottom, at.y);
    }
    // A regional network fills its frame, but for the margin, in one direction at least.
    if (!c.world && (right > left || bottom > top)) {
      const double inner_width = d.frame.width - 2.0 * kEdgePixels;
      const double inner_height = d.frame.height - 2.0 * kEdgePixels;
      EXPECT_GT(std::max((right - left) / inner_width, (bottom - top) / inner_height), 0.6);
    }
  }
}

// Land is land and sea is sea in every projection: a ring about the far pole (Antarctica seen about the North
// Pole) has the map in its hole, and one closed along the near pole has no line to it; a country is drawn on
// the finer outline, which has its islands.
TEST(PictureReadBack, LandAndSeaAreWhereTheyAre) {
  const struct {
    std::string label;
    MapContent map;
    std::vector<GeoPoint> land;
    std::vector<GeoPoint> sea;
  } cases[] = {
      {"the Arctic", Arctic(), {{-40, 75}, {100, 70}, {-100, 65}}, {{0, 89}, {-150, 80}, {5, 70}}},
      {"round the South Pole",
       Network({At("McMurdo", -77.85, 166.67, 10), At("Palmer", -64.77, -64.05, 5), At("Mawson", -67.6, 62.87, 3)},
               {{0, 1, 2}, {0, 2, 3}}),
       {{0, -89}, {100, -75}, {-100, -80}},
       {{-170, -70}, {-40, -70}}},
      // Texel, and the shallows between the islands and the mainland.
      {"one country", Netherlands(), {{4.80, 53.08}}, {{5.2, 53.2}, {4.3, 52.8}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto drawn = DrawPicture(c.map, PictureFormat::kPng, c.label);
    ASSERT_TRUE(drawn);
    const Png png(drawn->bytes);
    for (const auto& [points, colour] : {std::pair{&c.land, kLandColour}, std::pair{&c.sea, kSeaColour}}) {
      for (const GeoPoint& at : *points) {
        const Pixel p = drawn->frame.Project(at);
        EXPECT_EQ(SvgColour(png.At(static_cast<int>(p.x), static_cast<int>(p.y))), SvgColour(colour))
            << at.lon << ", " << at.lat;
      }
    }
  }
}

// Every link the short way along its great circle: no piece across more than half a world frame, and a
// polyline within half a pixel of the true curve where the link is longer than 5 degrees.
TEST(PictureReadBack, LinksFollowTheirGreatCirclesTheShortWay) {
  std::size_t checked = 0;
  std::size_t split = 0;
  for (const NetworkCase& c : Networks()) {
    SCOPED_TRACE(c.label);
    const Drawing& d = Drawn(c);
    if (d.links != LinkDrawing::kStrokes) continue;
    const std::vector<const SvgPath*> paths = LinkPaths(c, d);
    ASSERT_EQ(paths.size(), c.map.links.size());
    for (const SvgPath* path : paths) {
      split += path->pieces.size() > 1 ? 1 : 0;
      for (const auto& piece : path->pieces) {
        // On the map, in any frame: its curve is what the frame was made to hold.
        for (const Pixel p : piece) {
          EXPECT_TRUE(p.x >= -0.5 && p.x <= d.frame.width + 0.5 && p.y >= -0.5 && p.y <= d.frame.height + 0.5)
              << p.x << ", " << p.y;
        }
        const auto [west, east] = std::minmax_element(piece.begin(), piece.end(),
                                                      [](Pixel a, Pixel b) { return a.x < b.x; });
        if (d.frame.World()) {
          EXPECT_LE(east->x - west->x, d.frame.width / 2.0);
        }
      }
    }
    for (const Link& link : c.map.links) {
      if (GreatArc(link.from, link.to).Degrees() <= 5) continue;
      const std::vector<std::vector<Pixel>> truth = TrueCurve(link, d.frame);
      // The path that starts at the link's start and ends at its end.
      const Pixel start = truth.front().front();
      const Pixel end = truth.back().back();
      const auto drawn = std::find_if(paths.begin(), paths.end(), [&](const SvgPath* path) {
        const Pixel a = path->pieces.front().front();
        const Pixel b = path->pieces.back().back();
        return std::hypot(a.x - start.x, a.y - start.y) < 0.05 && std::hypot(b.x - end.x, b.y - end.y) < 0.05;
      });
      ASSERT_NE(drawn, paths.end()) << link.from.lon << ", " << link.from.lat;
      double worst = 0;
      for (const auto& piece : truth) {
        for (const Pixel p : piece) worst = std::max(worst, PolylineDistance(p, (*drawn)->pieces));
      }
      for (const auto& piece : (*drawn)->pieces) {
        for (std::size_t k = 0; k + 1 < piece.size(); ++k) {
          const Pixel middle{(piece[k].x + piece[k + 1].x) / 2, (piece[k].y + piece[k + 1].y) / 2};
          worst = std::max(worst, PolylineDistance(middle, truth));
        }
      }
      EXPECT_LE(worst, 0.5) << link.from.lon << ", " << link.from.lat << " - " << link.to.lon << ", " << link.to.lat;
      ++checked;
    }
  }
  // The net's reach: the example's and the Pacific's links, some of them across the world frame's edge.
  EXPECT_GE(checked, 150u);
  EXPECT_GE(split, 1u);
}

// The ten most mentioned places are named, and the PNG shows the names where the SVG has them: every pixel of
// the names' colour on the map lies in an SVG name, and every SVG name has such pixels.
TEST(PictureReadBack, NamesTheMostMentionedAlikeInBothFormats) {
  for (const NetworkCase& c : Networks()) {
    SCOPED_TRACE(c.label);
    const Drawing& d = Drawn(c);
    std::vector<const SvgText*> names;
    for (const SvgText& text : d.svg.texts) {
      if (text.at.y < d.frame.height) names.push_back(&text);
      EXPECT_TRUE(text.halo) << text.text;
    }
    std::vector<std::size_t> order(c.map.places.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&c](std::size_t a, std::size_t b) { return c.map.places[a].scale > c.map.places[b].scale; });
    for (std::size_t k = 0; k < std::min<std::size_t>(10, order.size()); ++k) {
      const std::string& name = c.map.places[order[k]].name;
      // Named whole, or a name too long for the map cut with an ellipsis.
      const auto shows = [&name](const SvgText* t) {
        const std::string_view ellipsis = "\u2026";
        return t->text == name || (t->text.ends_with(ellipsis) && t->text.size() > ellipsis.size() + 8 &&
                                   name.starts_with(t->text.substr(0, t->text.size() - ellipsis.size())));
      };
      EXPECT_TRUE(std::any_of(names.begin(), names.end(), shows)) << name << " (" << k + 1 << ". most mentioned)";
    }
    // Each name's box, as wide as its characters can be.
    const auto box_holds = [](const SvgText& t, int x, int y) {
      return x >= t.at.x - 2 && x <= t.at.x + 0.8 * t.size * static_cast<double>(t.text.size()) + 2 &&
             y >= t.at.y - t.size - 2 && y <= t.at.y + 0.35 * t.size + 2;
    };
    // The letters' grey, nearly where a glyph covers a whole pixel: no other ink of the map is that dark and
    // that grey.
    const auto lettered = [](Colour c) {
      return c.red <= 0x40 && c.green <= 0x40 && c.blue <= 0x40 && std::abs(c.red - c.green) <= 6 &&
             std::abs(c.green - c.blue) <= 6;
    };
    // The leader lines, in the letters' colour too.
    std::vector<std::vector<Pixel>> leaders;
    for (const SvgPath& path : d.svg.paths) {
      if (HasStyle(path, "stroke:" + SvgColour({0x22, 0x22, 0x22}) + ";")) {
        leaders.insert(leaders.end(), path.pieces.begin(), path.pieces.end());
      }
    }
    std::vector<std::size_t> inked(names.size(), 0);
    std::size_t stray = 0;
    for (int y = 0; y < d.frame.height; ++y) {
      for (int x = 0; x < d.frame.width; ++x) {
        if (!lettered(d.png.At(x, y))) continue;
        bool held = false;
        for (std::size_t k = 0; k < names.size(); ++k) {
          if (box_holds(*names[k], x, y)) {
            ++inked[k];
            held = true;
          }
        }
        if (!held && PolylineDistance({x + 0.5, y + 0.5}, leaders) > 1.5) ++stray;
      }
    }
    EXPECT_EQ(stray, 0u);
    for (std::size_t k = 0; k < names.size(); ++k) EXPECT_GT(inked[k], 3u) << names[k]->text;
  }
}

// Below the map: three dots for the fewest, median and most mentions with their counts, and three lines
// for the links, or the density layer's shades; the caption names the projection and the outline's source.
TEST(PictureReadBack, LegendShowsWhatDotsLinesAndShadesStandFor) {
  for (const NetworkCase& c : Networks()) {
    SCOPED_TRACE(c.label);
    const Drawing& d = Drawn(c);
    const std::string dot = "fill:" + SvgColour(kDotColour) + ";";
    const std::string ink = "stroke:" + SvgColour(LinkInk(c.map, d.frame).colour) + ";";
    std::size_t dots = 0;
    std::size_t lines = 0;
    for (const SvgPath& path : d.svg.paths) {
      if (path.pieces.empty() || path.pieces[0][0].y <= d.frame.height) continue;
      dots += HasStyle(path, dot) ? 1 : 0;
      lines += HasStyle(path, ink) ? 1 : 0;
    }
    EXPECT_EQ(dots, 3u);
    std::vector<std::string> words;
    for (const SvgText& text : d.svg.texts) {
      if (text.at.y > d.frame.height) words.push_back(text.text);
    }
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(words[0], c.label + "; links drawn as " + (d.links == LinkDrawing::kStrokes ? "lines" : "a density layer"));
    const std::string credit = words.back();
    const std::string projection =
        c.projection == Projection::kPlain
            ? "equirectangular projection"
            : std::string("azimuthal equidistant projection about the ") +
                  (c.projection == Projection::kNorthPolar ? "North" : "South") + " Pole";
    EXPECT_NE(credit.find(projection), std::string::npos) << credit;
    EXPECT_NE(credit.find(OutlineScaleFor(d.frame) == OutlineScale::kFine ? "Natural Earth 1:50m"
                                                                           : "Natural Earth 1:110m"),
              std::string::npos)
        << credit;
    if (c.label == "one country" || c.label == "one place") {
      EXPECT_EQ(OutlineScaleFor(d.frame), OutlineScale::kFine);
    }
    if (c.world) {
      EXPECT_EQ(OutlineScaleFor(d.frame), OutlineScale::kCoarse);
    }
    // The counts of the fewest and most mentions, as the document's scales stand for them.
    const auto [fewest, most] = std::minmax_element(c.map.places.begin(), c.map.places.end(),
                                                    [](const Place& a, const Place& b) { return a.scale < b.scale; });
    const auto count = [](double scale) { return std::to_string(std::lround(std::exp(scale) - 1)); };
    EXPECT_NE(std::find(words.begin(), words.end(), count(fewest->scale)), words.end());
    EXPECT_NE(std::find(words.begin(), words.end(), count(most->scale)), words.end());
    if (d.links == LinkDrawing::kStrokes) {
      EXPECT_EQ(lines, c.map.links.empty() ? 0u : 3u);
      EXPECT_EQ(d.svg.images, 0u);
    } else {
      EXPECT_EQ(lines, 0u);
      EXPECT_EQ(d.svg.images, 2u);  // the layer and the legend's shades
      // The coast is drawn above the layer, so that the layer never hides it.
      EXPECT_LT(d.svg.first_image, d.svg.first_coast);
    }
  }
}

// A closing line too long for the strip is cut with an ellipsis; the projection and the outline's source stay
// whole beside the legend.
TEST(PictureReadBack, ALongCaptionLeavesTheCreditWhole) {
  std::string figures = "vorlaxen.kml: 2 places, 0 not located, 1 line, 300 never mentioned in cs2.dbf (";
  for (int k = 0; k < 300; ++k) figures += "Place " + std::to_string(k) + ", ";
  const auto drawn = DrawPicture(Europe(), PictureFormat::kSvg, figures);
  ASSERT_TRUE(drawn);
  const Svg svg = ReadSvg(drawn->bytes);
  std::vector<std::string> words;
  for (const SvgText& text : svg.texts) {
    if (text.at.y > drawn->frame.height) words.push_back(text.text);
  }
  ASSERT_GE(words.size(), 2u);
  EXPECT_TRUE(words.front().ends_with("\u2026")) << words.front();
  EXPECT_EQ(words.back(), "equirectangular projection; land and borders: Natural Earth 1:110m");
}

// A single link's stroke stands at least 3 : 1 apart from the land and the sea it crosses, in the document's
// own colour where that is dark enough and in a darker shade of it where not.
TEST(PictureReadBack, ALinkStandsApartFromLandAndSea) {
  const Colour colours[] = {{0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x99}, {0x00, 0x00, 0x80}, {0xC6, 0xDB, 0xEB}};
  for (const Colour colour : colours) {
    SCOPED_TRACE(SvgColour(colour));
    // Across the Atlantic, over land and sea, 2 pixels wide so that its middle covers whole pixels.
    MapContent map = Network({At("Lisboa", 38.72, -9.14, 5), At("Boston", 42.36, -71.06, 5),
                              At("Helsinki", 60.17, 24.94, 5), At("Dakar", 14.69, -17.44, 5)},
                             {{0, 1, 7}, {0, 2, 7}, {1, 3, 7}});
    map.line_colour = colour;
    const auto drawn = DrawPicture(map, PictureFormat::kPng, "contrast");
    ASSERT_TRUE(drawn);
    const Png png(drawn->bytes);
    const Frame& frame = drawn->frame;
    std::size_t over_land = 0;
    std::size_t over_sea = 0;
    for (const Link& link : map.links) {
      const std::vector<Pixel> curve = TrueCurve(link, frame).front();
      for (std::size_t k = 10; k + 10 < curve.size(); k += 10) {
        const Pixel at = curve[k];
        const Pixel next = curve[k + 1];
        const double length = std::hypot(next.x - at.x, next.y - at.y);
        if (length <= 0) continue;
        // The ground 6 pixels either side of the line, where it is the same plain land or sea.
        const double nx = -(next.y - at.y) / length * 6;
        const double ny = (next.x - at.x) / length * 6;
        const Colour a = png.At(static_cast<int>(at.x + nx), static_cast<int>(at.y + ny));
        const Colour b = png.At(static_cast<int>(at.x - nx), static_cast<int>(at.y - ny));
        if (!(a == b) || !(a == kLandColour || a == kSeaColour)) continue;
        // The darkest pixel round the point: one the stroke covers whole.
        Colour line = a;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            const Colour c = png.At(static_cast<int>(at.x) + dx, static_cast<int>(at.y) + dy);
            if (Luminance(c) < Luminance(line)) line = c;
          }
        }
        EXPECT_GE(ContrastRatio(line, a), 3.0) << at.x << ", " << at.y;
        (a == kLandColour ? over_land : over_sea) += 1;
      }
    }
    EXPECT_GE(over_land, 10u);
    EXPECT_GE(over_sea, 10u);
  }
}

// A one-place SVG holds only the land round it; one of 2,000 places stays small enough to mail.
TEST(PictureReadBack, SvgStaysLean) {
  for (const NetworkCase& c : Networks()) {
    SCOPED_TRACE(c.label);
    if (c.label == "one place") {
      EXPECT_LT(Drawn(c).svg.bytes, 40'000u);
    }
    if (c.label == "2,000 places") {
      EXPECT_LT(Drawn(c).svg.bytes, 2'000'000u);
    }
  }
}

// In the density layer of places spread evenly round the world, the map's outer tenths are about as dense as
// its middle tenths: links the short way round do not all pass through the middle.
TEST(PictureReadBack, DensityOfEvenlySpreadPlacesIsEven) {
  std::vector<GeoPoint> places;
  for (double lat = -60; lat <= 60; lat += 10) {
    for (double lon = -180; lon < 180; lon += 9) places.push_back({lon, lat});
  }
  std::mt19937 random(5);
  std::uniform_int_distribution<std::size_t> pick(0, places.size() - 1);
  std::vector<Link> links;
  for (int k = 0; k < 40'000; ++k) links.push_back({places[pick(random)], places[pick(random)], 1});
  const Frame frame = FrameAround(places, links);
  ASSERT_TRUE(frame.World());
  constexpr int kCell = 3;
  DensityLayer layer(frame.width / kCell, frame.height / kCell);
  Curve curve;
  for (const Link& link : links) {
    TraceLink(link.from, link.to, frame, kCell, curve);
    layer.AddCurve(curve, 1.0 / kCell, 1);
  }
  const std::vector<std::uint32_t> image = layer.Image({0xFF, 0x55, 0xFF}, 0.15, 0.9);
  // The mean opacity of the columns from `from` to `to` (shares of the map's width), between its edges.
  const auto shade = [&](double from, double to) {
    const int edge = kEdgePixels / kCell;
    const int inner = layer.Width() - 2 * edge;
    double sum = 0;
    std::size_t count = 0;
    for (int x = edge + static_cast<int>(from * inner); x < edge + static_cast<int>(to * inner); ++x) {
      for (int y = 0; y < layer.Height(); ++y) {
        sum += static_cast<double>(image[static_cast<std::size_t>(y * layer.Width() + x)] >> 24);
        ++count;
      }
    }
    return sum / static_cast<double>(count);
  };
  const double outer = (shade(0, 0.1) + shade(0.9, 1)) / 2;
  const double middle = shade(0.45, 0.55);
  EXPECT_NEAR(outer / middle, 1, 0.15) << outer << " " << middle;
}

}  // namespace

}  // namespace tambrix::run
