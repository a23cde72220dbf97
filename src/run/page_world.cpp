/*
 * Turns the map content a run collected into the page's own structures and has map::MapPage make
 * the page's text from them. MapPageOf fills in the title, figures, places and links, then calls
 * OnPictureWorld, which must come after the places because it computes the frame from them. The
 * content is only read, which lets the outputs phase call this on a thread of its own.
 */
#include "run/page_world.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "picture/geo_frame.h"
#include "picture/picture.h"
#include "picture/world_outline.h"
#include "run/run_constants.h"

namespace tambrix::run {

namespace {

// The document's link colour, ffff55ff (aabbggrr) in every link placemark (link_placemark.h).
constexpr map::PageColour kLineColour{0xFF, 0x55, 0xFF};
// Written out here, while the dot, land and sea colours come from the picture's constants: a
// change to the picture's border must be repeated by hand.
constexpr map::PageColour kBorderColour{0xB9, 0xB2, 0xA4};  // the picture's

map::PageColour PageColourOf(picture::Colour colour) { return {colour.red, colour.green, colour.blue}; }

// Each run stays separate and keeps the order of its points, so two rings or lines are never
// joined into one.
std::vector<map::PageRun> PageRuns(const std::vector<picture::GeoRun>& runs) {
  std::vector<map::PageRun> page_runs;
  page_runs.reserve(runs.size());
  for (const picture::GeoRun& run : runs) {
    map::PageRun& page_run = page_runs.emplace_back();
    page_run.reserve(run.points.size());
    for (const picture::GeoPoint point : run.points) page_run.push_back({point.lon, point.lat});
  }
  return page_runs;
}

}  // namespace

void OnPictureWorld(map::PageContent& page) {
  std::vector<picture::GeoPoint> points;
  points.reserve(page.places.size());
  // GeoPoint takes the longitude first: a place at latitude 48, longitude 2 goes in as {2, 48}.
  for (const map::PagePlace& place : page.places) points.push_back({place.longitude, place.latitude});
  const picture::Frame frame = picture::FrameAround(points);
  page.frame = {frame.west, frame.east, frame.south, frame.north, frame.width, frame.height};
  page.colours.line = kLineColour;
  // Opaque, as the leading ff of the document's ffff55ff is.
  page.colours.line_alpha = 1;
  page.colours.dot = PageColourOf(picture::kDotColour);
  page.colours.land = PageColourOf(picture::kLandColour);
  page.colours.sea = PageColourOf(picture::kSeaColour);
  page.colours.border = kBorderColour;
  page.land = PageRuns(picture::LandRings());
  page.borders = PageRuns(picture::BorderLines());
}

std::string MapPageOf(const map::MapContent& content, std::string figures) {
  map::PageContent page;
  page.title = std::string(kResultFile);
  page.figures = std::move(figures);
  page.places.reserve(content.places.size());
  for (const map::Place& place : content.places) {
    page.places.push_back({place.record, place.name, place.at.lat, place.at.lon, place.mentions, place.scale});
  }
  page.links.reserve(content.links.size());
  for (const map::Link& link : content.links) {
    page.links.push_back({link.from_place, link.to_place, link.count, link.width});
  }
  // Only the number of entries left off reaches the page, not the entries themselves.
  page.not_located = static_cast<std::int64_t>(content.left_off.size());
  OnPictureWorld(page);
  return map::MapPage(page);
}

}  // namespace tambrix::run
