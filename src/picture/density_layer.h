#pragma once
// Links accumulated instead of stroked, for a network too large to stroke line by line: each link adds its
// width along an anti-aliased line (two pixels shared by the distance to each at every step of the longer
// axis, the step's length counted) into a grid of floats, so that a pixel holds roughly the width of line
// that passed over it. The grid then becomes one translucent image in the lines' colour, its opacity and
// shade following the logarithm of what each pixel holds.

#include <cstdint>
#include <vector>

#include "picture/link_curve.h"
#include "picture/map_document.h"

namespace tambrix::picture {

// The premultiplied ARGB word of a pixel a `share` (0 to 1) of the way from the sparsest to the densest.
std::uint32_t DensityPixel(Colour colour, double least_alpha, double most_alpha, double share);

class DensityLayer {
 public:
  DensityLayer(int width, int height);

  // A line from (x0, y0) to (x1, y1), in pixels, 0 at the grid's left or top edge; the parts outside the grid
  // are left out. A line shorter than a pixel adds its width at its middle.
  void AddLine(double x0, double y0, double x1, double y1, double width);

  // Every piece of `curve`, its pixels multiplied by `shrink` to the grid's.
  void AddCurve(const Curve& curve, double shrink, double width);

  // What `other`, a layer of the same size, holds, added to this one's cells.
  void Add(const DensityLayer& other);

  int Width() const { return width_; }
  int Height() const { return height_; }
  // What the pixel (x, y) holds.
  float At(int x, int y) const { return rows_[RowsIndex(x, y)] + columns_[ColumnsIndex(x, y)]; }

  // The grid as premultiplied ARGB words, row after row (cairo's ARGB32 with a stride of 4 * Width()): an
  // empty pixel transparent, the others `colour` at an opacity from `least_alpha` to `most_alpha` (0 to 1),
  // and darker, as the logarithm of what they hold goes from that of the sparsest pixels to that of the
  // densest. Those are the pixels at 2 % and at 99.9 % of the held ones in order, so that neither a few hubs
  // nor a few pixels that a line's edge barely touched set the scale. The way from sparsest to densest is
  // taken in 16 steps: the eye tells no more shades apart, and fewer colours make a quicker PNG.
  std::vector<std::uint32_t> Image(Colour colour, double least_alpha, double most_alpha) const;

 private:
  // A line walks its longer axis, and writes the two pixels across it at each step. So that every line
  // writes memory in order, lines nearer horizontal go into `rows_` (row after row) and steeper ones into
  // `columns_` (column after column), added together when read. Each has one row (or column) before and
  // one after the grid to absorb the second pixel of a step on its edge.
  std::size_t RowsIndex(int x, int y) const {
    return static_cast<std::size_t>(y + 1) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
  }
  std::size_t ColumnsIndex(int x, int y) const {
    return static_cast<std::size_t>(x + 1) * static_cast<std::size_t>(height_) + static_cast<std::size_t>(y);
  }
  // Every pixel's sum of both, row after row.
  std::vector<float> Held() const;

  int width_;
  int height_;
  std::vector<float> rows_;
  std::vector<float> columns_;
};

}  // namespace tambrix::picture
