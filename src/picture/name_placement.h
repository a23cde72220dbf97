#pragma once
// Where the names of a map's places go: the most important first, each at the first of eight positions
// round its dot (right, upper right, lower right, left, upper left, lower left, above, below) that stays on
// the map, overlaps no name placed before it and no other dot; then at the same eight a little further off
// (12 pixels, then 24, then 36), with a short leader line to the dot that crosses no other dot. Where none
// of those is clear, one of the first names placed may cover the dots of less important places, and its
// leader cross any, never a name. A name that finds no room is left out.

#include <cstddef>
#include <vector>

#include "picture/geo_frame.h"

namespace tambrix::picture {

struct Box {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
  bool Overlaps(const Box& other) const {
    return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
  }
};

struct NameToPlace {
  Pixel dot;           // the dot's middle
  double radius = 0;   // and its radius, its light ring included
  double importance = 0;
  double width = 0;    // the text's ink, as measured; no name when 0
  double height = 0;
};

struct PlacedName {
  std::size_t place = 0;  // its index in the names given
  Box box;                // where its ink goes
  bool leader = false;    // with a line from the dot's edge to the box
  Pixel leader_from;
  Pixel leader_to;
};

// In order of placement, the most important first (of equal ones the first given).
std::vector<PlacedName> PlaceNames(const std::vector<NameToPlace>& names, double map_width, double map_height);

}  // namespace tambrix::picture
