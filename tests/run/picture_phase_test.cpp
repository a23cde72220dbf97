// The picture a whole run draws with --picture, looked at as a picture: generated projects converted in
// process, the PNG read back with cairo and its pixels found where the frame puts the places, the links, a
// continent and a sea; the SVG's elements counted; and the picture's failures, answered Quit, Retry or Default,
// never touching the committed document.

#include <cairo.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/memory_backend.h"
#include "picture/geo_frame.h"
#include "picture/great_circle.h"
#include "picture/map_document.h"
#include "picture/picture.h"
#include "run/committed_output.h"
#include "run/map_summary.h"
#include "run/program.h"
#include "support/faulty_files.h"
#include "support/scratch_dir.h"
#include "support/scripted_alert.h"
#include "support/svg_colour.h"
#include "table/dbf_fixture.h"

namespace tambrix::run {

namespace {

using namespace tambrix::picture;
using testing::DbfBytes;
using testing::FaultyFiles;
using testing::FileCall;
using testing::InjectedFault;
using testing::ReadFile;
using testing::ScratchDir;
using testing::ScriptedAlert;
using testing::WriteFile;

struct PlaceSpec {
  std::string name;
  double lat = 0;
  double lon = 0;
  int mentions = 0;
  bool located = true;  // false: the geocoder's 0,0, off the map
};

struct LinkSpec {
  std::size_t a = 0;
  std::size_t b = 0;
  int count = 1;
};

struct Project {
  std::vector<PlaceSpec> places;
  std::vector<LinkSpec> links;
};

std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

std::string RightAligned(const std::string& text, std::size_t width) {
  return std::string(width - text.size(), ' ') + text;
}

// The three tables and the geocoder's answer of `project`, in the current folder.
void WriteProject(const Project& project) {
  const std::size_t n = project.places.size();
  std::vector<std::vector<int>> matrix(n, std::vector<int>(n, 0));
  for (const LinkSpec& link : project.links) matrix[link.a][link.b] = matrix[link.b][link.a] = link.count;
  std::vector<testing::FieldSpec> columns;
  for (std::size_t k = 0; k < n; ++k) columns.push_back({"V" + std::to_string(k + 1), 'N', 5, 0});
  std::vector<std::string> rows;
  for (std::size_t j = 0; j < n; ++j) {
    std::string row = " ";
    for (std::size_t i = 0; i < n; ++i) row += RightAligned(std::to_string(matrix[j][i]), 5);
    rows.push_back(row);
  }
  WriteFile("coocc.dbf", DbfBytes(columns, rows));
  std::vector<std::string> words;
  std::vector<std::string> mentions;
  std::string answer = "latitude,longitude,name,desc,color,source,precision\r\n";
  for (std::size_t k = 0; k < n; ++k) {
    const PlaceSpec& place = project.places[k];
    words.push_back(" " + Padded(place.name, 40) + Padded("V" + std::to_string(k + 1), 10));
    for (int m = 0; m < place.mentions; ++m) mentions.push_back("      1" + Padded(place.name, 40));
    char coordinates[64];
    std::snprintf(coordinates, sizeof coordinates, "%.5f,%.5f", place.located ? place.lat : 0.0,
                  place.located ? place.lon : 0.0);
    answer += std::string(coordinates) + "," + place.name + ",,,Google,city/town\r\n";
  }
  WriteFile("words.dbf", DbfBytes({{"WORD", 'C', 40, 0}, {"VARNAME", 'C', 10, 0}}, words));
  WriteFile("cs2.dbf", DbfBytes({{"DOC", 'N', 6, 0}, {"COUNTRY", 'C', 40, 0}}, mentions));
  WriteFile("geo.txt", answer);
}

struct Outcome {
  int status = 0;
  std::string errors;
  std::vector<std::string> alerts;
  std::vector<std::vector<std::string>> buttons;
  std::optional<std::string> summary;  // the closing line, after a complete run
  std::optional<std::string> document;
  std::optional<std::string> picture;
  bool temporary_left = false;
};

// The whole program in process on `project`, the geocoder file named as on the command line and `picture`
// asked for (none: no option), every file call through `files`, alerts answered from `answers`.
Outcome RunProject(const Project& project, const std::optional<std::string>& picture, value::FileSystem& files,
                   const std::vector<std::string>& answers = {}) {
  WriteProject(project);
  Outcome outcome;
  ScriptedAlert alert;
  for (const std::string& answer : answers) alert.Answer(answer);
  {
    console::MemoryBackend backend(25, 80, console::InputKind::kScripted);
    Program program(backend, files, alert, [&outcome](std::string_view text) { outcome.errors.append(text); });
    program.GetRuntime().geocoder_file = "geo.txt";
    program.GetRuntime().picture_file = picture;
    outcome.status = program.Run();
    if (outcome.status == 0 && program.GetRuntime().summary.Complete()) {
      outcome.summary = SummaryLine(program.GetRuntime().summary);
    }
  }
  outcome.alerts = alert.shown;
  outcome.buttons = alert.offered;
  if (std::filesystem::exists("vorlaxen.kml")) outcome.document = ReadFile("vorlaxen.kml");
  if (picture && std::filesystem::exists(*picture)) outcome.picture = ReadFile(*picture);
  outcome.temporary_left = picture && std::filesystem::exists(TemporaryOutputName(*picture));
  return outcome;
}

Outcome RunProject(const Project& project, const std::optional<std::string>& picture,
                   const std::vector<std::string>& answers = {}) {
  FaultyFiles files;  // failing nothing
  return RunProject(project, picture, files, answers);
}

// A PNG read back with cairo, its pixels as 0xRRGGBB.
class Png {
 public:
  explicit Png(const std::string& file) : surface_(cairo_image_surface_create_from_png(file.c_str())) {
    cairo_surface_flush(surface_.get());
  }
  bool Valid() const { return cairo_surface_status(surface_.get()) == CAIRO_STATUS_SUCCESS; }
  int Width() const { return cairo_image_surface_get_width(surface_.get()); }
  int Height() const { return cairo_image_surface_get_height(surface_.get()); }
  std::uint32_t At(double x, double y) const {
    const int column = static_cast<int>(std::floor(x));
    const int row = static_cast<int>(std::floor(y));
    if (column < 0 || row < 0 || column >= Width() || row >= Height()) return 0xFFFFFFFF;
    const unsigned char* data = cairo_image_surface_get_data(surface_.get());
    const int stride = cairo_image_surface_get_stride(surface_.get());
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, data + row * stride + column * 4, 4);
    return pixel & 0xFFFFFF;
  }

 private:
  struct Done {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
  };
  std::unique_ptr<cairo_surface_t, Done> surface_;
};

std::uint32_t Rgb(Colour colour) {
  return static_cast<std::uint32_t>(colour.red) << 16 | static_cast<std::uint32_t>(colour.green) << 8 | colour.blue;
}

std::string Hex(std::uint32_t rgb) {
  char text[16];
  std::snprintf(text, sizeof text, "#%06X", rgb);
  return text;
}

// The map the program draws, read back from the document, and the frame it draws it in.
MapContent MapOf(const Outcome& outcome) { return ReadDocument(outcome.document.value_or("")); }
Frame FrameOf(const Outcome& outcome) { return FrameAround(MapOf(outcome)); }

struct PictureCase {
  std::string label;
  Project project;
  std::vector<GeoPoint> land;  // points inside a continent, away from borders, links and names
  std::vector<GeoPoint> sea;
  LinkDrawing links = LinkDrawing::kStrokes;
};

PlaceSpec At(std::string name, double lat, double lon, int mentions) { return {std::move(name), lat, lon, mentions}; }

// A few places linked in a ring round Europe and North Africa.
Project Mediterranean() {
  return {{At("Lisboa", 38.72, -9.14, 3), At("Roma", 41.90, 12.50, 7), At("Cairo", 30.04, 31.24, 1),
           At("Tunis", 36.81, 10.18, 0), At("Berlin", 52.52, 13.40, 5)},
          {{0, 1, 2}, {1, 2, 1}, {2, 4, 9}, {0, 4, 4}, {3, 1, 1}}};
}

// Islands either side of the 180th meridian, linked over it.
Project Pacific() {
  return {{At("Suva", -18.14, 178.44, 4), At("Apia", -13.83, -171.77, 2), At("Nuku'alofa", -21.14, -175.20, 1),
           At("Auckland", -36.85, 174.76, 6)},
          {{0, 1, 1}, {0, 2, 3}, {3, 2, 1}, {3, 1, 2}}};
}

// A dense cluster of places in Europe, every pair of them linked, and a few places far away linked once:
// more links than are stroked.
Project DenseCluster() {
  Project project;
  constexpr std::size_t kCluster = 70;
  for (std::size_t k = 0; k < kCluster; ++k) {
    project.places.push_back(
        At("C" + std::to_string(k), 46 + static_cast<double>(k % 9) * 1.0, 2 + static_cast<double>(k / 9) * 1.6, 1));
  }
  project.places.push_back(At("Far", 10.0, -40.0, 2));
  project.places.push_back(At("Away", 60.0, 60.0, 2));
  for (std::size_t i = 0; i < kCluster; ++i) {
    for (std::size_t j = i + 1; j < kCluster; ++j) project.links.push_back({i, j, 1});
  }
  project.links.push_back({kCluster, kCluster + 1, 1});
  return project;
}

const std::vector<PictureCase>& Cases() {
  static const std::vector<PictureCase> cases = {
      {"the Mediterranean", Mediterranean(), {{31, 49.5}, {22, 29}}, {{-12, 45}, {18, 34}}},
      {"across the 180th meridian", Pacific(), {{176, -38.6}}, {{-178, -30}, {179, -25}, {-165, -20}}},
      {"a single place", {{At("Amsterdam", 52.37, 4.90, 12)}, {}}, {{5.5, 52.1}}, {{4.2, 52.6}}},
      {"no place on the map",
       {{{"Atlantis", 0, 0, 2, false}, {"Xyzzy", 0, 0, 0, false}}, {{0, 1, 3}}},
       {{134, -25}, {-42, 74}, {25, -80}},
       {{-150, 0}, {-30, -30}, {70, -20}}},
      {"more links than are stroked", DenseCluster(), {{25, 64}}, {{-30, 35}}, LinkDrawing::kDensity},
  };
  return cases;
}

TEST(PicturePhase, PngShowsTheDotsLinksLandAndSeaWhereTheFrameHasThem) {
  for (const PictureCase& c : Cases()) {
    SCOPED_TRACE(c.label);
    ScratchDir dir;
    const Outcome outcome = RunProject(c.project, "map.png");
    ASSERT_EQ(outcome.status, 0) << outcome.errors;
    ASSERT_TRUE(outcome.picture);
    EXPECT_FALSE(outcome.temporary_left);
    EXPECT_TRUE(outcome.alerts.empty());
    ASSERT_TRUE(outcome.summary);
    EXPECT_TRUE(outcome.summary->ends_with("; picture map.png")) << *outcome.summary;

    const Png png("map.png");
    ASSERT_TRUE(png.Valid());
    const Frame frame = FrameOf(outcome);
    EXPECT_EQ(png.Width(), frame.width);
    EXPECT_EQ(png.Height(), frame.height + kCaptionHeight);
    for (const PlaceSpec& place : c.project.places) {
      if (!place.located) continue;
      EXPECT_EQ(Hex(png.At(frame.X(place.lon), frame.Y(place.lat))), Hex(Rgb(kDotColour))) << place.name;
    }
    for (const GeoPoint& at : c.land) EXPECT_EQ(Hex(png.At(frame.X(at.lon), frame.Y(at.lat))), Hex(Rgb(kLandColour)));
    for (const GeoPoint& at : c.sea) EXPECT_EQ(Hex(png.At(frame.X(at.lon), frame.Y(at.lat))), Hex(Rgb(kSeaColour)));
    // A link's middle, half way along its great circle, is off the background, whatever lies under it.
    for (const LinkSpec& link : c.project.links) {
      const PlaceSpec& a = c.project.places[link.a];
      const PlaceSpec& b = c.project.places[link.b];
      if (!a.located || !b.located) continue;
      const Pixel at = frame.Project(GreatArc({a.lon, a.lat}, {b.lon, b.lat}).At(0.5));
      const std::uint32_t middle = png.At(at.x, at.y);
      EXPECT_NE(middle, Rgb(kLandColour)) << a.name << " - " << b.name;
      EXPECT_NE(middle, Rgb(kSeaColour)) << a.name << " - " << b.name;
    }
    if (c.label == "no place on the map") {
      // The whole world, and not one dot in it.
      EXPECT_EQ(frame.east - frame.west, 360);
      for (int y = 0; y < png.Height(); y += 2) {
        for (int x = 0; x < png.Width(); x += 2) ASSERT_NE(png.At(x, y), Rgb(kDotColour)) << x << ", " << y;
      }
    }
  }
}

// Above the threshold, the links are one layer whose colour darkens where more of them pass: the cluster's
// middle is darker than the middle of the lone link far from it.
TEST(PicturePhase, DensityLayerIsDarkerWhereTheNetworkIsDense) {
  ScratchDir dir;
  const Project project = DenseCluster();
  ASSERT_GT(project.links.size(), kMostStrokedLinks);
  const Outcome outcome = RunProject(project, "map.png");
  ASSERT_EQ(outcome.status, 0) << outcome.errors;
  const Png png("map.png");
  const Frame frame = FrameOf(outcome);
  auto brightness = [](std::uint32_t rgb) { return (rgb >> 16 & 0xFF) + (rgb >> 8 & 0xFF) + (rgb & 0xFF); };
  const std::uint32_t dense = png.At(frame.X(7.6), frame.Y(50.5));  // between four dots of the cluster
  const std::uint32_t lone = png.At((frame.X(-40) + frame.X(60)) / 2, (frame.Y(10) + frame.Y(60)) / 2);
  EXPECT_LT(brightness(dense) + 150, brightness(lone)) << Hex(dense) << " " << Hex(lone);
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

using testing::SvgColour;

TEST(PicturePhase, SvgHoldsADotAPlaceAndBelowTheThresholdALineALink) {
  for (const PictureCase& c : Cases()) {
    SCOPED_TRACE(c.label);
    ScratchDir dir;
    const Outcome outcome = RunProject(c.project, "Map.SVG");
    ASSERT_EQ(outcome.status, 0) << outcome.errors;
    ASSERT_TRUE(outcome.picture);
    const std::string& svg = *outcome.picture;
    EXPECT_TRUE(svg.starts_with("<?xml")) << svg.substr(0, 80);
    std::size_t located = 0;
    std::size_t links = 0;
    for (const PlaceSpec& place : c.project.places) located += place.located ? 1 : 0;
    for (const LinkSpec& link : c.project.links) {
      links += c.project.places[link.a].located && c.project.places[link.b].located ? 1 : 0;
    }
    // A dot a place, and the legend's three when there is one.
    EXPECT_EQ(Count(svg, "fill:" + SvgColour(kDotColour) + ";"), located + (located > 0 ? 3 : 0));
    // A path a link, and the legend's three, in the links' ink.
    const MapContent map = MapOf(outcome);
    const std::string stroked = "stroke:" + SvgColour(LinkInk(map, FrameAround(map)).colour) + ";";
    if (c.links == LinkDrawing::kStrokes) {
      EXPECT_EQ(Count(svg, stroked), links + (links > 0 ? 3 : 0));
      EXPECT_EQ(Count(svg, "<image"), 0u);
    } else {
      EXPECT_EQ(Count(svg, stroked), 0u);
      EXPECT_EQ(Count(svg, "<image"), 2u);  // the layer and the legend's shades
    }
  }
}

TEST(PicturePhase, WithoutTheOptionTheRunLeavesTheSameFilesAndSummary) {
  std::optional<std::string> plain_document;
  std::optional<std::string> plain_summary;
  std::vector<std::string> plain_files;
  {
    ScratchDir dir;
    const Outcome outcome = RunProject(Mediterranean(), std::nullopt);
    plain_document = outcome.document;
    plain_summary = outcome.summary;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
      plain_files.push_back(entry.path().filename().string());
    }
  }
  ScratchDir dir;
  const Outcome outcome = RunProject(Mediterranean(), "map.png");
  ASSERT_TRUE(plain_document && plain_summary);
  EXPECT_EQ(outcome.document, plain_document);
  EXPECT_EQ(*outcome.summary, *plain_summary + "; picture map.png");
  EXPECT_EQ(plain_files.size() + 1, static_cast<std::size_t>(std::distance(
                                        std::filesystem::directory_iterator(dir.Path()),
                                        std::filesystem::directory_iterator())));
  EXPECT_EQ(*plain_summary, "vorlaxen.kml: 5 places, 0 not located, 5 lines, 1 never mentioned in cs2.dbf (Tunis)");
}

struct FailureCase {
  std::string label;
  FileCall call;
  std::string file;  // as the injecting file system names it
  InjectedFault fault;
  std::string message;  // the alert's first line
};

// Each step of the picture failing once, answered Default, Retry or Quit: Default leaves no picture and no
// temporary file, Retry draws it, Quit ends the run with status 1; the committed document is the same in
// every one, and an earlier picture stays where the step failed before the rename.
TEST(PicturePhase, FailuresAreFileFailuresAndNeverTouchTheDocument) {
  const std::string tmp = TemporaryOutputName("map.png");
  const std::vector<FailureCase> cases = {
      {"the document cannot be opened", FileCall::kOpenShared, "vorlaxen.kml", {EIO},
       "Error BASE/2030  Open error: vorlaxen.kml"},
      // Refused as in use: shown all the same, as no rule of the handler passes a picture's failure over.
      {"the document is denied", FileCall::kOpenShared, "vorlaxen.kml", {EACCES},
       "Error BASE/2030  Open error: vorlaxen.kml"},
      {"the document cannot be read", FileCall::kRead, "vorlaxen.kml", {EIO},
       "Error BASE/2030  Read error: vorlaxen.kml"},
      {"the picture cannot be created", FileCall::kCreateNew, tmp, {EACCES}, "Error BASE/2030  Create error: " + tmp},
      {"a full disk", FileCall::kWrite, tmp, {ENOSPC}, "Error BASE/2030  Write error: " + tmp},
      {"the commit fails", FileCall::kCommit, tmp, {EIO}, "Error BASE/2030  Write error: " + tmp},
      {"the close fails", FileCall::kClose, tmp, {EIO}, "Error BASE/2030  Write error: " + tmp},
      {"the rename fails", FileCall::kReplace, tmp + " -> map.png", {EACCES}, "Error BASE/2030  Write error: map.png"},
      {"the folder's commit fails", FileCall::kCommitFolder, "map.png", {EIO},
       "Error BASE/2030  Write error: map.png"},
  };
  std::string document;
  {
    ScratchDir dir;
    document = RunProject(Mediterranean(), std::nullopt).document.value_or("");
  }
  const std::string earlier = "an earlier picture";
  for (const FailureCase& c : cases) {
    for (const std::string answer : {"Default", "Retry", "Quit"}) {
      SCOPED_TRACE(c.label + ", answered " + answer);
      ScratchDir dir;
      WriteFile("map.png", earlier);
      FaultyFiles files;
      // The document's own reads and its copy come first: only the picture phase's calls fail.
      files.FailCallOf(c.call, c.file, 1, c.fault);
      const Outcome outcome = RunProject(Mediterranean(), "map.png", files, {answer});
      ASSERT_EQ(outcome.alerts.size(), 1u) << outcome.errors;
      EXPECT_TRUE(outcome.alerts[0].starts_with(c.message)) << outcome.alerts[0];
      EXPECT_EQ(outcome.buttons[0], (std::vector<std::string>{"Quit", "Retry", "Default"}));
      EXPECT_EQ(outcome.document, document);
      EXPECT_FALSE(outcome.temporary_left);
      const bool renamed = c.call == FileCall::kCommitFolder;  // the earlier picture is gone already
      if (answer == "Retry") {
        EXPECT_EQ(outcome.status, 0);
        ASSERT_TRUE(outcome.picture);
        EXPECT_TRUE(outcome.picture->starts_with("\x89PNG"));
        EXPECT_TRUE(outcome.summary && outcome.summary->ends_with("; picture map.png"));
      } else if (answer == "Default") {
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.picture, renamed ? std::nullopt : std::optional<std::string>(earlier));
        ASSERT_TRUE(outcome.summary);
        EXPECT_EQ(outcome.summary->find("picture"), std::string::npos) << *outcome.summary;
      } else {
        EXPECT_EQ(outcome.status, 1);
        EXPECT_TRUE(outcome.errors.find(c.message) != std::string::npos) << outcome.errors;
        EXPECT_TRUE(outcome.errors.find("Called from PICTURE(0)") != std::string::npos) << outcome.errors;
        EXPECT_FALSE(outcome.summary);
        EXPECT_EQ(outcome.picture, renamed ? std::nullopt : std::optional<std::string>(earlier));
      }
    }
  }
}

}  // namespace

}  // namespace tambrix::run
