/*
 * Chooses once how client images reach the screen, then carries each image there.
 * ChoosePresentPath combines the environment setting, a look for GPU device nodes and, where
 * needed, a trial renderer into a PresentChoice. Each WindowPresenter is built from that choice
 * and falls back to the window surface if its own renderer cannot be made. The choice has to come
 * before the first real window, since it holds window creation flags and may set an SDL hint.
 * After that, Show sends each image down one of the two paths, and only the texture path keeps
 * anything between calls.
 */
#include "sdl_present.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "state.h"

namespace vok::win32 {
namespace {

constexpr unsigned kGlRenderer = 0x1F01;  // glGetString's GL_RENDERER
using GetStringFn = const unsigned char* (*)(unsigned);

// Compares only the first six characters, so "opengles2" matches as well as "opengl".
bool IsOpenGl(const char* rendererName) { return std::strncmp(rendererName, "opengl", 6) == 0; }

// Asks SDL for an accelerated renderer on a hidden probe window and
// describes it; false when there is none.
bool ProbeRenderer(PresentChoice* choice, bool* software) {
  SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN);
  if (!probe) return false;
  bool found = false;
  // Index -1 lets SDL pick the first driver that offers acceleration.
  if (SDL_Renderer* renderer = SDL_CreateRenderer(probe, -1, SDL_RENDERER_ACCELERATED)) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) == 0) {
      // Stays null for renderers that are not OpenGL, which are then judged by SDL's name alone.
      const char* gl = nullptr;
      // The OpenGL renderers leave their context current.
      if (IsOpenGl(info.name))
        if (auto getString = reinterpret_cast<GetStringFn>(SDL_GL_GetProcAddress("glGetString")))
          gl = reinterpret_cast<const char*>(getString(kGlRenderer));
      *software = IsSoftwareRenderer(info.name, gl);
      // SDL tells the renderer's name but not its index, so the index is looked up by name; real
      // windows then get the same driver as the probe. Without a match it stays -1 and SDL chooses
      // again.
      for (int i = 0, n = SDL_GetNumRenderDrivers(); i < n; ++i) {
        SDL_RendererInfo driver;
        if (SDL_GetRenderDriverInfo(i, &driver) == 0 && std::strcmp(driver.name, info.name) == 0) {
          choice->driver = i;
          break;
        }
      }
      // A window made without the OpenGL flag would be made again by the
      // OpenGL renderers, under a new X window.
      choice->windowFlags = IsOpenGl(info.name) ? SDL_WINDOW_OPENGL : 0;
      found = true;
    }
    SDL_DestroyRenderer(renderer);
  }
  SDL_DestroyWindow(probe);
  return found;
}

}  // namespace

bool HasGpuDeviceNode(const char* devFolder) {
  namespace fs = std::filesystem;
  // Takes the place of exceptions: a missing or unreadable folder counts as having no node.
  std::error_code error;
  const fs::path dev(devFolder);
  if (fs::exists(dev / "nvidiactl", error)) return true;
  // Without a "dri" folder the error is set and the loop never starts. Names such as "card0" and
  // "renderD128" match, while "by-path" does not.
  for (fs::directory_iterator it(dev / "dri", error), end; !error && it != end; it.increment(error)) {
    std::string name = it->path().filename().string();
    if (name.rfind("card", 0) == 0 || name.rfind("renderD", 0) == 0) return true;
  }
  return false;
}

bool IsSoftwareRenderer(const char* rendererName, const char* glRenderer) {
  if (rendererName && std::strcmp(rendererName, "software") == 0) return true;
  // No OpenGL string means nothing more to test, so the renderer counts as a hardware one.
  if (!glRenderer) return false;
  std::string gl(glRenderer);
  // Lower case on both sides, so "Software Rasterizer" matches the entry "software rasterizer".
  std::transform(gl.begin(), gl.end(), gl.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* name : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader"})
    if (gl.find(name) != std::string::npos) return true;
  return false;
}

// Writes the path only for the two known words; otherwise it keeps the caller's value, so
// automatic has to be looked at first.
bool ParsePresentPath(const char* value, bool* automatic, PresentPath* path) {
  *automatic = value == nullptr || *value == '\0';
  if (*automatic) return true;
  if (std::strcmp(value, "surface") == 0) *path = PresentPath::kSurface;
  else if (std::strcmp(value, "texture") == 0) *path = PresentPath::kTexture;
  else return false;
  return true;
}

PresentChoice ChoosePresentPath() {
  const char* value = std::getenv("VOK_SDL_PRESENT");
  bool automatic = true;
  PresentPath forced = PresentPath::kSurface;
  if (!ParsePresentPath(value, &automatic, &forced)) {
    std::fprintf(stderr, "window: VOK_SDL_PRESENT=%s is not surface or texture; choosing by the display\n", value);
    automatic = true;
  }
  PresentChoice choice;
  // A forced texture path is probed even without a device node, while the automatic choice skips
  // the cost of the probe there.
  if ((automatic && HasGpuDeviceNode("/dev")) || (!automatic && forced == PresentPath::kTexture)) {
    bool software = true;
    bool found = ProbeRenderer(&choice, &software);
    // Set even if the probe found nothing, since trying may already have loaded a driver; the
    // caller reopens the video subsystem on this flag.
    choice.probed = true;
    // A software renderer is accepted only when the texture path was forced.
    if (found && (!automatic || !software)) choice.path = PresentPath::kTexture;
    if (!found && !automatic)
      std::fprintf(stderr, "window: no accelerated SDL renderer (%s); presenting through the window surface\n",
                   SDL_GetError());
  }
  if (choice.path == PresentPath::kSurface) {
    // A rejected probe leaves its driver and flags behind. If it found llvmpipe, windowFlags holds
    // SDL_WINDOW_OPENGL, which surface windows must not get.
    choice.driver = -1;
    choice.windowFlags = 0;
    // SDL would otherwise back the window surface with a texture of its own
    // renderer, which is the path this one avoids.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
  }
  return choice;
}

void CopyImageToSurface(const ClientImage& image, SDL_Surface* surface) {
  // Just after a resize the two sizes can differ: an 800 by 600 image on a 640 by 700 surface
  // copies 640 by 600.
  int width = std::min(surface->w, image.width);
  int height = std::min(surface->h, image.height);
  if (width <= 0 || height <= 0) return;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  // The step between source rows is the full image width, not the clipped one: 3200 bytes for a
  // width of 800, even when only 2560 are copied.
  const int sourcePitch = image.width * 4;
  if (surface->format->format == SDL_PIXELFORMAT_RGB888) {
    const auto* from = reinterpret_cast<const unsigned char*>(image.pixels.data());
    auto* to = static_cast<unsigned char*>(surface->pixels);
    // Copied row by row because the surface's pitch may include padding.
    for (int y = 0; y < height; ++y)
      std::memcpy(to + static_cast<size_t>(y) * surface->pitch, from + static_cast<size_t>(y) * sourcePitch,
                  static_cast<size_t>(width) * 4);
  } else {
    SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_RGB888, image.pixels.data(), sourcePitch,
                      surface->format->format, surface->pixels, surface->pitch);
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
}

// The window is borrowed and must outlive the presenter. A null renderer_ is what selects the
// surface path in Show, for a surface choice and for a failed renderer alike.
WindowPresenter::WindowPresenter(SDL_Window* window, const PresentChoice& choice) : window_(window) {
  if (choice.path != PresentPath::kTexture) return;
  renderer_ = SDL_CreateRenderer(window, choice.driver, SDL_RENDERER_ACCELERATED);
  if (!renderer_)
    std::fprintf(stderr, "window: SDL cannot make a renderer (%s); presenting through the window surface\n",
                 SDL_GetError());
}

WindowPresenter::~WindowPresenter() {
  // The texture belongs to the renderer, so it goes first.
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
}

void WindowPresenter::Show(const ClientImage& image) {
  // An image that has not been given a size yet has no pixels to show.
  if (image.width == 0 || image.height == 0) return;
  if (renderer_) ShowTexture(image);
  else ShowSurface(image);
}

void WindowPresenter::ShowSurface(const ClientImage& image) {
  // Asked for at every present: a resize frees the surface SDL had.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return;
  CopyImageToSurface(image, surface);
  SDL_UpdateWindowSurface(window_);
}

void WindowPresenter::ShowTexture(const ClientImage& image) {
  // The texture is reused until the image size changes; a failed creation leaves it null, so the
  // next present tries again.
  if (!texture_ || textureWidth_ != image.width || textureHeight_ != image.height) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, image.width,
                                 image.height);
    textureWidth_ = texture_ ? image.width : 0;
    textureHeight_ = texture_ ? image.height : 0;
    if (!texture_) return;
    // The top byte of each pixel is unused and must not act as alpha, so blending is off.
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  }
  SDL_UpdateTexture(texture_, nullptr, image.pixels.data(), image.width * 4);
  // Clears what the image does not cover: a 640 by 480 image in an 800 by 600 window leaves black
  // to its right and below.
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  // The target has the image's own size, so nothing is stretched while the window and image sizes
  // differ.
  SDL_Rect at{0, 0, image.width, image.height};
  SDL_RenderCopy(renderer_, texture_, nullptr, &at);
  SDL_RenderPresent(renderer_);
}

}  // namespace vok::win32
