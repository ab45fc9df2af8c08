/*
 * Decides whether windows show their pixels through the window surface or through an accelerated
 * renderer's texture, and then carries out that choice. ChoosePresentPath combines the environment
 * setting, the device folder and, where needed, a probe window into a PresentChoice, which each
 * WindowPresenter takes at construction. From then on a non-null renderer_ means the texture path
 * and a null one the surface path. Both paths remember what they last sent, so that a Show with a
 * changed rectangle can send only that part.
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
// Last: SDL calls go through the pointers of the library loaded on demand.
#include "sdl_lazy.h"

namespace vok::win32 {
namespace {

constexpr unsigned kGlRenderer = 0x1F01;  // glGetString's GL_RENDERER
using GetStringFn = const unsigned char* (*)(unsigned);

// A prefix test, so "opengles2" counts as well as "opengl".
bool IsOpenGl(const char* rendererName) { return std::strncmp(rendererName, "opengl", 6) == 0; }

// Asks SDL for an accelerated renderer on a hidden probe window and
// describes it; false when there is none.
bool ProbeRenderer(PresentChoice* choice, bool* software) {
  SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN);
  if (!probe) return false;
  bool found = false;
  if (SDL_Renderer* renderer = SDL_CreateRenderer(probe, -1, SDL_RENDERER_ACCELERATED)) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) == 0) {
      const char* gl = nullptr;
      // The OpenGL renderers leave their context current.
      if (IsOpenGl(info.name))
        if (auto getString = reinterpret_cast<GetStringFn>(SDL_GL_GetProcAddress("glGetString")))
          gl = reinterpret_cast<const char*>(getString(kGlRenderer));
      *software = IsSoftwareRenderer(info.name, gl);
      // SDL_CreateRenderer takes a driver by index, but the renderer reports only its name, so the
      // index is found by comparing names. With no match it stays -1, which lets SDL pick a driver
      // itself.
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
  // With an error code, a missing dri folder gives an end iterator and so the answer false, not an
  // exception.
  std::error_code error;
  const fs::path dev(devFolder);
  if (fs::exists(dev / "nvidiactl", error)) return true;
  for (fs::directory_iterator it(dev / "dri", error), end; !error && it != end; it.increment(error)) {
    std::string name = it->path().filename().string();
    // rfind from position 0 tests the start of the name: "card0" and "renderD128" match, "by-path"
    // does not.
    if (name.rfind("card", 0) == 0 || name.rfind("renderD", 0) == 0) return true;
  }
  return false;
}

bool IsSoftwareRenderer(const char* rendererName, const char* glRenderer) {
  if (rendererName && std::strcmp(rendererName, "software") == 0) return true;
  if (!glRenderer) return false;
  std::string gl(glRenderer);
  // Lower case on this side lets "Software Rasterizer" match its entry in the list. The unsigned
  // char parameter keeps bytes above 127 from reaching tolower as negative values.
  std::transform(gl.begin(), gl.end(), gl.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* name : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader"})
    if (gl.find(name) != std::string::npos) return true;
  return false;
}

// Writes path only for the two recognised words. An unknown value returns false with automatic
// already set to false, so the caller has to put it back to true.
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
  // A forced texture path is probed even without a GPU device node; a forced surface path never
  // makes the probe window.
  if ((automatic && HasGpuDeviceNode("/dev")) || (!automatic && forced == PresentPath::kTexture)) {
    bool software = true;
    bool found = ProbeRenderer(&choice, &software);
    choice.probed = true;
    // Forcing the texture path accepts a software rasteriser too; only the automatic choice turns
    // one down.
    if (found && (!automatic || !software)) choice.path = PresentPath::kTexture;
    if (!found && !automatic)
      std::fprintf(stderr, "window: no accelerated SDL renderer (%s); presenting through the window surface\n",
                   SDL_GetError());
  }
  if (choice.path == PresentPath::kSurface) {
    // The probe may have filled these in for a renderer that was then turned down, for example
    // OpenGL on llvmpipe. Clearing them keeps the OpenGL flag off windows that will use their
    // surface.
    choice.driver = -1;
    choice.windowFlags = 0;
    // SDL would otherwise back the window surface with a texture of its own
    // renderer, which is the path this one avoids.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
  }
  return choice;
}

void CopyImageToSurface(const ClientImage& image, SDL_Surface* surface) {
  CopyImageToSurface(image, surface, SDL_Rect{0, 0, image.width, image.height});
}

void CopyImageToSurface(const ClientImage& image, SDL_Surface* surface, const SDL_Rect& part) {
  // Clips to part, image and surface at once. For a 640 x 400 image, a 600 x 400 surface and part
  // {590, 10, 100, 20}, x runs from 590 to 600 and y from 10 to 30: 10 columns by 20 rows.
  const int x0 = std::max(part.x, 0), y0 = std::max(part.y, 0);
  const int x1 = std::min({surface->w, image.width, part.x + part.w});
  const int y1 = std::min({surface->h, image.height, part.y + part.h});
  if (x0 >= x1 || y0 >= y1) return;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  const size_t sourcePitch = static_cast<size_t>(image.width) * 4;
  // Offsets are in bytes: pixel (590, 10) of an image 640 wide starts at 10 * 2560 + 590 * 4 =
  // 27960.
  const auto* from = reinterpret_cast<const unsigned char*>(image.pixels.data()) + y0 * sourcePitch + x0 * 4;
  auto* to = static_cast<unsigned char*>(surface->pixels) + static_cast<size_t>(y0) * surface->pitch +
             static_cast<size_t>(x0) * surface->format->BytesPerPixel;
  // Despite its name this SDL format has 32 bits per pixel, the image's own layout. Rows are
  // copied singly because the surface's pitch may be wider than its pixels.
  if (surface->format->format == SDL_PIXELFORMAT_RGB888) {
    for (int y = y0; y < y1; ++y, from += sourcePitch, to += surface->pitch)
      std::memcpy(to, from, static_cast<size_t>(x1 - x0) * 4);
  } else {
    SDL_ConvertPixels(x1 - x0, y1 - y0, SDL_PIXELFORMAT_RGB888, from, static_cast<int>(sourcePitch),
                      surface->format->format, to, surface->pitch);
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
}

WindowPresenter::WindowPresenter(SDL_Window* window, const PresentChoice& choice) : window_(window) {
  if (choice.path != PresentPath::kTexture) return;
  // On failure renderer_ stays null, which by itself sends later Shows down the surface path.
  renderer_ = SDL_CreateRenderer(window, choice.driver, SDL_RENDERER_ACCELERATED);
  if (!renderer_)
    std::fprintf(stderr, "window: SDL cannot make a renderer (%s); presenting through the window surface\n",
                 SDL_GetError());
}

WindowPresenter::~WindowPresenter() {
  // The texture goes first: destroying a renderer also frees its textures, and the pointer would
  // then dangle.
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
}

void WindowPresenter::Show(const ClientImage& image) {
  shownSurface_ = nullptr;  // the window needs every pixel again
  // No image is -1 wide, so ShowTexture makes a new texture and uploads the whole image.
  textureWidth_ = textureHeight_ = -1;
  Show(image, SDL_Rect{0, 0, image.width, image.height});
}

void WindowPresenter::Show(const ClientImage& image, const SDL_Rect& changed) {
  if (image.width == 0 || image.height == 0) return;
  if (renderer_) ShowTexture(image, changed);
  else ShowSurface(image, changed);
}

void WindowPresenter::ShowSurface(const ClientImage& image, const SDL_Rect& changed) {
  // Asked for at every present: a resize frees the surface SDL had.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return;
  // A difference in the surface pointer, its size or the image's size leads to the full copy
  // below.
  const bool holdsImage = surface == shownSurface_ && surface->w == shownWidth_ && surface->h == shownHeight_ &&
                          image.width == surface->w && image.height == surface->h;
  if (holdsImage) {
    SDL_Rect part;
    const SDL_Rect whole{0, 0, image.width, image.height};
    // A change wholly outside the image leaves nothing to send, and clipping keeps the rectangle
    // within the surface.
    if (SDL_IntersectRect(&changed, &whole, &part) == SDL_TRUE) {
      CopyImageToSurface(image, surface, part);
      SDL_UpdateWindowSurfaceRects(window_, &part, 1);
    }
    return;
  }
  CopyImageToSurface(image, surface);
  SDL_UpdateWindowSurface(window_);
  // Only a surface of the image's size holds all of it; another is copied whole each time.
  shownSurface_ = surface;
  shownWidth_ = surface->w;
  shownHeight_ = surface->h;
}

void WindowPresenter::ShowTexture(const ClientImage& image, const SDL_Rect& changed) {
  // Starts as the whole image, which a new texture needs; only a texture that is kept narrows it
  // to the change.
  SDL_Rect part{0, 0, image.width, image.height};
  if (!texture_ || textureWidth_ != image.width || textureHeight_ != image.height) {
    if (texture_ && (textureWidth_ != image.width || textureHeight_ != image.height)) {
      SDL_DestroyTexture(texture_);
      texture_ = nullptr;
    }
    if (!texture_)
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, image.width,
                                   image.height);
    textureWidth_ = texture_ ? image.width : 0;
    textureHeight_ = texture_ ? image.height : 0;
    if (!texture_) return;
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  } else {
    const SDL_Rect whole = part;
    // An empty part skips the upload, but the frame is still drawn and presented.
    if (SDL_IntersectRect(&changed, &whole, &part) != SDL_TRUE) part = SDL_Rect{0, 0, 0, 0};
  }
  // The offset counts pixels while the pitch counts bytes: part {20, 10} of an image 640 wide
  // starts at element 6420, with a pitch of 2560.
  if (part.w > 0 && part.h > 0)
    SDL_UpdateTexture(texture_, &part, image.pixels.data() + static_cast<size_t>(part.y) * image.width + part.x,
                      image.width * 4);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  // The back buffer's contents are not kept across a present, so each frame is cleared and drawn
  // in full. Where the window is larger than the image, the margin stays black.
  SDL_RenderClear(renderer_);
  // Drawn at the image's own size from the top-left corner, not stretched to the window, which
  // matches the surface path.
  SDL_Rect at{0, 0, image.width, image.height};
  SDL_RenderCopy(renderer_, texture_, nullptr, &at);
  SDL_RenderPresent(renderer_);
}

}  // namespace vok::win32
