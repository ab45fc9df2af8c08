// Texture scenes: a 4 x 4 texture of sixteen colours under point and linear
// filters with wrap and clamp addressing, and a mip chain with one flat colour
// per level drawn at known minifications.
#include "scene_util.h"
#include "scenes.h"

namespace conformance {
namespace {

DWORD Sixteen(UINT, UINT x, UINT y) {
  static const DWORD colors[16] = {0xFFE02020, 0xFF20E020, 0xFF2020E0, 0xFFE0E020, 0xFFE020E0, 0xFF20E0E0,
                                   0xFFF0F0F0, 0xFF101010, 0xFF808080, 0xFFC06020, 0xFF2060C0, 0xFF60C020,
                                   0xFF602080, 0xFF208060, 0xFF806020, 0xFFA0A0E0};
  return colors[(y % 4) * 4 + (x % 4)];
}

// Level k is flat; neighbouring levels differ by 32 or 64 per channel.
DWORD LevelColor(UINT level, UINT, UINT) {
  const DWORD r = 16 + 32 * level, g = 224 - 32 * level, b = 128 + (level % 2) * 64;
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

bool TextureStage(IDirect3DDevice8* d, IDirect3DTexture8* texture, DWORD filter, DWORD mip, DWORD address) {
  SCENE_CHECK(d->SetRenderState(D3DRS_LIGHTING, FALSE));
  SCENE_CHECK(d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE));
  SCENE_CHECK(d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE));
  SCENE_CHECK(d->SetTexture(0, texture));
  SCENE_CHECK(d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1));
  SCENE_CHECK(d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE));
  SCENE_CHECK(d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1));
  SCENE_CHECK(d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE));
  SCENE_CHECK(d->SetTextureStageState(0, D3DTSS_MAGFILTER, filter));
  SCENE_CHECK(d->SetTextureStageState(0, D3DTSS_MINFILTER, filter));
  SCENE_CHECK(d->SetTextureStageState(0, D3DTSS_MIPFILTER, mip));
  SCENE_CHECK(d->SetTextureStageState(0, D3DTSS_ADDRESSU, address));
  SCENE_CHECK(d->SetTextureStageState(0, D3DTSS_ADDRESSV, address));
  return true;
}

// The whole target shows u and v from -0.5 to 1.5: the texture four times
// over with wrap, its edge texels stretched outwards with clamp.
bool Sixteens(SceneRun& run, DWORD filter, DWORD address) {
  IDirect3DDevice8* d = run.device;
  IDirect3DTexture8* texture = MakeTexture(d, 4, 1, Sixteen);
  if (!texture) return false;
  bool ok = TextureStage(d, texture, filter, D3DTEXF_NONE, address) && BeginFrame(d, 0xFF000000) &&
            ScreenTexQuad(d, 0, 0, kSceneSize, kSceneSize, -0.5f, -0.5f, 1.5f, 1.5f) &&
            SUCCEEDED(d->EndScene());
  d->SetTexture(0, nullptr);
  texture->Release();
  return ok;
}

}  // namespace

bool SceneTexPointWrap(SceneRun& run) { return Sixteens(run, D3DTEXF_POINT, D3DTADDRESS_WRAP); }
bool SceneTexLinearClamp(SceneRun& run) { return Sixteens(run, D3DTEXF_LINEAR, D3DTADDRESS_CLAMP); }
bool SceneTexLinearWrap(SceneRun& run) { return Sixteens(run, D3DTEXF_LINEAR, D3DTADDRESS_WRAP); }

// A 64 x 64 mip chain on 56-pixel quads in a 4 x 4 grid; each quad spans
// `ratio` texels per pixel in u (and `ratioV` in v), so its level of detail is
// log2 of the larger.
// Row 0: point mips at LOD 1, 2, 3, 4. Row 1: point mips at LOD 1.58, 1.32,
// 2.58, 0.26. Row 2: linear mips at LOD 1.5, 1.75, 1.25, 2.5. Row 3: linear
// mips and linear filtering at LOD 1 and 2, then 4 by 2 texels per pixel, then
// magnification.
bool SceneTexMip(SceneRun& run) {
  IDirect3DDevice8* d = run.device;
  IDirect3DTexture8* texture = MakeTexture(d, 64, 0, LevelColor);
  if (!texture) return false;
  struct Cell {
    float ratio, ratioV;
  };
  const Cell cells[4][4] = {{{2, 2}, {4, 4}, {8, 8}, {16, 16}},
                            {{3, 3}, {2.5f, 2.5f}, {6, 6}, {1.2f, 1.2f}},
                            {{2.8284271f, 2.8284271f}, {3.3635857f, 3.3635857f}, {2.3784142f, 2.3784142f},
                             {5.6568542f, 5.6568542f}},
                            {{2, 2}, {4, 4}, {4, 2}, {0.5f, 0.5f}}};
  bool ok = TextureStage(d, texture, D3DTEXF_POINT, D3DTEXF_POINT, D3DTADDRESS_WRAP) && BeginFrame(d, 0xFF000000);
  for (int row = 0; ok && row < 4; ++row) {
    const DWORD mip = row < 2 ? D3DTEXF_POINT : D3DTEXF_LINEAR;
    const DWORD filter = row < 3 ? D3DTEXF_POINT : D3DTEXF_LINEAR;
    ok = SUCCEEDED(d->SetTextureStageState(0, D3DTSS_MIPFILTER, mip)) &&
         SUCCEEDED(d->SetTextureStageState(0, D3DTSS_MINFILTER, filter)) &&
         SUCCEEDED(d->SetTextureStageState(0, D3DTSS_MAGFILTER, filter));
    for (int col = 0; ok && col < 4; ++col) {
      const Cell& c = cells[row][col];
      const int x0 = col * 64 + 4, y0 = row * 64 + 4;
      const float u1 = c.ratio * 56.0f / 64.0f, v1 = c.ratioV * 56.0f / 64.0f;
      ok = ScreenTexQuad(d, x0, y0, x0 + 56, y0 + 56, 0.0f, 0.0f, u1, v1);
    }
  }
  ok = ok && SUCCEEDED(d->EndScene());
  d->SetTexture(0, nullptr);
  texture->Release();
  return ok;
}

}  // namespace conformance

namespace conformance {
namespace {

// One 4 x 4 texture of the given format, texel i (row by row) filled by
// `texel(i)` as the format's raw bits.
IDirect3DTexture8* MakeRawTexture(IDirect3DDevice8* d, D3DFORMAT format, uint32_t (*texel)(int i)) {
  IDirect3DTexture8* texture = nullptr;
  if (FAILED(d->CreateTexture(4, 4, 1, 0, format, D3DPOOL_MANAGED, &texture)) || !texture) return nullptr;
  D3DLOCKED_RECT locked{};
  if (FAILED(texture->LockRect(0, &locked, nullptr, 0))) {
    texture->Release();
    return nullptr;
  }
  uint8_t* bits = static_cast<uint8_t*>(locked.pBits);
  if (format == D3DFMT_DXT1) {
    // One block: two 565 end points, then sixteen 2-bit indices.
    const uint32_t c0 = texel(0), c1 = texel(1), indices = texel(2);
    const uint8_t block[8] = {uint8_t(c0), uint8_t(c0 >> 8), uint8_t(c1), uint8_t(c1 >> 8),
                              uint8_t(indices), uint8_t(indices >> 8), uint8_t(indices >> 16), uint8_t(indices >> 24)};
    memcpy(bits, block, sizeof block);
  } else {
    const int bytes = format == D3DFMT_X8R8G8B8 ? 4 : 2;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        const uint32_t v = texel(y * 4 + x);
        memcpy(bits + size_t(y) * size_t(locked.Pitch) + size_t(x * bytes), &v, size_t(bytes));
      }
  }
  texture->UnlockRect(0);
  return texture;
}

uint32_t TexelX8(int i) { return 0x00000000u | uint32_t(i * 17) << 16 | uint32_t(255 - i * 13) << 8 | uint32_t(i * 7 + 40); }
uint32_t Texel565(int i) { return uint32_t(i * 2) << 11 | uint32_t(i * 4 + 3) << 5 | uint32_t(31 - i * 2); }
uint32_t TexelX555(int i) { return uint32_t(31 - i) << 10 | uint32_t(i * 2) << 5 | uint32_t(i + 8); }
uint32_t Texel1555(int i) { return uint32_t(i % 3 ? 0x8000 : 0) | uint32_t(i * 2) << 10 | uint32_t(20) << 5 | uint32_t(31 - i); }
uint32_t Texel4444(int i) { return uint32_t(i) << 12 | uint32_t(15 - i) << 8 | uint32_t(i / 2 + 4) << 4 | uint32_t(i % 5 * 3); }
// Four-colour block (c0 > c1) with every index, rows 0 1 2 3 / 3 2 1 0 / ...
uint32_t TexelDxt1(int i) {
  const uint32_t words[3] = {0xF810, 0x07E9, 0x1BE41BE4};
  return words[i];
}
// Three-colour block (c0 <= c1): index 3 is transparent black.
uint32_t TexelDxt1Alpha(int i) {
  const uint32_t words[3] = {0x041F, 0xF800, 0xE4E4E4E4};
  return words[i];
}

}  // namespace

// Texture formats the viewer's textures may come in, point-sampled and
// blended by their alpha over a blue background: X8R8G8B8 (alpha reads 1),
// R5G6B5, X1R5G5B5, A1R5G5B5, A4R4G4B4, and DXT1 blocks in four-colour and
// in three-colour-and-transparent mode.
bool SceneTexFormats(SceneRun& run) {
  IDirect3DDevice8* d = run.device;
  struct Cell {
    D3DFORMAT format;
    uint32_t (*texel)(int);
  };
  const Cell cells[7] = {{D3DFMT_X8R8G8B8, TexelX8},    {D3DFMT_R5G6B5, Texel565}, {D3DFMT_X1R5G5B5, TexelX555},
                         {D3DFMT_A1R5G5B5, Texel1555},  {D3DFMT_A4R4G4B4, Texel4444},
                         {D3DFMT_DXT1, TexelDxt1},      {D3DFMT_DXT1, TexelDxt1Alpha}};
  if (!TextureStage(d, nullptr, D3DTEXF_POINT, D3DTEXF_NONE, D3DTADDRESS_CLAMP) || !BeginFrame(d, 0xFF2050A0))
    return false;
  SCENE_CHECK(d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE));
  SCENE_CHECK(d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA));
  SCENE_CHECK(d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA));
  for (int k = 0; k < 7; ++k) {
    IDirect3DTexture8* texture = MakeRawTexture(d, cells[k].format, cells[k].texel);
    if (!texture) return false;
    const int x0 = (k % 4) * 64 + 4, y0 = (k / 4) * 128 + 4;
    bool ok = SUCCEEDED(d->SetTexture(0, texture)) && ScreenTexQuad(d, x0, y0, x0 + 56, y0 + 120, 0, 0, 1, 1);
    d->SetTexture(0, nullptr);
    texture->Release();
    if (!ok) return false;
  }
  SCENE_CHECK(d->EndScene());
  return true;
}

}  // namespace conformance
