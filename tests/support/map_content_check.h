/*
 * Turns a mismatch between two maps into one sentence that a failing test can print. Both
 * comparisons walk their lists in step and stop at the first mismatch, places before links, so a
 * later difference shows only once the earlier one is gone. One compares two collections held in
 * memory; the other first parses the document's text with picture::ReadDocument and then compares
 * the result with the content. They share the exact point comparison and the point printing, and
 * change neither input.
 */
#pragma once
// The map's content compared: two collections field by field, and a collection with the document it was
// collected from, read back as the picture reads it. Each gives the first difference, named, or nullopt.

#include <cstddef>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "map/map_content.h"
#include "picture/map_document.h"

namespace tambrix::testing {

// Longitude comes first. Seventeen significant digits tell any two different doubles apart, so
// points that differ only in the last bit still print differently; 0.1 comes out as
// 0.10000000000000001.
inline std::string PointText(const map::GeoPoint& point) {
  std::ostringstream out;
  out.precision(17);
  out << point.lon << ", " << point.lat;
  return out.str();
}

// Exact, with no tolerance: a rounding in the last bit counts as a difference, and a NaN
// coordinate is unequal even to its own copy.
inline bool SamePoint(const map::GeoPoint& a, const map::GeoPoint& b) { return a.lon == b.lon && a.lat == b.lat; }

// Every field of both, the places left off included.
inline std::optional<std::string> FirstContentDifference(const map::MapContent& a, const map::MapContent& b) {
  // Must come before the loop, which is bounded by a's size alone and indexes b with the same k.
  if (a.places.size() != b.places.size()) {
    return "places: " + std::to_string(a.places.size()) + " and " + std::to_string(b.places.size());
  }
  // Position matters: the same places in another order differ at the first index where they part.
  for (std::size_t k = 0; k < a.places.size(); ++k) {
    const map::Place& p = a.places[k];
    const map::Place& q = b.places[k];
    if (!SamePoint(p.at, q.at) || p.scale != q.scale || p.name != q.name || p.record != q.record ||
        p.mentions != q.mentions || p.longitude != q.longitude || p.latitude != q.latitude) {
      // When both halves of this message read alike, the difference is in scale, mentions,
      // longitude or latitude, which it does not print.
      return "place " + std::to_string(k) + ": \"" + p.name + "\" record " + std::to_string(p.record) + " at " +
             PointText(p.at) + " and \"" + q.name + "\" record " + std::to_string(q.record) + " at " +
             PointText(q.at);
    }
  }
  if (a.links.size() != b.links.size()) {
    return "links: " + std::to_string(a.links.size()) + " and " + std::to_string(b.links.size());
  }
  for (std::size_t k = 0; k < a.links.size(); ++k) {
    const map::Link& l = a.links[k];
    const map::Link& m = b.links[k];
    if (!SamePoint(l.from, m.from) || !SamePoint(l.to, m.to) || l.width != m.width || l.count != m.count ||
        l.from_place != m.from_place || l.to_place != m.to_place) {
      // Likewise, equal places and counts here mean that the width or an end's coordinates differ.
      return "link " + std::to_string(k) + ": places " + std::to_string(l.from_place) + "-" +
             std::to_string(l.to_place) + " count " + std::to_string(l.count) + " and places " +
             std::to_string(m.from_place) + "-" + std::to_string(m.to_place) + " count " + std::to_string(m.count);
    }
  }
  if (a.left_off.size() != b.left_off.size()) {
    return "places left off: " + std::to_string(a.left_off.size()) + " and " + std::to_string(b.left_off.size());
  }
  for (std::size_t k = 0; k < a.left_off.size(); ++k) {
    // The record is compared but not printed, so two equal names in the message mean different
    // records.
    if (a.left_off[k].record != b.left_off[k].record || a.left_off[k].name != b.left_off[k].name) {
      return "place left off " + std::to_string(k) + ": \"" + a.left_off[k].name + "\" and \"" +
             b.left_off[k].name + "\"";
    }
  }
  return std::nullopt;
}

// Whether `document` holds exactly the places and links of `content`, in its order: what it writes of
// each (coordinates, name, scale; both ends and the width) read back.
inline std::optional<std::string> DocumentDisagrees(std::string_view document, const map::MapContent& content) {
  // Coordinates must survive being written and parsed without any change to pass the exact
  // comparison below.
  const map::MapContent read = picture::ReadDocument(document);
  if (read.places.size() != content.places.size()) {
    return "the document holds " + std::to_string(read.places.size()) + " places, the content " +
           std::to_string(content.places.size());
  }
  for (std::size_t k = 0; k < read.places.size(); ++k) {
    const map::Place& written = read.places[k];
    const map::Place& kept = content.places[k];
    if (!SamePoint(written.at, kept.at) || written.scale != kept.scale || written.name != kept.name) {
      return "place " + std::to_string(k) + ": the document's \"" + written.name + "\" at " + PointText(written.at) +
             " scale " + std::to_string(written.scale) + ", the content's \"" + kept.name + "\" at " +
             PointText(kept.at) + " scale " + std::to_string(kept.scale);
    }
  }
  if (read.links.size() != content.links.size()) {
    return "the document holds " + std::to_string(read.links.size()) + " links, the content " +
           std::to_string(content.links.size());
  }
  for (std::size_t k = 0; k < read.links.size(); ++k) {
    const map::Link& written = read.links[k];
    const map::Link& kept = content.links[k];
    // Ends are matched by coordinates, not by place index; count, from_place and to_place are not
    // compared here.
    if (!SamePoint(written.from, kept.from) || !SamePoint(written.to, kept.to) || written.width != kept.width) {
      return "link " + std::to_string(k) + ": the document's " + PointText(written.from) + " to " +
             PointText(written.to) + " width " + std::to_string(written.width) + ", the content's " +
             PointText(kept.from) + " to " + PointText(kept.to) + " width " + std::to_string(kept.width);
    }
  }
  return std::nullopt;
}

}  // namespace tambrix::testing
