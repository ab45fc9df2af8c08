// How presented pixels reach an SDL window. Two paths:
//   surface   the window's own surface (SDL_GetWindowSurface and
//             SDL_UpdateWindowSurface; shared memory images under X11), with
//             SDL's texture framebuffer turned off. No GPU work at all.
//   texture   a streaming texture drawn by an accelerated SDL renderer.
// The texture path only pays where the renderer runs on a GPU; through a
// software OpenGL (Mesa's llvmpipe on a machine without a GPU) it costs many
// times the surface path. The rule:
//   - VOK_SDL_PRESENT=surface or texture forces a path;
//   - with no GPU device node (/dev/dri/card*, /dev/dri/renderD*,
//     /dev/nvidiactl) no renderer can run on a GPU: surface, without asking;
//   - otherwise a hidden probe window asks SDL for an accelerated renderer;
//     texture when there is one and it is not a software rasteriser (SDL's
//     "software" renderer, or an OpenGL renderer whose GL_RENDERER names
//     llvmpipe, softpipe, swrast or a "Software Rasterizer"); else surface.
//     The probe loads the OpenGL driver: tens of milliseconds at start-up.
// Both paths put every pixel of the client image into the window unchanged.
#ifndef VOK_WIN32_SDL_PRESENT_H
#define VOK_WIN32_SDL_PRESENT_H

#include <SDL.h>

#include <string>

namespace vok::win32 {

struct ClientImage;

enum class PresentPath { kSurface, kTexture };

struct PresentChoice {
  PresentPath path = PresentPath::kSurface;
  int driver = -1;            // the SDL render driver index for the texture path
  Uint32 windowFlags = 0;     // flags new windows need for that driver
  bool probed = false;        // a probe window and renderer were made
};

// Whether the device folder (normally "/dev") holds a node of a GPU driver.
bool HasGpuDeviceNode(const char* devFolder);

// Whether a renderer is a software rasteriser: SDL's renderer name, and for
// OpenGL renderers the driver's GL_RENDERER string (may be null).
bool IsSoftwareRenderer(const char* rendererName, const char* glRenderer);

// The path from VOK_SDL_PRESENT's value: "surface", "texture", or null / empty
// for automatic. False for any other value.
bool ParsePresentPath(const char* value, bool* automatic, PresentPath* path);

// Decides once per display, after SDL's video subsystem is up; prints a
// one-line note on standard error when VOK_SDL_PRESENT is not understood or
// a forced texture path cannot be had.
PresentChoice ChoosePresentPath();

// Copies the image into the surface's top-left corner, clipped to both:
// straight row copies when the surface is X8R8G8B8, else one conversion.
void CopyImageToSurface(const ClientImage& image, SDL_Surface* surface);
// The same for the pixels of the image inside part only.
void CopyImageToSurface(const ClientImage& image, SDL_Surface* surface, const SDL_Rect& part);

// One window's present path.
class WindowPresenter {
 public:
  WindowPresenter(SDL_Window* window, const PresentChoice& choice);
  ~WindowPresenter();
  WindowPresenter(const WindowPresenter&) = delete;
  WindowPresenter& operator=(const WindowPresenter&) = delete;

  void Show(const ClientImage& image);
  // Only the pixels inside changed differ from the image of the previous
  // Show; where the window still holds that image, only they are sent.
  void Show(const ClientImage& image, const SDL_Rect& changed);

 private:
  void ShowSurface(const ClientImage& image, const SDL_Rect& changed);
  void ShowTexture(const ClientImage& image, const SDL_Rect& changed);

  SDL_Window* window_;
  // The surface that holds the whole image of the previous Show, if any.
  SDL_Surface* shownSurface_ = nullptr;
  int shownWidth_ = 0, shownHeight_ = 0;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0;
  int textureHeight_ = 0;
};

}  // namespace vok::win32

#endif  // VOK_WIN32_SDL_PRESENT_H
