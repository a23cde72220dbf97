// The picture's own PNG writer read back by the drawing library's reader: the very pixels it was given, for
// images of one pixel, of odd sizes, with rows padded beyond their pixels, of noise that deflates poorly and
// of flat colours that deflate well.

#include "picture/png_file.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace tambrix::picture {

namespace {

struct Reader {
  const std::string* bytes;
  std::size_t at = 0;
};

cairo_status_t Read(void* closure, unsigned char* data, unsigned int length) {
  auto* reader = static_cast<Reader*>(closure);
  if (reader->at + length > reader->bytes->size()) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, reader->bytes->data() + reader->at, length);
  reader->at += length;
  return CAIRO_STATUS_SUCCESS;
}

TEST(PngFile, TheLibrarysReaderGetsTheSamePixels) {
  const struct {
    const char* label;
    int width;
    int height;
    int padding;  // bytes after a row's pixels
    bool noise;
  } cases[] = {
      {"one pixel", 1, 1, 0, true},       {"odd sizes", 7, 3, 0, true},   {"padded rows", 5, 4, 12, true},
      {"a noisy strip", 1600, 40, 0, true}, {"flat colours", 1600, 300, 0, false},
  };
  std::mt19937 random(7);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const int stride = 4 * c.width + c.padding;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(stride) * static_cast<std::size_t>(c.height), 0xA5);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const std::uint32_t pixel = c.noise ? random() : (x / 200 + y / 100) % 2 == 0 ? 0xFFC6DBEB : 0xFFF4F1E8;
        std::memcpy(&pixels[static_cast<std::size_t>(y * stride + 4 * x)], &pixel, 4);
      }
    }
    std::string file = "kept";
    ASSERT_TRUE(AppendPng(pixels.data(), c.width, c.height, stride, file));
    ASSERT_EQ(file.substr(0, 4), "kept");
    const std::string png = file.substr(4);
    Reader reader{&png};
    cairo_surface_t* read = cairo_image_surface_create_from_png_stream(Read, &reader);
    ASSERT_EQ(cairo_surface_status(read), CAIRO_STATUS_SUCCESS);
    ASSERT_EQ(reader.at, png.size());  // read to its end, nothing after it
    EXPECT_EQ(cairo_image_surface_get_width(read), c.width);
    EXPECT_EQ(cairo_image_surface_get_height(read), c.height);
    cairo_surface_flush(read);
    const unsigned char* data = cairo_image_surface_get_data(read);
    const int read_stride = cairo_image_surface_get_stride(read);
    std::size_t different = 0;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        std::uint32_t given = 0;
        std::uint32_t got = 0;
        std::memcpy(&given, &pixels[static_cast<std::size_t>(y * stride + 4 * x)], 4);
        std::memcpy(&got, data + y * read_stride + 4 * x, 4);
        different += (given & 0xFFFFFF) != (got & 0xFFFFFF) || got >> 24 != 0xFF ? 1 : 0;
      }
    }
    EXPECT_EQ(different, 0u);
    cairo_surface_destroy(read);
  }
}

}  // namespace

}  // namespace tambrix::picture
