#include "picture/cairo_calls.h"

#include <dlfcn.h>

namespace tambrix::picture {

namespace {

// The loader names the file before its reason, as a path where it found one ("/usr/lib/libcairo.so.2:
// undefined symbol: cairo_arc"); the failure names the library apart, so only the reason is kept.
std::string LoaderReason(std::string_view library) {
  const char* said = dlerror();
  std::string_view reason = said == nullptr ? "unknown reason" : said;
  const std::size_t colon = reason.find(": ");
  if (colon != std::string_view::npos && reason.substr(0, colon).ends_with(library)) {
    const std::string_view file = reason.substr(0, colon);
    if (file.size() == library.size() || file[file.size() - library.size() - 1] == '/') {
      reason.remove_prefix(colon + 2);
    }
  }
  return std::string(reason);
}

struct Loaded {
  CairoCalls calls;
  bool complete = false;
  std::string failure;
};

Loaded& TheLoaded() {
  static Loaded loaded;
  return loaded;
}

}  // namespace

std::string LoadCairoCalls(const char* library, CairoCalls& calls) {
  // Never closed: fonts the library has opened stay with it until the process ends, and a library once
  // opened stays in the process whether or not its handle is closed.
  void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return LoaderReason(library);
  dlerror();
#define TAMBRIX_CAIRO_LOOK_UP(name)                                                     \
  calls.name = reinterpret_cast<decltype(calls.name)>(dlsym(handle, "cairo_" #name)); \
  if (calls.name == nullptr) return LoaderReason(library);
  TAMBRIX_CAIRO_CALLS(TAMBRIX_CAIRO_LOOK_UP)
#undef TAMBRIX_CAIRO_LOOK_UP
  return {};
}

const CairoCalls* LoadedCairo() {
  Loaded& loaded = TheLoaded();
  if (!loaded.complete) {
    loaded.failure = LoadCairoCalls(kCairoLibrary, loaded.calls);
    loaded.complete = loaded.failure.empty();
  }
  return loaded.complete ? &loaded.calls : nullptr;
}

std::string_view CairoLoadFailure() { return TheLoaded().failure; }

}  // namespace tambrix::picture
