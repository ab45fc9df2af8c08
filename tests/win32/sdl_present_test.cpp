// The real window's present path without a display: which renderers count as
// software, the variable that forces a path, and the copy of the client image
// into window surfaces of the surface's own layout and format.
#include "sdl_present.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "state.h"

namespace {

using vok::win32::ClientImage;
using vok::win32::CopyImageToSurface;
using vok::win32::HasGpuDeviceNode;
using vok::win32::IsSoftwareRenderer;
using vok::win32::ParsePresentPath;
using vok::win32::PresentPath;

TEST(SdlPresent, SoftwareRenderersAreToldFromHardwareOnes) {
  struct Case {
    const char* renderer;
    const char* gl;
    bool software;
  };
  const Case cases[] = {
      {"software", nullptr, true},
      {"opengl", "llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"opengles2", "softpipe", true},
      {"opengl", "Software Rasterizer", true},
      {"opengl", "Mesa DRI swrast", true},
      {"opengl", "zink (llvmpipe (LLVM 15.0.6, 256 bits))", true},
      {"opengles2", "ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero)))", true},
      // A GPU driver that names LLVM, its shader compiler, is still a GPU.
      {"opengl", "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
      {"opengl", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"opengl", "NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
      {"direct3d11", nullptr, false},
      {"opengl", nullptr, false},  // unreadable: SDL's word that it is accelerated stands
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsSoftwareRenderer(c.renderer, c.gl), c.software) << c.renderer << " / " << (c.gl ? c.gl : "(none)");
}

TEST(SdlPresent, OnlyTheNodesOfGpuDriversCountAsAGpu) {
  namespace fs = std::filesystem;
  struct Case {
    std::vector<const char*> files;  // under the device folder
    bool gpu;
  };
  const Case cases[] = {
      {{}, false},
      {{"dri/by-path/pci-0000:00:02.0-card", "null", "fb0"}, false},  // links' folder, a framebuffer
      {{"dri/card0"}, true},
      {{"dri/renderD128"}, true},
      {{"nvidiactl"}, true},
      {{"nvidia-caps/nvidia-cap1"}, false},
  };
  const fs::path root = fs::temp_directory_path() / ("vok-dev-" + std::to_string(getpid()));
  for (const Case& c : cases) {
    fs::remove_all(root);
    fs::create_directories(root);
    std::string shown;
    for (const char* file : c.files) {
      fs::create_directories((root / file).parent_path());
      std::ofstream(root / file).put('\n');
      shown += std::string(file) + " ";
    }
    EXPECT_EQ(HasGpuDeviceNode(root.c_str()), c.gpu) << "[" << shown << "]";
  }
  fs::remove_all(root);
  EXPECT_FALSE(HasGpuDeviceNode(root.c_str()));  // no folder at all
}

TEST(SdlPresent, TheVariableForcesAPathOrLeavesTheChoiceToTheDisplay) {
  struct Case {
    const char* value;
    bool understood;
    bool automatic;
    PresentPath path;
  };
  const Case cases[] = {
      {nullptr, true, true, PresentPath::kSurface},     {"", true, true, PresentPath::kSurface},
      {"surface", true, false, PresentPath::kSurface},  {"texture", true, false, PresentPath::kTexture},
      {"Texture", false, true, PresentPath::kSurface},  {"gpu", false, true, PresentPath::kSurface},
      {"surface ", false, true, PresentPath::kSurface},
  };
  for (const Case& c : cases) {
    bool automatic = true;
    PresentPath path = PresentPath::kSurface;
    const char* shown = c.value ? c.value : "(unset)";
    ASSERT_EQ(ParsePresentPath(c.value, &automatic, &path), c.understood) << shown;
    if (!c.understood) continue;
    EXPECT_EQ(automatic, c.automatic) << shown;
    if (!c.automatic) {
      EXPECT_EQ(path, c.path) << shown;
    }
  }
}

// A 3 x 2 client image whose pixels all differ, the unused top byte too.
ClientImage SmallImage() {
  ClientImage image;
  image.Resize(3, 2);
  const uint32_t pixels[] = {0xAB112233u, 0x00445566u, 0x7F778899u, 0x00AABBCCu, 0x01DDEEFFu, 0x00102030u};
  image.pixels.assign(std::begin(pixels), std::end(pixels));
  return image;
}

constexpr uint32_t kUntouched = 0xDEADBEEFu;

// A surface over memory of our own, rows padded by `pad` pixels, filled with
// kUntouched so that any write outside the copied rectangle shows.
struct Target {
  Target(int w, int h, int pad, Uint32 format)
      : pitch(w + pad), memory(static_cast<size_t>(pitch) * h, kUntouched),
        surface(SDL_CreateRGBSurfaceWithFormatFrom(memory.data(), w, h, 32, pitch * 4, format)) {}
  ~Target() { SDL_FreeSurface(surface); }
  uint32_t At(int x, int y) const { return memory[static_cast<size_t>(y) * pitch + x]; }
  int pitch;
  std::vector<uint32_t> memory;
  SDL_Surface* surface;
};

TEST(SdlPresent, MatchingSurfacesGetTheImageRowByRowWithinTheirPitch) {
  ClientImage image = SmallImage();
  // Wider and taller than the image, with padded rows: each row lands at its
  // own pitch, and nothing beyond the image is written.
  Target big(4, 3, 2, SDL_PIXELFORMAT_RGB888);
  ASSERT_NE(big.surface, nullptr) << SDL_GetError();
  CopyImageToSurface(image, big.surface);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < big.pitch; ++x) {
      uint32_t want = (x < 3 && y < 2) ? image.pixels[static_cast<size_t>(y) * 3 + x] : kUntouched;
      EXPECT_EQ(big.At(x, y), want) << x << ", " << y;
    }
  // Smaller than the image: clipped to the surface.
  Target small(2, 1, 1, SDL_PIXELFORMAT_RGB888);
  ASSERT_NE(small.surface, nullptr) << SDL_GetError();
  CopyImageToSurface(image, small.surface);
  EXPECT_EQ(small.At(0, 0), image.pixels[0]);
  EXPECT_EQ(small.At(1, 0), image.pixels[1]);
  EXPECT_EQ(small.At(2, 0), kUntouched);
}

TEST(SdlPresent, OtherSurfaceFormatsGetTheSameColours) {
  ClientImage image = SmallImage();
  for (Uint32 format : {SDL_PIXELFORMAT_ABGR8888, SDL_PIXELFORMAT_BGR888, SDL_PIXELFORMAT_ARGB8888}) {
    Target target(3, 2, 1, format);
    ASSERT_NE(target.surface, nullptr) << SDL_GetError();
    CopyImageToSurface(image, target.surface);
    for (int i = 0; i < 6; ++i) {
      Uint8 r = 0, g = 0, b = 0;
      SDL_GetRGB(target.At(i % 3, i / 3), target.surface->format, &r, &g, &b);
      uint32_t got = (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | b;
      EXPECT_EQ(got, image.pixels[static_cast<size_t>(i)] & 0xFFFFFFu) << SDL_GetPixelFormatName(format) << " #" << i;
    }
    EXPECT_EQ(target.At(3, 0), kUntouched) << SDL_GetPixelFormatName(format);
  }
}

}  // namespace
