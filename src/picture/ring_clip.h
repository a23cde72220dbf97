#pragma once
// A closed ring cut to a rectangle (each of its four sides in turn keeps what lies inside it), so that a
// picture of part of the world holds only the part of the land it shows. The cut ring runs along the
// rectangle where the land went beyond it: a rectangle a little larger than the picture keeps those runs
// out of sight. A ring none of whose edges meets the rectangle is the whole rectangle when it winds round
// it, and nothing when the rectangle lies in its hole or beside it.

#include <vector>

#include "picture/geo_frame.h"
#include "picture/name_placement.h"

namespace tambrix::picture {

// The ring's points, in pixels, without repeating the first at the end; none when nothing of it is inside.
std::vector<Pixel> ClippedRing(const std::vector<Pixel>& ring, const Box& to);

}  // namespace tambrix::picture
