// Rasterisation scenes: clears, culling, depth, blending, the empty texture
// stage, near-plane clipping and the fill rule.
#include "scene_util.h"
#include "scenes.h"

namespace conformance {
namespace {

// Unlit, untextured drawing: the pixel is the vertex colour and alpha.
bool UntexturedSetup(IDirect3DDevice8* d) {
  SCENE_CHECK(d->SetRenderState(D3DRS_LIGHTING, FALSE));
  SCENE_CHECK(d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE));
  SCENE_CHECK(d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1));
  SCENE_CHECK(d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE));
  SCENE_CHECK(d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1));
  SCENE_CHECK(d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE));
  return true;
}

bool Triangle(IDirect3DDevice8* d, const ScreenVertex (&v)[3]) {
  SCENE_CHECK(d->SetVertexShader(kScreenFvf));
  SCENE_CHECK(d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(ScreenVertex)));
  return true;
}

}  // namespace

bool SceneClearRects(SceneRun& run) {
  IDirect3DDevice8* d = run.device;
  SCENE_CHECK(d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040, 1.0f, 0));
  const D3DRECT one = {16, 16, 112, 112};
  SCENE_CHECK(d->Clear(1, &one, D3DCLEAR_TARGET, 0xFFC04020, 1.0f, 0));
  // The second rectangle is inverted and clears nothing.
  const D3DRECT two[2] = {{144, 16, 240, 112}, {240, 140, 144, 240}};
  SCENE_CHECK(d->Clear(2, two, D3DCLEAR_TARGET, 0xFF20C040, 1.0f, 0));
  // No rectangles: the whole viewport, not the whole target.
  const D3DVIEWPORT8 left = {16, 144, 96, 96, 0.0f, 1.0f};
  SCENE_CHECK(d->SetViewport(&left));
  SCENE_CHECK(d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF4060E0, 1.0f, 0));
  // A rectangle larger than the viewport is clipped to it.
  const D3DVIEWPORT8 right = {160, 160, 80, 80, 0.0f, 1.0f};
  SCENE_CHECK(d->SetViewport(&right));
  const D3DRECT big = {128, 128, 256, 256};
  SCENE_CHECK(d->Clear(1, &big, D3DCLEAR_TARGET, 0xFFE0E020, 1.0f, 0));
  const D3DVIEWPORT8 full = {0, 0, DWORD(kSceneSize), DWORD(kSceneSize), 0.0f, 1.0f};
  SCENE_CHECK(d->SetViewport(&full));
  return true;
}

// Columns: CULL_NONE, CULL_CW, CULL_CCW. Top row clockwise on screen, bottom
// row counter-clockwise.
bool SceneCullModes(SceneRun& run) {
  IDirect3DDevice8* d = run.device;
  if (!UntexturedSetup(d) || !BeginFrame(d, 0xFF202020)) return false;
  const DWORD modes[3] = {D3DCULL_NONE, D3DCULL_CW, D3DCULL_CCW};
  const DWORD colors[3][2] = {{0xFFE04040, 0xFF40E040}, {0xFF4040E0, 0xFFE0E040}, {0xFFE040E0, 0xFF40E0E0}};
  for (int c = 0; c < 3; ++c) {
    SCENE_CHECK(d->SetRenderState(D3DRS_CULLMODE, modes[c]));
    for (int r = 0; r < 2; ++r) {
      const float x = float(c * 85 + 6), y = float(r * 128 + 8);
      const DWORD col = colors[c][r];
      const ScreenVertex a = {x, y, 0.5f, 1.0f, col}, b = {x + 72.0f, y + 4.0f, 0.5f, 1.0f, col},
                         e = {x + 8.0f, y + 110.0f, 0.5f, 1.0f, col};
      const ScreenVertex cw[3] = {a, b, e}, ccw[3] = {a, e, b};
      if (!Triangle(d, r == 0 ? cw : ccw)) return false;
    }
  }
  SCENE_CHECK(d->EndScene());
  return true;
}

bool SceneDepthD16(SceneRun& run) {
  IDirect3DDevice8* d = run.device;
  if (!UntexturedSetup(d) || !BeginFrame(d, 0xFF000000)) return false;
  SCENE_CHECK(d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE));
  SCENE_CHECK(d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL));
  if (!ScreenQuad(d, 20, 20, 180, 180, 0.6f, 0xFFE03030) ||  // far
      !ScreenQuad(d, 80, 80, 236, 236, 0.3f, 0xFF30E030) ||  // near, drawn over
      !ScreenQuad(d, 50, 120, 150, 220, 0.45f, 0xFF3030E0))  // between: behind green only
    return false;
  // GREATER passes only over the red quad (0.9 > 0.6), not over the cleared 1.0.
  SCENE_CHECK(d->SetRenderState(D3DRS_ZFUNC, D3DCMP_GREATER));
  if (!ScreenQuad(d, 150, 8, 250, 60, 0.9f, 0xFF30E0E0)) return false;
  SCENE_CHECK(d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL));
  // Without depth writes the white quad leaves the depth as it was, so the
  // farther magenta quad still covers it.
  SCENE_CHECK(d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE));
  if (!ScreenQuad(d, 4, 196, 60, 252, 0.1f, 0xFFFFFFFF)) return false;
  SCENE_CHECK(d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE));
  if (!ScreenQuad(d, 30, 226, 100, 252, 0.2f, 0xFFE030E0)) return false;
  SCENE_CHECK(d->EndScene());
  return true;
}

// The viewer's projection (45 degrees, near 1, far 100000) and a camera at
// distance 380: pairs of camera-facing quads one, three and ten units apart.
// Top left draws the far quad first; the others draw the near (green) quad
// first, so the far (red) one shows wherever the 16-bit depths come out equal.
bool SceneDepth380(SceneRun& run) {
  IDirect3DDevice8* d = run.device;
  if (!UntexturedSetup(d) || !BeginFrame(d, 0xFF000000)) return false;
  SCENE_CHECK(d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE));
  D3DMATRIX world = Identity(), view = Translation(0, 0, 380.0f),
            proj = PerspectiveFovLH(0.7853982f, 1.0f, 1.0f, 100000.0f);
  SCENE_CHECK(d->SetTransform(D3DTS_WORLD, &world));
  SCENE_CHECK(d->SetTransform(D3DTS_VIEW, &view));
  SCENE_CHECK(d->SetTransform(D3DTS_PROJECTION, &proj));
  struct Pair {
    float cx, cy, gap;
    bool farFirst;
  };
  const Pair pairs[4] = {{-75, 75, 1, true}, {75, 75, 1, false}, {-75, -75, 3, false}, {75, -75, 10, false}};
  for (const Pair& p : pairs) {
    for (int i = 0; i < 2; ++i) {
      const bool drawFar = (i == 0) == p.farFirst;
      const float z = drawFar ? p.gap : 0.0f, h = drawFar ? 70.0f : 45.0f;
      const DWORD c = drawFar ? 0xFFE03030 : 0xFF30E030;
      const float x0 = p.cx - h, x1 = p.cx + h, y0 = p.cy - h, y1 = p.cy + h;
      ColorVertex v[4] = {{x0, y1, z, c}, {x1, y1, z, c}, {x0, y0, z, c}, {x1, y0, z, c}};
      SCENE_CHECK(d->SetVertexShader(kColorFvf));
      SCENE_CHECK(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ColorVertex)));
    }
  }
  SCENE_CHECK(d->EndScene());
  return true;
}

// Bands of red at alpha 0, 64, 128, 192 and 255 over a white and a blue half.
bool SceneAlphaBlend(SceneRun& run) {
  IDirect3DDevice8* d = run.device;
  if (!UntexturedSetup(d) || !BeginFrame(d, 0xFF000000)) return false;
  SCENE_CHECK(d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE));
  if (!ScreenQuad(d, 0, 0, 128, 256, 0.5f, 0xFFFFFFFF) || !ScreenQuad(d, 128, 0, 256, 256, 0.5f, 0xFF2040C0))
    return false;
  SCENE_CHECK(d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE));
  SCENE_CHECK(d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA));
  SCENE_CHECK(d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA));
  const DWORD alphas[5] = {0x00, 0x40, 0x80, 0xC0, 0xFF};
  for (int i = 0; i < 5; ++i) {
    const DWORD c = (alphas[i] << 24) | 0x00E02010;
    if (!ScreenQuad(d, 16, 12 + i * 48, 240, 48 + i * 48, 0.5f, c)) return false;
  }
  SCENE_CHECK(d->EndScene());
  return true;
}

namespace {
DWORD SolidOrange(UINT, UINT, UINT) { return 0x80FF8040; }
}  // namespace

// Stage 0 reads TEXTURE with no texture bound: the pixel is the diffuse
// colour and alpha. Top band: a fresh device's stage states; middle band: the
// viewer's MODULATE(TEXTURE, DIFFUSE) for colour and alpha; bottom band: the
// same after a texture was bound and unbound again.
bool SceneNoTexture(SceneRun& run) {
  IDirect3DDevice8* d = run.device;
  SCENE_CHECK(d->SetRenderState(D3DRS_LIGHTING, FALSE));
  SCENE_CHECK(d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE));
  SCENE_CHECK(d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE));
  if (!BeginFrame(d, 0xFF000000)) return false;
  if (!ScreenQuad(d, 0, 0, 128, 256, 0.5f, 0xFFFFFFFF)) return false;
  SCENE_CHECK(d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE));
  SCENE_CHECK(d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA));
  SCENE_CHECK(d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA));
  if (!ScreenQuad(d, 16, 16, 240, 80, 0.5f, 0x8020A0E0)) return false;

  SCENE_CHECK(d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE));
  SCENE_CHECK(d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE));
  SCENE_CHECK(d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE));
  SCENE_CHECK(d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE));
  SCENE_CHECK(d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE));
  SCENE_CHECK(d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE));
  if (!ScreenQuad(d, 16, 96, 240, 160, 0.5f, 0xC0E06020)) return false;

  IDirect3DTexture8* texture = MakeTexture(d, 4, 1, SolidOrange);
  if (!texture) return false;
  bool ok = SUCCEEDED(d->SetTexture(0, texture)) && SUCCEEDED(d->SetTexture(0, nullptr));
  texture->Release();
  if (!ok || !ScreenQuad(d, 16, 176, 240, 240, 0.5f, 0x6060E060)) return false;
  SCENE_CHECK(d->EndScene());
  return true;
}

// The eye at the origin looks along +Z (90 degrees, near 1): a floor that
// starts behind the eye, and a wall with a colour ramp that crosses the near
// plane at a slant.
bool SceneNearClip(SceneRun& run) {
  IDirect3DDevice8* d = run.device;
  if (!UntexturedSetup(d) || !BeginFrame(d, 0xFF101010)) return false;
  D3DMATRIX id = Identity(), proj = PerspectiveFovLH(1.5707964f, 1.0f, 1.0f, 100.0f);
  SCENE_CHECK(d->SetTransform(D3DTS_WORLD, &id));
  SCENE_CHECK(d->SetTransform(D3DTS_VIEW, &id));
  SCENE_CHECK(d->SetTransform(D3DTS_PROJECTION, &proj));
  const DWORD g = 0xFF40A040;
  ColorVertex floor[4] = {{-4, -0.5f, 20, g}, {4, -0.5f, 20, g}, {-4, -0.5f, -2, g}, {4, -0.5f, -2, g}};
  SCENE_CHECK(d->SetVertexShader(kColorFvf));
  SCENE_CHECK(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, floor, sizeof(ColorVertex)));
  const DWORD nearC = 0xFFF02020, farC = 0xFF2020F0;
  ColorVertex wall[4] = {{-0.6f, 0.8f, 0.4f, nearC}, {2.5f, 0.8f, 5.0f, farC}, {-0.6f, -0.3f, 0.4f, nearC},
                         {2.5f, -0.3f, 5.0f, farC}};
  SCENE_CHECK(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, wall, sizeof(ColorVertex)));
  SCENE_CHECK(d->EndScene());
  return true;
}

// A triangle reaching far outside the viewport on every side, with a colour
// per corner: what remains on screen must keep the interpolation of the
// whole triangle, however the device clips against the sides.
bool SceneGuardBand(SceneRun& run) {
  IDirect3DDevice8* d = run.device;
  if (!UntexturedSetup(d) || !BeginFrame(d, 0xFF000000)) return false;
  SCENE_CHECK(d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE));
  D3DMATRIX id = Identity();
  SCENE_CHECK(d->SetTransform(D3DTS_WORLD, &id));
  SCENE_CHECK(d->SetTransform(D3DTS_VIEW, &id));
  SCENE_CHECK(d->SetTransform(D3DTS_PROJECTION, &id));
  ColorVertex big[3] = {{-6.0f, 7.0f, 0.5f, 0xFFFF0000}, {9.0f, 0.5f, 0.5f, 0xFF00FF00},
                        {-4.0f, -8.0f, 0.5f, 0xFF0000FF}};
  SCENE_CHECK(d->SetVertexShader(kColorFvf));
  SCENE_CHECK(d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, big, sizeof(ColorVertex)));
  SCENE_CHECK(d->EndScene());
  return true;
}

// Each triangle adds 0x40 to every pixel it covers: a pixel covered twice
// comes out 0x80, a pixel no triangle takes stays black.
bool SceneFillRule(SceneRun& run) {
  IDirect3DDevice8* d = run.device;
  if (!UntexturedSetup(d) || !BeginFrame(d, 0xFF000000)) return false;
  SCENE_CHECK(d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE));
  SCENE_CHECK(d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE));
  SCENE_CHECK(d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE));
  SCENE_CHECK(d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE));
  const DWORD c = 0xFF404040;
  // A fan of eight around (64, 64), corners on pixel centres.
  const float fan[9][2] = {{16, 16}, {64, 16}, {112, 16}, {112, 64}, {112, 112},
                           {64, 112}, {16, 112}, {16, 64}, {16, 16}};
  for (int i = 0; i < 8; ++i) {
    const ScreenVertex t[3] = {{64, 64, 0.5f, 1, c}, {fan[i][0], fan[i][1], 0.5f, 1, c},
                               {fan[i + 1][0], fan[i + 1][1], 0.5f, 1, c}};
    if (!Triangle(d, t)) return false;
  }
  // A quad split along its diagonal, corners on pixel centres.
  const ScreenVertex q1[3] = {{140, 12, 0.5f, 1, c}, {244, 12, 0.5f, 1, c}, {140, 116, 0.5f, 1, c}};
  const ScreenVertex q2[3] = {{244, 12, 0.5f, 1, c}, {244, 116, 0.5f, 1, c}, {140, 116, 0.5f, 1, c}};
  if (!Triangle(d, q1) || !Triangle(d, q2)) return false;
  // A strip of thin triangles with corners off the pixel grid.
  for (int i = 0; i < 16; ++i) {
    const float x0 = 8.0f + float(i) * 14.7f, x1 = x0 + 14.7f;
    const ScreenVertex a[3] = {{x0, 140.25f, 0.5f, 1, c}, {x1, 140.25f, 0.5f, 1, c}, {x0 + 3.3f, 248.6f, 0.5f, 1, c}};
    const ScreenVertex b[3] = {{x1, 140.25f, 0.5f, 1, c}, {x1 + 3.3f, 248.6f, 0.5f, 1, c}, {x0 + 3.3f, 248.6f, 0.5f, 1, c}};
    if (!Triangle(d, a) || !Triangle(d, b)) return false;
  }
  SCENE_CHECK(d->EndScene());
  return true;
}

}  // namespace conformance
