/*
 * Turns the outline's number tables into runs of points in degrees and hands them out by scale.
 * LandRings and BorderLines each pass a table and its size to Decoded and keep the result in
 * function statics, so a table is decoded once and callers share one read-only copy. The fine
 * tables are decoded only once a call asks for that scale.
 */
#include "picture/world_outline.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace tambrix::picture {

namespace outline_data {
// The layout make_world_outline.py writes: for every run its point count n, its first point, then n - 1
// steps from one point to the next, all in thousandths of a degree (longitude first).
extern const std::int32_t kLand[];
extern const std::size_t kLandSize;
extern const std::int32_t kBorders[];
extern const std::size_t kBordersSize;
extern const std::int32_t kFineLand[];
extern const std::size_t kFineLandSize;
extern const std::int32_t kFineBorders[];
extern const std::size_t kFineBordersSize;
}  // namespace outline_data

namespace {

constexpr double kUnit = 1000.0;

std::vector<GeoRun> Decoded(const std::int32_t* numbers, std::size_t size) {
  std::vector<GeoRun> runs;
  std::size_t at = 0;
  // A run needs at least its count and first point; that point is stored whatever the count says,
  // so the search for west and east never meets an empty run.
  while (at + 3 <= size) {
    const auto count = static_cast<std::size_t>(numbers[at]);
    std::int64_t x = numbers[at + 1];
    std::int64_t y = numbers[at + 2];
    at += 3;
    GeoRun run;
    run.points.reserve(count);
    run.points.push_back({x / kUnit, y / kUnit});
    // The sums stay whole numbers, so rounding does not build up along a run: 2, 190000, 65000,
    // -500, 250 gives (190, 65) and (189.5, 65.25).
    for (std::size_t k = 1; k < count && at + 2 <= size; ++k, at += 2) {
      x += numbers[at];
      y += numbers[at + 1];
      run.points.push_back({x / kUnit, y / kUnit});
    }
    const auto [west, east] = std::minmax_element(run.points.begin(), run.points.end(),
                                                  [](GeoPoint a, GeoPoint b) { return a.lon < b.lon; });
    run.west = west->lon;
    run.east = east->lon;
    runs.push_back(std::move(run));
  }
  return runs;
}

}  // namespace

const std::vector<GeoRun>& LandRings(OutlineScale scale) {
  static const std::vector<GeoRun> rings = Decoded(outline_data::kLand, outline_data::kLandSize);
  if (scale == OutlineScale::kCoarse) return rings;
  static const std::vector<GeoRun> fine = Decoded(outline_data::kFineLand, outline_data::kFineLandSize);
  return fine;
}

const std::vector<GeoRun>& BorderLines(OutlineScale scale) {
  static const std::vector<GeoRun> lines = Decoded(outline_data::kBorders, outline_data::kBordersSize);
  if (scale == OutlineScale::kCoarse) return lines;
  static const std::vector<GeoRun> fine = Decoded(outline_data::kFineBorders, outline_data::kFineBordersSize);
  return fine;
}

}  // namespace tambrix::picture
