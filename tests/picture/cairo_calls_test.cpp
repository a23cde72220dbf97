// The drawing library's loading: the loader's reason for a library it cannot load, without the file in front,
// so that the alert can name the library once and say why.

#include "picture/cairo_calls.h"

#include <gtest/gtest.h>

#include <string>

namespace tambrix::picture {
namespace {

TEST(LoadCairoCalls, GivesTheLoadersReasonWithoutTheFile) {
  const struct {
    const char* library;
    std::string reason;
  } cases[] = {
      {"libtambrix-none.so.1", "cannot open shared object file: No such file or directory"},
      // A library that is there but holds none of the functions, found as a path.
      {"libm.so.6", "undefined symbol: cairo_arc"},
      {kCairoLibrary, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.library);
    CairoCalls calls;
    EXPECT_EQ(LoadCairoCalls(c.library, calls), c.reason);
    EXPECT_EQ(calls.text_path != nullptr, c.reason.empty());
  }
}

TEST(LoadedCairo, IsCompleteAndHasNoFailure) {
  ASSERT_NE(LoadedCairo(), nullptr);
  EXPECT_NE(LoadedCairo()->show_text, nullptr);
  EXPECT_EQ(CairoLoadFailure(), "");
}

}  // namespace
}  // namespace tambrix::picture
