#include "picture/density_layer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tambrix::picture {

namespace {

// The densest pixels take this share of each channel of the lines' colour.
constexpr double kDarkest = 0.45;
// The shades from the sparsest to the densest, a few: the eye tells no more apart, and a picture of few
// colours compresses quickly.
constexpr double kShades = 16;
// The transposed half is added in squares of this side, so that both halves are read from the cache.
constexpr int kBlock = 64;

}  // namespace

DensityLayer::DensityLayer(int width, int height)
    : width_(std::max(width, 1)), height_(std::max(height, 1)),
      rows_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_ + 2), 0.0f),
      columns_(static_cast<std::size_t>(height_) * static_cast<std::size_t>(width_ + 2), 0.0f) {}

void DensityLayer::AddLine(double x0, double y0, double x1, double y1, double width) {
  if (!(width > 0) || !std::isfinite(x0 + y0 + x1 + y1)) return;
  // Walk the longer axis as "u", the other as "v"; in either half of the grid a step of u moves by one
  // float and a step of v by a whole row.
  const bool steep = std::abs(y1 - y0) > std::abs(x1 - x0);
  if (steep) {
    std::swap(x0, y0);
    std::swap(x1, y1);
  }
  if (x0 > x1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  const int u_cells = steep ? height_ : width_;
  const int v_cells = steep ? width_ : height_;
  float* const cells = steep ? columns_.data() : rows_.data();
  const auto row = static_cast<std::size_t>(u_cells);
  const double run = x1 - x0;
  if (run < 1) {  // shorter than a pixel: its width at its middle
    x0 = x1 = (x0 + x1) / 2;
    y0 = y1 = (y0 + y1) / 2;
  }
  const double slope = run < 1 ? 0 : (y1 - y0) / run;
  const auto weight = static_cast<float>(width * std::sqrt(1 + slope * slope));
  // The pixel centres along u the line passes, within the grid.
  const int first = std::max(0, static_cast<int>(std::ceil(x0 - 0.5)));
  const int last = std::min(u_cells - 1, static_cast<int>(std::floor(x1 - 0.5)));
  // The centre of the line at each pixel centre's u, as a position between two pixel centres along v; a
  // sum rather than a product each step, and the floor by truncation, the position being above -1 wherever
  // it is used.
  double v = y0 + slope * (first + 0.5 - x0) - 0.5;
  for (int u = first; u <= last; ++u, v += slope) {
    if (!(v > -1 && v < v_cells)) continue;
    const int lower = static_cast<int>(v + 1) - 1;
    const auto share = static_cast<float>(v - lower);
    // Pixels -1 and v_cells are the rows (or columns) outside the grid.
    const std::size_t at = static_cast<std::size_t>(lower + 1) * row + static_cast<std::size_t>(u);
    cells[at] += weight * (1 - share);
    cells[at + row] += weight * share;
  }
}

void DensityLayer::AddCurve(const Curve& curve, double shrink, double width) {
  std::size_t at = 0;
  for (const std::size_t end : curve.ends) {
    for (std::size_t k = at; k + 1 < end; ++k) {
      const Pixel a = curve.points[k];
      const Pixel b = curve.points[k + 1];
      AddLine(a.x * shrink, a.y * shrink, b.x * shrink, b.y * shrink, width);
    }
    at = end;
  }
}

void DensityLayer::Add(const DensityLayer& other) {
  for (std::size_t k = 0; k < rows_.size(); ++k) rows_[k] += other.rows_[k];
  for (std::size_t k = 0; k < columns_.size(); ++k) columns_[k] += other.columns_[k];
}

std::vector<float> DensityLayer::Held() const {
  const auto width = static_cast<std::size_t>(width_);
  const auto height = static_cast<std::size_t>(height_);
  std::vector<float> held(rows_.begin() + width_, rows_.begin() + width_ + static_cast<std::ptrdiff_t>(width * height));
  for (std::size_t top = 0; top < height; top += kBlock) {
    for (std::size_t left = 0; left < width; left += kBlock) {
      for (std::size_t x = left; x < std::min(width, left + kBlock); ++x) {
        const float* column = columns_.data() + (x + 1) * height;
        for (std::size_t y = top; y < std::min(height, top + kBlock); ++y) held[y * width + x] += column[y];
      }
    }
  }
  return held;
}

std::uint32_t DensityPixel(Colour colour, double least_alpha, double most_alpha, double share) {
  const double alpha = least_alpha + (most_alpha - least_alpha) * share;
  // Denser is darker too, down to kDarkest of the colour; then premultiplied by the opacity.
  const double shade = alpha * (1 - (1 - kDarkest) * share);
  const auto channel = [shade](std::uint8_t c) { return static_cast<std::uint32_t>(std::lround(c * shade)); };
  return static_cast<std::uint32_t>(std::lround(alpha * 255)) << 24 | channel(colour.red) << 16 |
         channel(colour.green) << 8 | channel(colour.blue);
}

std::vector<std::uint32_t> DensityLayer::Image(Colour colour, double least_alpha, double most_alpha) const {
  const std::vector<float> grid = Held();
  std::vector<float> held;
  held.reserve(grid.size() / 4);
  for (const float value : grid) {
    if (value > 0) held.push_back(value);
  }
  std::vector<std::uint32_t> image(grid.size(), 0);
  if (held.empty()) return image;
  auto log_at = [&held](double share) {
    const auto rank = static_cast<std::ptrdiff_t>(share * static_cast<double>(held.size() - 1));
    std::nth_element(held.begin(), held.begin() + rank, held.end());
    return std::log(static_cast<double>(held[static_cast<std::size_t>(rank)]));
  };
  const double sparsest = log_at(0.02);
  const double densest = log_at(0.999);
  const double range = densest > sparsest ? densest - sparsest : 1;
  for (std::size_t k = 0; k < grid.size(); ++k) {
    if (!(grid[k] > 0)) continue;
    const double share =
        std::round(std::clamp((std::log(static_cast<double>(grid[k])) - sparsest) / range, 0.0, 1.0) * kShades) /
        kShades;
    image[k] = DensityPixel(colour, least_alpha, most_alpha, share);
  }
  return image;
}

}  // namespace tambrix::picture
