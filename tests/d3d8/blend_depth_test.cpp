// Frame-buffer blending, the depth test on the 16-bit buffer, and clears.
#include "device_fixture.h"

using BlendDepthTest = DeviceTest;

// Within one scene per case, the target is cleared to the destination colour, a translucent quad
// is drawn over it and pixel (3, 3) is compared with the table.
TEST_F(BlendDepthTest, BlendFactors) {
  // Destination 0x404040; source colour 0xC08040 with alpha 0x80 (0.502).
  const struct {
    DWORD src, dst;
    // Worked as 0xRRGGBB because ReadBack masks off the top byte. For SRCALPHA/INVSRCALPHA the
    // green channel is 0.502 * 0.502 + 0.251 * 0.498 = 0.377, which is 96 or 0x60.
    uint32_t expected;
  } cases[] = {
      {D3DBLEND_ONE, D3DBLEND_ZERO, 0xC08040},
      {D3DBLEND_ZERO, D3DBLEND_ONE, 0x404040},
      {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0x806040},  // 0.753 * 0.502 + 0.251 * 0.498 = 0.503
      {D3DBLEND_SRCCOLOR, D3DBLEND_INVSRCCOLOR, 0xA06040},  // 0.753^2 + 0.251 * 0.247 = 0.629
      {D3DBLEND_ONE, D3DBLEND_ONE, 0xFFC080},               // red saturates
      {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, 0x302010},         // 0.251 * 0.753 = 0.189
      {D3DBLEND_INVSRCALPHA, D3DBLEND_SRCALPHA, 0x806040},  // 0.753 * 0.498 + 0.251 * 0.502 = 0.501
  };
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  for (const auto& c : cases) {
    device->SetRenderState(D3DRS_SRCBLEND, c.src);
    device->SetRenderState(D3DRS_DESTBLEND, c.dst);
    // The clear has to be repeated for each pair of factors; otherwise the quad would blend with
    // the previous case's result instead of 0x404040.
    Begin(0xFF404040);
    DrawScreen(Quad(0, 0, 8, 8, 0x80C08040));
    device->EndScene();
    const uint32_t got = Pixel(ReadBack(), 3, 3);
    // Channels are compared one by one so that the tolerance of 1 stays within a channel. As
    // packed values, 0x7F against 0x80 in green would differ by 256.
    for (int shift = 0; shift < 24; shift += 8)
      EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), static_cast<int>((c.expected >> shift) & 0xFF), 1)
          << c.src << "/" << c.dst << " got " << std::hex << got;
  }
}

TEST_F(BlendDepthTest, DepthOrderingWhateverTheDrawingOrder) {
  const auto nearRed = Quad(0, 0, 8, 8, 0xFFFF0000, 0.2f), farGreen = Quad(0, 0, 8, 8, 0xFF00FF00, 0.8f);
  Begin();
  DrawScreen(nearRed);
  DrawScreen(farGreen);
  device->EndScene();
  EXPECT_EQ(Pixel(ReadBack(), 4, 4), 0xFF0000u);
  // Clearing depth back to 1.0 matters here: with 0.2 left over from the first pass, green would
  // fail at once and the reversed order would prove nothing.
  Begin();
  DrawScreen(farGreen);
  DrawScreen(nearRed);
  device->EndScene();
  EXPECT_EQ(Pixel(ReadBack(), 4, 4), 0xFF0000u);

  device->SetRenderState(D3DRS_ZFUNC, D3DCMP_GREATER);
  Begin();
  // Begin leaves depth at 1.0, and no depth up to 1.0 is GREATER than that. Lowering it to 0.0
  // lets red pass (0.2 > 0.0) and then green (0.8 > 0.2).
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.0f, 0), D3D_OK);
  DrawScreen(nearRed);
  DrawScreen(farGreen);
  device->EndScene();
  EXPECT_EQ(Pixel(ReadBack(), 4, 4), 0x00FF00u);
  device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);

  // Without depth writes the test still runs, against the cleared value.
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  Begin();
  DrawScreen(nearRed);
  DrawScreen(farGreen);
  device->EndScene();
  // Red never stored its 0.2, so green compares 0.8 with the cleared 1.0, passes and covers red.
  EXPECT_EQ(Pixel(ReadBack(), 4, 4), 0x00FF00u);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);

  // Writes and LESSEQUAL are back in force, so green could only win here because the test itself
  // is off.
  device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  Begin();
  DrawScreen(nearRed);
  DrawScreen(farGreen);
  device->EndScene();
  EXPECT_EQ(Pixel(ReadBack(), 4, 4), 0x00FF00u);
}

TEST_F(BlendDepthTest, DepthHasSixteenBitsOfPrecision) {
  // Every depth in [0.5, 0.500015) stores as round(z * 65535) = 32768, so a
  // nearer quad in that range does not pass LESS; one step nearer does.
  device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
  // Scaled by 65535, the first quad's 0.50001 gives 32768.2 and 0.500002 gives 32767.6; both store
  // 32768, and equal values fail LESS. The third case lands near 32766.5, below 32768 whichever
  // way it rounds.
  const struct {
    float second;
    bool drawn;
  } cases[] = {{0.500002f, false}, {0.5f, false}, {0.5f - 1.0f / 65535.0f, true}, {0.4f, true}};
  for (const auto& c : cases) {
    Begin();
    DrawScreen(Quad(0, 0, 8, 8, 0xFFFF0000, 0.50001f));
    DrawScreen(Quad(0, 0, 8, 8, 0xFF0000FF, c.second));
    device->EndScene();
    EXPECT_EQ(Pixel(ReadBack(), 4, 4), c.drawn ? 0x0000FFu : 0xFF0000u) << c.second;
  }
}

TEST_F(BlendDepthTest, ClearsRectanglesInsideTheViewport) {
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF112233, 1.0f, 0), D3D_OK);
  // Right and bottom edges are exclusive: the first rectangle covers x 2 to 5 and y 2 to 3.
  const D3DRECT rects[] = {{2, 2, 6, 4}, {10, 10, 5, 12} /* inverted: skipped */, {30, 30, 100, 100}};
  ASSERT_EQ(device->Clear(3, rects, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0), D3D_OK);
  // A null array with count 0 clears the whole viewport, as in the first call, but a non-null
  // array with count 0 must not.
  ASSERT_EQ(device->Clear(0, rects, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);  // count 0: nothing
  auto p = ReadBack();
  EXPECT_EQ(Pixel(p, 2, 2), 0xFFFFFFu);
  EXPECT_EQ(Pixel(p, 5, 3), 0xFFFFFFu);
  EXPECT_EQ(Pixel(p, 6, 3), 0x112233u);
  // This pixel would be white if the inverted rectangle had its x edges swapped, covering x 5 to
  // 9.
  EXPECT_EQ(Pixel(p, 7, 11), 0x112233u);
  EXPECT_EQ(Pixel(p, 31, 31), 0xFFFFFFu);  // clipped to the target
  D3DVIEWPORT8 vp{4, 4, 4, 4, 0.0f, 1.0f};
  ASSERT_EQ(device->SetViewport(&vp), D3D_OK);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
  p = ReadBack();
  EXPECT_EQ(Pixel(p, 4, 4), 0x00FF00u);
  EXPECT_EQ(Pixel(p, 7, 7), 0x00FF00u);
  EXPECT_EQ(Pixel(p, 8, 8), 0x112233u);
  EXPECT_EQ(Pixel(p, 3, 4), 0x112233u);
}

TEST_F(BlendDepthTest, CopyRectsChecksEveryRectangleFirst) {
  IDirect3DSurface8 *back = nullptr, *image = nullptr, *wrong = nullptr;
  ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  ASSERT_EQ(device->CreateImageSurface(8, 8, D3DFMT_X8R8G8B8, &image), D3D_OK);
  ASSERT_EQ(device->CreateImageSurface(8, 8, D3DFMT_R5G6B5, &wrong), D3D_OK);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFABCDEF, 1.0f, 0);
  EXPECT_EQ(device->CopyRects(back, nullptr, 0, image, nullptr), D3DERR_INVALIDCALL);  // 32x32 does not fit
  // The first rectangle is valid and the second is wider than the 32-pixel source, so copying
  // while checking would leave pixels behind.
  const RECT rects[] = {{0, 0, 4, 4}, {0, 0, 40, 4}};
  const POINT points[] = {{4, 4}, {0, 0}};
  EXPECT_EQ(device->CopyRects(back, rects, 2, image, points), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->CopyRects(back, rects, 1, wrong, points), D3DERR_INVALIDCALL);  // formats differ
  D3DLOCKED_RECT lr;
  ASSERT_EQ(image->LockRect(&lr, nullptr, 0), D3D_OK);
  EXPECT_EQ(static_cast<uint32_t*>(lr.pBits)[4 * 8 + 4], 0u);  // nothing was copied
  image->UnlockRect();
  EXPECT_EQ(device->CopyRects(back, rects, 1, image, points), D3D_OK);
  ASSERT_EQ(image->LockRect(&lr, nullptr, 0), D3D_OK);
  // The comparison is unmasked: the copy carries the unused top byte along with the colour.
  EXPECT_EQ(static_cast<uint32_t*>(lr.pBits)[4 * 8 + 4], 0xFFABCDEFu);
  EXPECT_EQ(static_cast<uint32_t*>(lr.pBits)[3 * 8 + 3], 0u);
  image->UnlockRect();
  wrong->Release();
  image->Release();
  // The back buffer itself locks only when the device was made with
  // D3DPRESENTFLAG_LOCKABLE_BACKBUFFER.
  EXPECT_EQ(back->LockRect(&lr, nullptr, 0), D3DERR_INVALIDCALL);
  back->Release();
  D3DPRESENT_PARAMETERS& p = Params(kWidth, kHeight);
  // Params rebuilds the whole structure, so the flag must be set after calling it.
  p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  ASSERT_EQ(device->Reset(&p), D3D_OK);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF123456, 1.0f, 0);
  ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  ASSERT_EQ(back->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(static_cast<uint32_t*>(lr.pBits)[5] & 0xFFFFFF, 0x123456u);
  EXPECT_EQ(device->Reset(&p), D3DERR_INVALIDCALL);  // not while it is locked
  back->UnlockRect();
  back->Release();
}
