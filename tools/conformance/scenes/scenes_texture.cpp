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
