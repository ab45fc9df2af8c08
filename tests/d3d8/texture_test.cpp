// Texture stage 0: operations and arguments, the result without a texture,
// point and linear filtering, address modes, mip levels and stored formats.
#include "device_fixture.h"

class TextureTest : public DeviceTest {
 protected:
  // A texture whose levels hold the given A8R8G8B8 pixels.
  IDirect3DTexture8* Make(UINT w, UINT h, const std::vector<std::vector<uint32_t>>& levels) {
    IDirect3DTexture8* t = nullptr;
    EXPECT_EQ(device->CreateTexture(w, h, static_cast<UINT>(levels.size()), 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t),
              D3D_OK);
    for (UINT l = 0; l < levels.size(); ++l) {
      D3DLOCKED_RECT lr;
      EXPECT_EQ(t->LockRect(l, &lr, nullptr, 0), D3D_OK);
      const UINT lw = std::max(1u, w >> l), lh = std::max(1u, h >> l);
      for (UINT y = 0; y < lh; ++y)
        std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch, levels[l].data() + y * lw, lw * 4);
      t->UnlockRect(l);
    }
    return t;
  }

  // An 8 x 8 pixel quad at the top left with u, v from 0 to (us, vs).
  std::vector<uint32_t> DrawTextured(IDirect3DTexture8* t, float us = 1.0f, float vs = 1.0f,
                                     DWORD colour = 0xFFFFFFFF) {
    device->SetTexture(0, t);
    std::vector<ScreenVertex> q = {{0, 0, 0.5f, 1, colour, 0, 0},   {8, 0, 0.5f, 1, colour, us, 0},
                                   {0, 8, 0.5f, 1, colour, 0, vs},  {0, 8, 0.5f, 1, colour, 0, vs},
                                   {8, 0, 0.5f, 1, colour, us, 0},  {8, 8, 0.5f, 1, colour, us, vs}};
    Begin();
    DrawScreen(q);
    device->EndScene();
    device->SetTexture(0, nullptr);
    return ReadBack();
  }
};

TEST_F(TextureTest, PointSamplingPicksTheTexelUnderThePixelCentre) {
  IDirect3DTexture8* t = Make(2, 2, {{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}});
  const auto p = DrawTextured(t);
  // u at pixel x is x / 8: texel 0 for x < 4, texel 1 from x = 4 on.
  EXPECT_EQ(Pixel(p, 0, 0), 0xFF0000u);
  EXPECT_EQ(Pixel(p, 3, 3), 0xFF0000u);
  EXPECT_EQ(Pixel(p, 4, 0), 0x00FF00u);
  EXPECT_EQ(Pixel(p, 0, 4), 0x0000FFu);
  EXPECT_EQ(Pixel(p, 7, 7), 0xFFFFFFu);
  // u from 0 to 2 repeats the texture (wrap), or stops at its edge (clamp).
  auto wrapped = DrawTextured(t, 2.0f, 2.0f);
  EXPECT_EQ(Pixel(wrapped, 2, 0), 0x00FF00u);
  EXPECT_EQ(Pixel(wrapped, 4, 0), 0xFF0000u);
  device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  auto clamped = DrawTextured(t, 2.0f, 2.0f);
  EXPECT_EQ(Pixel(clamped, 2, 0), 0x00FF00u);
  EXPECT_EQ(Pixel(clamped, 6, 0), 0x00FF00u);
  EXPECT_EQ(t->Release(), 0u);
}

TEST_F(TextureTest, LinearFilteringBlendsTheFourNearestTexels) {
  IDirect3DTexture8* t = Make(2, 1, {{0xFF000000, 0xFFFFFFFF}});
  device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  // Texel space x = u * 2 - 0.5 = px / 4 - 0.5.
  auto p = DrawTextured(t);
  EXPECT_NEAR(static_cast<int>(Pixel(p, 2, 0) & 0xFF), 0, 1);     // on texel 0
  EXPECT_NEAR(static_cast<int>(Pixel(p, 3, 0) & 0xFF), 64, 1);    // a quarter of the way
  EXPECT_NEAR(static_cast<int>(Pixel(p, 5, 0) & 0xFF), 191, 1);   // three quarters
  EXPECT_NEAR(static_cast<int>(Pixel(p, 0, 0) & 0xFF), 128, 1);   // wraps to texel 1 on the left
  EXPECT_NEAR(static_cast<int>(Pixel(p, 7, 0) & 0xFF), 191, 1);   // and to texel 0 on the right
  device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  p = DrawTextured(t);
  EXPECT_EQ(Pixel(p, 0, 0) & 0xFF, 0u);
  EXPECT_EQ(Pixel(p, 7, 0) & 0xFF, 255u);
  t->Release();
}

TEST_F(TextureTest, MipLevelsFollowTheFootprint) {
  const uint32_t red = 0xFFFF0000, green = 0xFF00FF00, blue = 0xFF0000FF;
  IDirect3DTexture8* t = Make(4, 4, {std::vector<uint32_t>(16, red), std::vector<uint32_t>(4, green), {blue}});
  EXPECT_EQ(t->GetLevelCount(), 3u);
  // u from 0 to 4 over 8 pixels: two texels of level 0 per pixel, lod 1.
  EXPECT_EQ(Pixel(DrawTextured(t, 4, 4), 4, 4), 0xFF0000u);  // no mip filter: level 0
  device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_POINT);
  EXPECT_EQ(Pixel(DrawTextured(t, 4, 4), 4, 4), 0x00FF00u);
  EXPECT_EQ(Pixel(DrawTextured(t, 8, 8), 4, 4), 0x0000FFu);  // lod 2
  EXPECT_EQ(Pixel(DrawTextured(t, 0.5f, 0.5f), 4, 4), 0xFF0000u);  // magnified
  device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
  const uint32_t half = Pixel(DrawTextured(t, 5.656854f, 5.656854f), 4, 4);  // lod 1.5
  EXPECT_NEAR(static_cast<int>((half >> 8) & 0xFF), 128, 2);
  EXPECT_NEAR(static_cast<int>(half & 0xFF), 128, 2);
  device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
  device->SetTextureStageState(0, D3DTSS_MAXMIPLEVEL, 1);
  EXPECT_EQ(Pixel(DrawTextured(t, 0.5f, 0.5f), 4, 4), 0x00FF00u);  // the largest level used is 1
  t->Release();
}

TEST_F(TextureTest, StageOperationsAndTheResultWithoutATexture) {
  IDirect3DTexture8* t = Make(1, 1, {{0x80804080}});
  const DWORD vertex = 0x40FF8080;
  // The viewer's setup: colour and alpha are texture x diffuse.
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  // 0x80 * 0xFF / 255 = 128, 0x40 * 0x80 / 255 = 32.1, 0x80 * 0x80 / 255 = 64.25
  EXPECT_EQ(Pixel(DrawTextured(t, 1, 1, vertex), 2, 2), 0x802040u);
  // Without a texture the stage passes the diffuse colour through.
  EXPECT_EQ(Pixel(DrawTextured(nullptr, 1, 1, vertex), 2, 2), 0xFF8080u);
  // ... and the diffuse alpha: blended over white, alpha 0x40.
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetTexture(0, nullptr);
  std::vector<ScreenVertex> q = Quad(0, 0, 8, 8, vertex);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFF, 1.0f, 0), D3D_OK);
  device->BeginScene();
  DrawScreen(q);
  device->EndScene();
  // 255 * a + 255 * (1 - a) for red; 128 * a + 255 * (1 - a) = 223 for green and blue.
  const uint32_t blended = Pixel(ReadBack(), 2, 2);
  EXPECT_EQ(blended >> 16, 0xFFu);
  EXPECT_NEAR(static_cast<int>(blended & 0xFF), 223, 1);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);

  const struct {
    DWORD op, arg1, arg2;
    uint32_t expected;
  } cases[] = {
      {D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0x804080},
      {D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFF8080},
      {D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_DIFFUSE, 0x7FBF7F},
      {D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE, D3DTA_DIFFUSE, 0x808080},
      {D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFF8080},  // stage 0 disabled: the diffuse colour
  };
  for (const auto& c : cases) {
    device->SetTextureStageState(0, D3DTSS_COLOROP, c.op);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, c.arg1);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, c.arg2);
    EXPECT_EQ(Pixel(DrawTextured(t, 1, 1, vertex), 2, 2), c.expected) << c.op << " " << c.arg1;
  }
  t->Release();
}

TEST_F(TextureTest, StoredFormatsDecodeForSampling) {
  const struct {
    D3DFORMAT format;
    std::vector<uint8_t> texel;  // the bytes of the top-left texel, or of the first block
    uint32_t expected;
  } cases[] = {
      {D3DFMT_X8R8G8B8, {0x33, 0x22, 0x11, 0x00}, 0x112233},
      {D3DFMT_R5G6B5, {0x00, 0xF8}, 0xFF0000},
      {D3DFMT_R5G6B5, {0xE0, 0x07}, 0x00FF00},
      {D3DFMT_A1R5G5B5, {0x1F, 0x80}, 0x0000FF},
      {D3DFMT_A4R4G4B4, {0x0F, 0xF0}, 0x0000FF},
      // DXT1: colour 0 red, colour 1 blue, every index 2: (2 red + blue) / 3.
      {D3DFMT_DXT1, {0x00, 0xF8, 0x1F, 0x00, 0xAA, 0xAA, 0xAA, 0xAA}, 0xAA0055},
      // DXT5: alpha block then a colour block, colour 0 green for every texel.
      {D3DFMT_DXT5, {0xFF, 0x00, 0, 0, 0, 0, 0, 0, 0xE0, 0x07, 0x00, 0x00, 0, 0, 0, 0}, 0x00FF00},
  };
  for (const auto& c : cases) {
    IDirect3DTexture8* t = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, c.format, D3DPOOL_MANAGED, &t), D3D_OK);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
    std::memcpy(lr.pBits, c.texel.data(), c.texel.size());
    t->UnlockRect(0);
    EXPECT_EQ(Pixel(DrawTextured(t, 0.2f, 0.2f), 1, 1), c.expected) << c.format;
    t->Release();
  }
}
