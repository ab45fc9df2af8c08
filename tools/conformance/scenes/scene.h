// scene.h - the conformance scenes: small Direct3D 8 programs that draw one
// thing the viewer relies on. The same sources build against the platform's
// headers (mingw-w64, run under a real implementation to make the reference
// images) and against this project's stand-ins (compared with those images).
#ifndef VOK_CONFORMANCE_SCENE_H
#define VOK_CONFORMANCE_SCENE_H

#include <windows.h>
#include <d3d8.h>

#include <stdint.h>

#include <string>
#include <vector>

namespace conformance {

// An image read back from a surface: X8R8G8B8 values, top row first.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

// The window and device a scene draws with. The host creates both before the
// scene runs and reads the back buffer afterwards, unless the scene filled
// `result` itself (a scene that looks at the window instead).
struct SceneRun {
  HWND window = nullptr;
  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* device = nullptr;
  D3DPRESENT_PARAMETERS params{};
  D3DDEVTYPE deviceType = D3DDEVTYPE_HAL;
  Image result;
  bool resultFilled = false;
};

// How a scene's image is compared with its reference.
enum class Rounding {
  Exact,    // plain fills: one step per channel
  Filtered  // filtering or blending rounds: two steps per channel
};

struct SceneInfo {
  const char* name;
  const char* what;  // one line: what the scene draws
  Rounding rounding;
  bool edgesCount;        // true: every pixel is compared, edges included
  bool copySwap;          // true: the device is made with D3DSWAPEFFECT_COPY
  bool (*run)(SceneRun&);  // draws; false when a device call failed
};

// Every scene, in a fixed order.
const std::vector<SceneInfo>& AllScenes();
const SceneInfo* FindScene(const std::string& name);

// The client area and back buffer size every scene starts with.
constexpr int kSceneSize = 256;

// Creates the window and the device, runs the scene and reads its image.
// Returns false (with a reason in `error`) when any step fails.
bool RunScene(const SceneInfo& scene, Image& image, std::string& error, D3DDEVTYPE* usedType = nullptr);

// Reads the device's first back buffer through an image surface.
bool ReadBackBuffer(IDirect3DDevice8* device, Image& image);

// Copies the window's client area as presented, where the host can
// (hosts that cannot return false).
bool CaptureClientArea(HWND window, int width, int height, Image& image);

// Lets pending window messages through.
void PumpMessages();

// The image as an 8-bit RGB PNG (stored deflate blocks, no compression).
bool WritePng(const Image& image, const char* path);

}  // namespace conformance

#endif  // VOK_CONFORMANCE_SCENE_H
