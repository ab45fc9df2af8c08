// Present: the source rectangle of the back buffer, scaled into the
// destination rectangle of the client area, clipped to both.
#include <vok_platform.h>

#include <functional>

#include "device_fixture.h"
#include "frame_buffer.h"

namespace {

// A 32 x 32 back buffer whose pixel (x, y) holds y * 256 + x.
vokd3d8::Image NumberedBackBuffer() {
  vokd3d8::Image back;
  back.Allocate(D3DFMT_X8R8G8B8, 32, 32, false);
  for (uint32_t y = 0; y < 32; ++y)
    for (uint32_t x = 0; x < 32; ++x) back.Pixels32()[y * 32 + x] = y * 256 + x;
  return back;
}

uint32_t At(const vokd3d8::PresentBlock& b, int x, int y) {
  return b.pixels[static_cast<size_t>(y) * (b.pitchBytes / 4) + x];
}

}  // namespace

TEST(PresentBlockTest, RectanglesScaleAndClip) {
  const vokd3d8::Image back = NumberedBackBuffer();
  std::vector<uint32_t> scratch;
  vokd3d8::PresentBlock b{};
  const struct {
    RECT src, dst;
    int x, y, w, h;
    // expected source pixel for block pixel (bx, by), as (sx, sy) = (ax * bx + cx) / d ...
    int sx00, sy00, sxLast, syLast;
  } cases[] = {
      // Same size: the back buffer as it is.
      {{0, 0, 32, 32}, {0, 0, 32, 32}, 0, 0, 32, 32, 0, 0, 31, 31},
      // A quarter of the back buffer doubled: destination pixel d shows source d / 2.
      {{0, 0, 16, 16}, {0, 0, 32, 32}, 0, 0, 32, 32, 0, 0, 15, 15},
      // Halved: destination pixel d shows source 2d + 1 (the nearer of the two centres).
      {{0, 0, 32, 32}, {0, 0, 16, 16}, 0, 0, 16, 16, 1, 1, 31, 31},
      // A destination hanging over the top-left corner of the client area.
      {{0, 0, 32, 32}, {-4, -6, 28, 26}, 0, 0, 28, 26, 4, 6, 31, 31},
      // A destination past the client area (40 x 40 here) on the right.
      {{0, 0, 32, 32}, {20, 10, 52, 42}, 20, 10, 20, 30, 0, 0, 19, 29},
      // A source running off the back buffer: only what maps inside is shown.
      {{16, 0, 48, 32}, {0, 0, 32, 32}, 0, 0, 16, 32, 16, 0, 31, 31},
      {{-8, -8, 24, 24}, {0, 0, 64, 64}, 16, 16, 24, 24, 0, 0, 11, 11},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(vokd3d8::BuildPresentBlock(back, c.src, c.dst, 40, 40, scratch, b));
    EXPECT_EQ(b.x, c.x);
    EXPECT_EQ(b.y, c.y);
    ASSERT_EQ(b.width, c.w);
    ASSERT_EQ(b.height, c.h);
    EXPECT_EQ(At(b, 0, 0), static_cast<uint32_t>(c.sy00 * 256 + c.sx00)) << c.dst.left << "," << c.dst.right;
    EXPECT_EQ(At(b, c.w - 1, c.h - 1), static_cast<uint32_t>(c.syLast * 256 + c.sxLast));
  }
  // The doubled quarter: every source pixel shows as a 2 x 2 block.
  ASSERT_TRUE(vokd3d8::BuildPresentBlock(back, {0, 0, 16, 16}, {0, 0, 32, 32}, 40, 40, scratch, b));
  EXPECT_EQ(At(b, 5, 9), 4u * 256 + 2);
  // Nothing to show: empty or wholly outside.
  EXPECT_FALSE(vokd3d8::BuildPresentBlock(back, {0, 0, 32, 32}, {40, 0, 60, 20}, 40, 40, scratch, b));
  EXPECT_FALSE(vokd3d8::BuildPresentBlock(back, {40, 0, 60, 20}, {0, 0, 20, 20}, 40, 40, scratch, b));
  EXPECT_FALSE(vokd3d8::BuildPresentBlock(back, {0, 0, 0, 32}, {0, 0, 20, 20}, 40, 40, scratch, b));
}

// A scaled block large enough to be split between bands: the same block
// from any number of bands, and each pixel the nearest source pixel.
TEST(PresentBlockTest, ScaledBlocksAreTheSameFromAnyNumberOfBands) {
  const vokd3d8::Image back = NumberedBackBuffer();
  const RECT src{3, 1, 29, 30}, dst{-7, 5, 413, 331};  // 420 x 326 of 26 x 29, clipped to 400 x 300
  std::vector<uint32_t> one;
  vokd3d8::PresentBlock b{};
  ASSERT_TRUE(vokd3d8::BuildPresentBlock(back, src, dst, 400, 300, one, b));
  ASSERT_EQ(b.width, 400);
  ASSERT_EQ(b.height, 295);
  for (int y = 0; y < b.height; y += 37)
    for (int x = 0; x < b.width; x += 41) {
      const int dx = x + 7, dy = y;  // from the destination's corner
      const uint32_t sx = static_cast<uint32_t>(3 + (2 * dx + 1) * 26 / (2 * 420));
      const uint32_t sy = static_cast<uint32_t>(1 + (2 * dy + 1) * 29 / (2 * 326));
      ASSERT_EQ(At(b, x, y), sy * 256 + sx) << x << "," << y;
    }
  for (int bands : {2, 3, 7}) {
    vokd3d8::BandWorkers workers(bands, bands);
    std::vector<uint32_t> shared;
    vokd3d8::PresentBlock c{};
    ASSERT_TRUE(vokd3d8::BuildPresentBlock(back, src, dst, 400, 300, shared, c, &workers));
    EXPECT_TRUE(shared == one) << bands << " bands";
  }
}

using PresentTest = DeviceTest;

TEST_F(PresentTest, SucceedsWhateverTheWindowDoesWithThePixels) {
  // The window system stand-in has no window here; the device is fine.
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  const RECT src{0, 0, 16, 16}, dst{-5, -5, 100, 60};
  EXPECT_EQ(device->Present(&src, &dst, nullptr, nullptr), D3D_OK);
  const RECT huge{0, 0, 0x7FFFFFFF, 10};
  EXPECT_EQ(device->Present(&huge, &dst, nullptr, nullptr), D3DERR_INVALIDCALL);
}

// Presents into a window of the window-system stand-in: after every
// unscaled present of the whole back buffer the client area holds exactly
// the back buffer, whatever came between (partial and scaled presents,
// locks, resets, another device), though a present of the same block again
// copies only what changed.
class PresentToWindowTest : public ::testing::Test {
 protected:
  static constexpr UINT kSide = 32;

  void SetUp() override {
    window = PopupWindow("present test", kSide, kSide);
    ASSERT_NE(window, nullptr);
    d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    for (IDirect3DDevice8** device : {&first, &second}) {
      D3DPRESENT_PARAMETERS p = WindowedParams(kSide, kSide);
      p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
      p.hDeviceWindow = window;
      ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_REF, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, device),
                D3D_OK);
    }
  }

  void TearDown() override {
    if (first) first->Release();
    if (second) second->Release();
    if (d3d) d3d->Release();
    DestroyWindow(window);
  }

  // A frame: cleared, with a square of the colour at (x, y).
  static void Frame(IDirect3DDevice8* device, float x, float y, DWORD colour) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000040, 1.0f, 0);
    device->BeginScene();
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    const struct {
      float x, y, z, rhw;
      DWORD colour;
    } v[6] = {{x, y, 0.5f, 1, colour},     {x + 8, y, 0.5f, 1, colour},     {x, y + 8, 0.5f, 1, colour},
              {x, y + 8, 0.5f, 1, colour}, {x + 8, y, 0.5f, 1, colour},     {x + 8, y + 8, 0.5f, 1, colour}};
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof v[0]);
    device->EndScene();
  }

  static std::vector<uint32_t> BackBuffer(IDirect3DDevice8* device) {
    // Read through a copy: a lock of the back buffer would count as a change.
    IDirect3DSurface8* back = nullptr;
    IDirect3DSurface8* image = nullptr;
    EXPECT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    EXPECT_EQ(device->CreateImageSurface(kSide, kSide, D3DFMT_X8R8G8B8, &image), D3D_OK);
    EXPECT_EQ(device->CopyRects(back, nullptr, 0, image, nullptr), D3D_OK);
    D3DLOCKED_RECT lr;
    EXPECT_EQ(image->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    std::vector<uint32_t> pixels(kSide * kSide);
    for (UINT y = 0; y < kSide; ++y)
      std::memcpy(&pixels[y * kSide], static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch, kSide * 4);
    image->UnlockRect();
    image->Release();
    back->Release();
    return pixels;
  }

  std::vector<uint32_t> Client() const {
    std::vector<uint32_t> pixels(kSide * kSide);
    int w = 0, h = 0;
    EXPECT_TRUE(VokPlatform_ReadClient(window, &w, &h, pixels.data(), pixels.size()));
    EXPECT_EQ(w, static_cast<int>(kSide));
    return pixels;
  }

  HWND window = nullptr;
  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* first = nullptr;
  IDirect3DDevice8* second = nullptr;
};

TEST_F(PresentToWindowTest, TheClientHoldsTheBackBufferAfterEveryWholePresent) {
  const RECT half{0, 0, 16, 16}, whole{0, 0, kSide, kSide};
  struct Case {
    const char* name;
    std::function<void()> between;  // after a first frame at (2, 2) was presented
  };
  const Case cases[] = {
      {"a frame with the square elsewhere", [this] { Frame(first, 20, 18, 0x00FF0000); }},
      {"a present of a quarter, then the square moves",
       [&, this] {
         Frame(first, 20, 18, 0x00FF0000);
         first->Present(&half, &half, nullptr, nullptr);
         Frame(first, 10, 2, 0x0000FF00);
       }},
      {"a scaled present, then no change",
       [&, this] { first->Present(&half, &whole, nullptr, nullptr); }},
      {"a pixel written through a lock",
       [this] {
         IDirect3DSurface8* back = nullptr;
         first->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
         D3DLOCKED_RECT lr;
         ASSERT_EQ(back->LockRect(&lr, nullptr, 0), D3D_OK);
         static_cast<uint32_t*>(lr.pBits)[31] = 0x00123456;
         back->UnlockRect();
         back->Release();
       }},
      {"a reset", [this] {
         D3DPRESENT_PARAMETERS p = WindowedParams(kSide, kSide);
         p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
         p.hDeviceWindow = window;
         ASSERT_EQ(first->Reset(&p), D3D_OK);
       }},
      {"another device presents into the window", [this] {
         Frame(second, 20, 20, 0x000000FF);
         second->Present(nullptr, nullptr, nullptr, nullptr);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frame(first, 2, 2, 0x00FFFFFF);
    ASSERT_EQ(first->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    ASSERT_EQ(Client(), BackBuffer(first));
    c.between();
    ASSERT_EQ(first->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(Client(), BackBuffer(first));
  }
}
