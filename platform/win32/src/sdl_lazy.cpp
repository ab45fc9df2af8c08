// Loads SDL2 on demand and looks its functions up (sdl_lazy.h).
#include "sdl_lazy.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace vok::win32 {
namespace {

// The run-time name of the SDL2 library the build was made against.
constexpr const char* kSdlLibrary = "libSDL2-2.0.so.0";

void* g_sdl = nullptr;
std::string g_failure;

}  // namespace

bool LoadSdl(std::string* why) {
  static std::once_flag once;
  std::call_once(once, [] {
    g_sdl = dlopen(kSdlLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!g_sdl) {
      const char* error = dlerror();
      g_failure = std::string("SDL2 cannot be loaded: ") + (error ? error : kSdlLibrary);
    }
  });
  if (!g_sdl && why) *why = g_failure;
  return g_sdl != nullptr;
}

void* SdlFunction(const char* name) {
  void* function = LoadSdl(nullptr) ? dlsym(g_sdl, name) : nullptr;
  if (!function) {
    std::fprintf(stderr, "window: %s has no %s\n", kSdlLibrary, name);
    std::abort();
  }
  return function;
}

}  // namespace vok::win32
