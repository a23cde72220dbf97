#pragma once
// The drawing library, loaded when the first picture is drawn rather than when the program starts: linked
// in, its libraries (fonts, images, the window system's) are loaded at every start, a run without a picture
// included, which then starts some milliseconds later. Its header gives the functions' types, so each call
// is checked by the compiler as a linked call would be.

#include <cairo-svg.h>
#include <cairo.h>

#include <string>
#include <string_view>

namespace tambrix::picture {

// Every function the picture draws with, by its name without the library's prefix.
#define TAMBRIX_CAIRO_CALLS(CALL) \
  CALL(arc) \
  CALL(clip) \
  CALL(close_path) \
  CALL(create) \
  CALL(destroy) \
  CALL(fill) \
  CALL(fill_preserve) \
  CALL(get_fill_rule) \
  CALL(get_line_cap) \
  CALL(get_source) \
  CALL(get_target) \
  CALL(image_surface_create) \
  CALL(image_surface_create_for_data) \
  CALL(image_surface_get_data) \
  CALL(image_surface_get_height) \
  CALL(image_surface_get_stride) \
  CALL(image_surface_get_width) \
  CALL(line_to) \
  CALL(move_to) \
  CALL(new_sub_path) \
  CALL(paint) \
  CALL(pattern_set_filter) \
  CALL(rectangle) \
  CALL(restore) \
  CALL(save) \
  CALL(scale) \
  CALL(select_font_face) \
  CALL(set_fill_rule) \
  CALL(set_font_size) \
  CALL(set_line_cap) \
  CALL(set_line_join) \
  CALL(set_line_width) \
  CALL(set_source_rgba) \
  CALL(set_source_surface) \
  CALL(show_text) \
  CALL(status) \
  CALL(stroke) \
  CALL(stroke_preserve) \
  CALL(surface_destroy) \
  CALL(surface_finish) \
  CALL(surface_flush) \
  CALL(surface_mark_dirty) \
  CALL(surface_set_device_offset) \
  CALL(surface_status) \
  CALL(svg_surface_create_for_stream) \
  CALL(svg_surface_set_document_unit) \
  CALL(text_extents) \
  CALL(text_path) \
  CALL(translate)

struct CairoCalls {
#define TAMBRIX_CAIRO_MEMBER(name) decltype(&::cairo_##name) name = nullptr;
  TAMBRIX_CAIRO_CALLS(TAMBRIX_CAIRO_MEMBER)
#undef TAMBRIX_CAIRO_MEMBER
};

// The library's file, as the loader looks it up: the name with its interface version, what the build's
// header was written for.
inline constexpr const char* kCairoLibrary = "libcairo.so.2";

// The library's functions, loaded at the first call that finds them all and kept for the life of the
// process; none when the library or one of its functions is not there, and the next call tries again (the
// library may have been installed meanwhile).
const CairoCalls* LoadedCairo();

// Why the last look for the library failed, in the loader's words without the library's file in front
// ("cannot open shared object file: No such file or directory"); empty once it is loaded.
std::string_view CairoLoadFailure();

// One look for `library`'s functions into `calls`: the loader's reason when the library or one of them is
// not there (then `calls` is incomplete), else empty. `library` is looked up as the loader looks up names.
std::string LoadCairoCalls(const char* library, CairoCalls& calls);

}  // namespace tambrix::picture
