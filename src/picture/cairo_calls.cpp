#include "picture/cairo_calls.h"

#include <dlfcn.h>

namespace tambrix::picture {

namespace {

// The library's name with its interface version: what the build's header was written for.
constexpr const char* kLibrary = "libcairo.so.2";

const CairoCalls* Load() {
  // Never closed: fonts the library has opened stay with it until the process ends.
  void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  static CairoCalls calls;
  bool complete = true;
#define TAMBRIX_CAIRO_LOOK_UP(name)                                                   \
  calls.name = reinterpret_cast<decltype(calls.name)>(dlsym(library, "cairo_" #name)); \
  complete = complete && calls.name != nullptr;
  TAMBRIX_CAIRO_CALLS(TAMBRIX_CAIRO_LOOK_UP)
#undef TAMBRIX_CAIRO_LOOK_UP
  return complete ? &calls : nullptr;
}

}  // namespace

const CairoCalls* LoadedCairo() {
  static const CairoCalls* const loaded = Load();
  return loaded;
}

}  // namespace tambrix::picture
