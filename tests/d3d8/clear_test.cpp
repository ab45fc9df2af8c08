// Clears leave every pixel of their rectangle at the value, whatever was
// drawn, locked, copied or partly cleared since the previous clear.
#include <functional>
#include <string>

#include "device_fixture.h"

namespace {

constexpr D3DCOLOR kBlue = 0x000000FF, kRed = 0x00FF0000, kGreen = 0x0000FF00;

class ClearTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    D3DPRESENT_PARAMETERS& p = Params(kWidth, kHeight);
    p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    ASSERT_EQ(device->Reset(&p), D3D_OK);
  }

  void SetViewport(DWORD x, DWORD y, DWORD w, DWORD h) {
    D3DVIEWPORT8 vp{x, y, w, h, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(&vp), D3D_OK);
  }

  // Draws a red square over [4, 24) x [4, 24) at depth z.
  void DrawSquare(float z = 0.5f) {
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    DrawScreen(Quad(4, 4, 24, 24, kRed, z));
    ASSERT_EQ(device->EndScene(), D3D_OK);
  }

  void ClearColour(D3DCOLOR colour, const D3DRECT* rect = nullptr) {
    ASSERT_EQ(device->Clear(rect ? 1 : 0, rect, D3DCLEAR_TARGET, colour, 1.0f, 0), D3D_OK);
  }
};

TEST_F(ClearTest, AWholeClearLeavesOnlyItsColour) {
  struct Case {
    const char* name;
    std::function<void()> between;  // after the first clear and a draw
  };
  const Case cases[] = {
      {"nothing more", [] {}},
      {"a clear of part of the square",
       [this] {
         const D3DRECT r{0, 0, 10, 10};
         ClearColour(kBlue, &r);
       }},
      {"a clear to another colour, then a second draw",
       [this] {
         ClearColour(kGreen);
         DrawSquare();
       }},
      {"a clear inside a smaller viewport",
       [this] {
         SetViewport(0, 0, 16, 16);
         ClearColour(kBlue);
         SetViewport(0, 0, kWidth, kHeight);
       }},
      {"a pixel written through a lock, outside the square",
       [this] {
         IDirect3DSurface8* back = nullptr;
         ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
         D3DLOCKED_RECT lr;
         ASSERT_EQ(back->LockRect(&lr, nullptr, 0), D3D_OK);
         const uint32_t green = kGreen;
         std::memcpy(static_cast<uint8_t*>(lr.pBits) + 30 * lr.Pitch + 4 * 30, &green, 4);
         back->UnlockRect();
         back->Release();
       }},
      {"an image copied into the back buffer, outside the square",
       [this] {
         IDirect3DSurface8* back = nullptr;
         IDirect3DSurface8* image = nullptr;
         ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
         ASSERT_EQ(device->CreateImageSurface(4, 4, D3DFMT_X8R8G8B8, &image), D3D_OK);
         D3DLOCKED_RECT lr;
         ASSERT_EQ(image->LockRect(&lr, nullptr, 0), D3D_OK);
         for (int y = 0; y < 4; ++y) std::fill_n(reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch), 4, kGreen);
         image->UnlockRect();
         const POINT at{26, 26};
         ASSERT_EQ(device->CopyRects(image, nullptr, 0, back, &at), D3D_OK);
         image->Release();
         back->Release();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearColour(kBlue);
    DrawSquare();
    c.between();
    ClearColour(kBlue);
    const std::vector<uint32_t> pixels = ReadBack();
    int wrong = 0;
    for (uint32_t p : pixels) wrong += p != kBlue;
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(ClearTest, APartClearKeepsWhatLiesOutsideIt) {
  ClearColour(kBlue);
  DrawSquare();
  const D3DRECT r{0, 0, 10, 10};
  ClearColour(kBlue, &r);
  const std::vector<uint32_t> pixels = ReadBack();
  EXPECT_EQ(Pixel(pixels, 5, 5), kBlue);
  EXPECT_EQ(Pixel(pixels, 12, 12), kRed);
  EXPECT_EQ(Pixel(pixels, 5, 12), kRed);
  EXPECT_EQ(Pixel(pixels, 28, 28), kBlue);
}

// A square drawn behind where the first one wrote depth shows only once
// depth was cleared there.
TEST_F(ClearTest, DepthClearsReachWhatWasDrawn) {
  struct Case {
    const char* name;
    std::function<void()> clears;
    uint32_t centre;  // the pixel at (14, 14) after the green square at depth 0.6
  };
  const Case cases[] = {
      {"depth cleared to far", [this] { device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0); }, kGreen},
      {"depth not cleared", [] {}, kRed},
      {"depth cleared near, then far",
       [this] {
         device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.0f, 0);
         device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
       },
       kGreen},
      {"depth cleared far in a corner only",
       [this] {
         const D3DRECT r{0, 0, 8, 8};
         device->Clear(1, &r, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
       },
       kRed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlue, 1.0f, 0), D3D_OK);
    DrawSquare(0.2f);
    c.clears();
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    DrawScreen(Quad(4, 4, 24, 24, kGreen, 0.6f));
    ASSERT_EQ(device->EndScene(), D3D_OK);
    const std::vector<uint32_t> pixels = ReadBack();
    EXPECT_EQ(Pixel(pixels, 14, 14), c.centre);
    EXPECT_EQ(Pixel(pixels, 2, 2), kBlue);
  }
}

// A new back buffer is black and a new depth buffer far, before any clear
// and around a first clear of part of it, whether it is small or large
// enough to be stored in whole pages, and after the buffers of the same size
// before it were drawn on; a whole clear then reaches every pixel.
TEST_F(ClearTest, NewBuffersAreBlackAndFar) {
  struct Case {
    const char* name;
    UINT width, height;
    bool nearCorner;  // depth cleared to near over [0, 8) x [0, 8) first
  };
  const Case cases[] = {
      {"small, no clear", kWidth, kHeight, false},
      {"small, a near corner", kWidth, kHeight, true},
      {"large, no clear", 640, 480, false},
      {"large, a near corner", 640, 480, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    D3DPRESENT_PARAMETERS& p = Params(c.width, c.height);
    p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    ASSERT_EQ(device->Reset(&p), D3D_OK);
    EXPECT_EQ(ReadBack(), std::vector<uint32_t>(size_t{c.width} * c.height, 0u));
    if (c.nearCorner) {
      const D3DRECT r{0, 0, 8, 8};
      ASSERT_EQ(device->Clear(1, &r, D3DCLEAR_ZBUFFER, 0, 0.0f, 0), D3D_OK);
    }
    DrawSquare(0.9f);
    const std::vector<uint32_t> pixels = ReadBack();
    EXPECT_EQ(Pixel(pixels, 5, 5), c.nearCorner ? 0u : kRed);
    EXPECT_EQ(Pixel(pixels, 12, 12), kRed);
    EXPECT_EQ(Pixel(pixels, 28, 28), 0u);
    EXPECT_EQ(Pixel(pixels, c.width - 1, c.height - 1), 0u);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlue, 0.0f, 0), D3D_OK);
    EXPECT_EQ(ReadBack(), std::vector<uint32_t>(size_t{c.width} * c.height, kBlue));
  }
}

}  // namespace
