// Device-level scenes: the viewer's own state sets on lit boxes, Present with
// rectangles, and drawing after a Reset.
#include "scene_util.h"
#include "scenes.h"

#include <math.h>

namespace conformance {
namespace {

struct BoxMesh {
  LitVertex v[24];
  WORD index[36];
};

// An axis-aligned box of half size h, each face wound clockwise as seen from
// outside, with its outward normal.
BoxMesh MakeBox(float h) {
  struct Face {
    D3DVECTOR n, t1, t2;  // t1 x t2 = n
  };
  const Face faces[6] = {{Vec(1, 0, 0), Vec(0, 1, 0), Vec(0, 0, 1)},  {Vec(-1, 0, 0), Vec(0, 0, 1), Vec(0, 1, 0)},
                         {Vec(0, 1, 0), Vec(0, 0, 1), Vec(1, 0, 0)},  {Vec(0, -1, 0), Vec(1, 0, 0), Vec(0, 0, 1)},
                         {Vec(0, 0, 1), Vec(1, 0, 0), Vec(0, 1, 0)},  {Vec(0, 0, -1), Vec(0, 1, 0), Vec(1, 0, 0)}};
  BoxMesh box{};
  for (int f = 0; f < 6; ++f) {
    const Face& fc = faces[f];
    const float s[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (int k = 0; k < 4; ++k) {
      LitVertex& v = box.v[f * 4 + k];
      v.x = h * (fc.n.x + s[k][0] * fc.t1.x + s[k][1] * fc.t2.x);
      v.y = h * (fc.n.y + s[k][0] * fc.t1.y + s[k][1] * fc.t2.y);
      v.z = h * (fc.n.z + s[k][0] * fc.t1.z + s[k][1] * fc.t2.z);
      v.nx = fc.n.x;
      v.ny = fc.n.y;
      v.nz = fc.n.z;
    }
    const WORD base = WORD(f * 4);
    const WORD tri[6] = {0, 1, 2, 1, 3, 2};
    for (int k = 0; k < 6; ++k) box.index[f * 6 + k] = WORD(base + tri[k]);
  }
  return box;
}

bool DrawBox(IDirect3DDevice8* d, const BoxMesh& box) {
  SCENE_CHECK(d->SetVertexShader(kLitFvf));
  SCENE_CHECK(d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 24, 12, box.index, D3DFMT_INDEX16, box.v,
                                        sizeof(LitVertex)));
  return true;
}

}  // namespace

// What the viewer does around one frame: the six stage states of device
// creation, the scene state (camera at elevation 25, azimuth 200, distance
// 380; the fifteen fixed states), the frame's light and material, the four
// drawing states, then parts drawn with their own materials under scaled
// world matrices: an opaque box, a translucent one in front, and one whose
// tinted material goes above 1.
bool SceneViewerStates(SceneRun& run) {
  IDirect3DDevice8* d = run.device;
  SCENE_CHECK(d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE));
  SCENE_CHECK(d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE));
  SCENE_CHECK(d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE));
  SCENE_CHECK(d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE));
  SCENE_CHECK(d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE));
  SCENE_CHECK(d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE));

  const float e = 25.0f * 0.017453292f, a = 200.0f * 0.017453292f;
  const D3DVECTOR eye = Vec(380.0f * cosf(e) * sinf(a), 380.0f * sinf(e), 380.0f * cosf(e) * cosf(a));
  D3DMATRIX view = LookAtLH(eye, Vec(0, 0, 0), Vec(0, 1, 0));
  D3DMATRIX proj = PerspectiveFovLH(0.7853982f, 1.0f, 1.0f, 100000.0f);
  SCENE_CHECK(d->SetTransform(D3DTS_VIEW, &view));
  SCENE_CHECK(d->SetTransform(D3DTS_PROJECTION, &proj));
  SCENE_CHECK(d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW));
  SCENE_CHECK(d->SetRenderState(D3DRS_LIGHTING, TRUE));
  SCENE_CHECK(d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD));
  SCENE_CHECK(d->SetRenderState(D3DRS_AMBIENT, 0xFF404040));
  SCENE_CHECK(d->SetRenderState(D3DRS_ZENABLE, TRUE));
  SCENE_CHECK(d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE));
  SCENE_CHECK(d->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE));
  SCENE_CHECK(d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE));
  SCENE_CHECK(d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE));
  SCENE_CHECK(d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE));
  SCENE_CHECK(d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE));
  SCENE_CHECK(d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE));
  SCENE_CHECK(d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE));
  SCENE_CHECK(d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE));
  SCENE_CHECK(d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA));
  SCENE_CHECK(d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA));

  if (!BeginFrame(d, 0x00000000)) return false;
  D3DMATRIX world = Identity();
  SCENE_CHECK(d->SetTransform(D3DTS_WORLD, &world));
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = Color(0.8f, 0.8f, 0.8f, 0.0f);
  light.Ambient = Color(0.2f, 0.2f, 0.2f, 0.0f);
  light.Direction = Vec(-eye.x, -eye.y, -eye.z);
  SCENE_CHECK(d->SetLight(0, &light));
  SCENE_CHECK(d->LightEnable(0, TRUE));
  SCENE_CHECK(d->SetTexture(0, nullptr));
  D3DMATERIAL8 frameMaterial{};
  frameMaterial.Diffuse = frameMaterial.Ambient = frameMaterial.Specular = frameMaterial.Emissive =
      Color(0.5f, 0.5f, 0.5f, 0.5f);
  frameMaterial.Power = 100.0f;
  SCENE_CHECK(d->SetMaterial(&frameMaterial));

  SCENE_CHECK(d->SetRenderState(D3DRS_AMBIENT, 0xFF3C3C3C));
  SCENE_CHECK(d->SetRenderState(D3DRS_LIGHTING, TRUE));
  SCENE_CHECK(d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE));
  SCENE_CHECK(d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE));

  struct Part {
    D3DCOLORVALUE diffuse;
    D3DVECTOR scale, position;
  };
  const Part parts[3] = {{Color(0.7f, 0.5f, 0.3f, 1.0f), Vec(1.5f, 2.0f, 1.5f), Vec(0, 0, 0)},
                         {Color(0.2f, 0.5f, 0.9f, 0.5f), Vec(1.0f, 0.6f, 3.0f), Vec(-50, 10, -60)},
                         {Color(1.6f, 0.9f, -0.2f, 1.0f), Vec(0.5f, 0.5f, 0.5f), Vec(40, 70, -80)}};
  const BoxMesh box = MakeBox(30.0f);
  for (const Part& p : parts) {
    D3DMATRIX partWorld = Multiply(Scaling(p.scale.x, p.scale.y, p.scale.z),
                                   Translation(p.position.x, p.position.y, p.position.z));
    SCENE_CHECK(d->SetTransform(D3DTS_WORLD, &partWorld));
    D3DMATERIAL8 m{};
    m.Diffuse = m.Ambient = p.diffuse;
    m.Specular = Color(1, 1, 1, 1);
    m.Power = 50.0f;
    SCENE_CHECK(d->SetMaterial(&m));
    SCENE_CHECK(d->SetTexture(0, nullptr));
    if (!DrawBox(d, box)) return false;
  }
  SCENE_CHECK(d->EndScene());
  return true;
}

namespace {

// 8 x 8 texels in four colours, the right half at alpha 0x80.
DWORD PartTexel(UINT, UINT x, UINT y) {
  static const DWORD rgb[4] = {0xF0D0B0, 0x80C0F0, 0xF0F080, 0xA0F0A0};
  const DWORD alpha = x >= 4 ? 0x80u : 0xFFu;
  return (alpha << 24) | rgb[(x / 2 + y / 2) % 4];
}

struct TexturedLitVertex {
  float x, y, z;
  float nx, ny, nz;
  float u, v;
};
constexpr DWORD kTexturedLitFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

}  // namespace

// A textured part the way the viewer draws one: its stage states
// (MODULATE(TEXTURE, DIFFUSE) for colour and alpha), lighting with the
// ambient of the drawing states, blending by the product of texture and
// material alpha, default (point) filtering. A lit opaque quad behind, then
// the textured quad with material alpha 0.75 in front.
bool SceneViewerTextured(SceneRun& run) {
  IDirect3DDevice8* d = run.device;
  IDirect3DTexture8* texture = MakeTexture(d, 8, 1, PartTexel);
  if (!texture) return false;
  D3DMATRIX id = Identity();
  bool ok = SUCCEEDED(d->SetTransform(D3DTS_WORLD, &id)) && SUCCEEDED(d->SetTransform(D3DTS_VIEW, &id)) &&
            SUCCEEDED(d->SetTransform(D3DTS_PROJECTION, &id));
  const DWORD stage[6][2] = {{D3DTSS_COLOROP, D3DTOP_MODULATE},  {D3DTSS_COLORARG1, D3DTA_TEXTURE},
                             {D3DTSS_COLORARG2, D3DTA_DIFFUSE},  {D3DTSS_ALPHAOP, D3DTOP_MODULATE},
                             {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},  {D3DTSS_ALPHAARG2, D3DTA_DIFFUSE}};
  for (const auto& st : stage)
    ok = ok && SUCCEEDED(d->SetTextureStageState(0, D3DTEXTURESTAGESTATETYPE(st[0]), st[1]));
  ok = ok && SUCCEEDED(d->SetRenderState(D3DRS_LIGHTING, TRUE)) &&
       SUCCEEDED(d->SetRenderState(D3DRS_AMBIENT, 0xFF3C3C3C)) &&
       SUCCEEDED(d->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE)) &&
       SUCCEEDED(d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE)) &&
       SUCCEEDED(d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA)) &&
       SUCCEEDED(d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA)) &&
       SUCCEEDED(d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW));
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = Color(0.8f, 0.8f, 0.8f, 0.0f);
  light.Ambient = Color(0.2f, 0.2f, 0.2f, 0.0f);
  light.Direction = Vec(0.3f, -0.2f, 1.0f);
  ok = ok && SUCCEEDED(d->SetLight(0, &light)) && SUCCEEDED(d->LightEnable(0, TRUE)) && BeginFrame(d, 0x00000000);

  D3DMATERIAL8 back{};
  back.Diffuse = back.Ambient = Color(0.3f, 0.5f, 0.8f, 1.0f);
  ok = ok && SUCCEEDED(d->SetMaterial(&back)) && SUCCEEDED(d->SetTexture(0, nullptr)) &&
       LitQuad(d, -0.95f, -0.95f, 0.2f, 0.95f, 0.8f, Vec(0, 0, -1));

  D3DMATERIAL8 part{};
  part.Diffuse = part.Ambient = Color(1.0f, 0.9f, 0.8f, 0.75f);
  part.Specular = Color(1, 1, 1, 1);
  part.Power = 50.0f;
  const D3DVECTOR n = Vec(0, 0, -1);
  TexturedLitVertex v[4] = {{-0.6f, 0.8f, 0.4f, n.x, n.y, n.z, 0, 0},
                            {0.9f, 0.8f, 0.4f, n.x, n.y, n.z, 1, 0},
                            {-0.6f, -0.8f, 0.4f, n.x, n.y, n.z, 0, 1},
                            {0.9f, -0.8f, 0.4f, n.x, n.y, n.z, 1, 1}};
  ok = ok && SUCCEEDED(d->SetMaterial(&part)) && SUCCEEDED(d->SetTexture(0, texture)) &&
       SUCCEEDED(d->SetVertexShader(kTexturedLitFvf)) &&
       SUCCEEDED(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TexturedLitVertex))) &&
       SUCCEEDED(d->EndScene());
  d->SetTexture(0, nullptr);
  texture->Release();
  return ok;
}

// A COPY swap chain: the client area is first presented grey, then a
// pattern's top-left quarter is presented 1:1 into the middle and its
// bottom-right quarter shrunk to half size into the bottom-left corner. The
// image is the window's client area, not the back buffer.
bool ScenePresentRects(SceneRun& run) {
  IDirect3DDevice8* d = run.device;
  SCENE_CHECK(d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF808080, 1.0f, 0));
  SCENE_CHECK(d->Present(nullptr, nullptr, nullptr, nullptr));
  const D3DRECT quarters[4] = {{0, 0, 128, 128}, {128, 0, 256, 128}, {0, 128, 128, 256}, {128, 128, 256, 256}};
  const D3DCOLOR colors[4] = {0xFFC03020, 0xFF20C030, 0xFF2030C0, 0xFFC0C020};
  for (int i = 0; i < 4; ++i) SCENE_CHECK(d->Clear(1, &quarters[i], D3DCLEAR_TARGET, colors[i], 1.0f, 0));
  const D3DRECT square = {48, 48, 80, 80};
  SCENE_CHECK(d->Clear(1, &square, D3DCLEAR_TARGET, 0xFFF0F0F0, 1.0f, 0));
  const RECT src1 = {0, 0, 128, 128}, dst1 = {64, 64, 192, 192};
  SCENE_CHECK(d->Present(&src1, &dst1, nullptr, nullptr));
  const RECT src2 = {128, 128, 256, 256}, dst2 = {0, 192, 64, 256};
  SCENE_CHECK(d->Present(&src2, &dst2, nullptr, nullptr));
  PumpMessages();
  run.resultFilled = CaptureClientArea(run.window, kSceneSize, kSceneSize, run.result);
  return run.resultFilled;
}

// The viewer's own present: a DISCARD swap chain, yet source and destination
// rectangles (its client rectangle). The client is first presented grey, then
// a pattern is presented through the rectangle (32, 32)-(160, 160) only.
bool ScenePresentDiscard(SceneRun& run) {
  IDirect3DDevice8* d = run.device;
  SCENE_CHECK(d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF808080, 1.0f, 0));
  SCENE_CHECK(d->Present(nullptr, nullptr, nullptr, nullptr));
  const D3DRECT quarters[4] = {{0, 0, 128, 128}, {128, 0, 256, 128}, {0, 128, 128, 256}, {128, 128, 256, 256}};
  const D3DCOLOR colors[4] = {0xFFC03020, 0xFF20C030, 0xFF2030C0, 0xFFC0C020};
  for (int i = 0; i < 4; ++i) SCENE_CHECK(d->Clear(1, &quarters[i], D3DCLEAR_TARGET, colors[i], 1.0f, 0));
  const RECT part = {32, 32, 160, 160};
  SCENE_CHECK(d->Present(&part, &part, nullptr, nullptr));
  PumpMessages();
  run.resultFilled = CaptureClientArea(run.window, kSceneSize, kSceneSize, run.result);
  return run.resultFilled;
}

// The viewer's size handling: the window's client area becomes 200 x 150,
// the device is reset to a back buffer of that size, a frame is drawn and
// presented with the client rectangle as source and destination.
bool SceneViewerResize(SceneRun& run) {
  IDirect3DDevice8* d = run.device;
  RECT outer = {0, 0, 200, 150};
  AdjustWindowRect(&outer, WS_OVERLAPPEDWINDOW, FALSE);
  if (!MoveWindow(run.window, 0, 0, outer.right - outer.left, outer.bottom - outer.top, TRUE)) return false;
  PumpMessages();
  RECT client{};
  if (!GetClientRect(run.window, &client) || client.right != 200 || client.bottom != 150) return false;
  D3DPRESENT_PARAMETERS pp = run.params;
  pp.BackBufferWidth = UINT(client.right);
  pp.BackBufferHeight = UINT(client.bottom);
  SCENE_CHECK(d->Reset(&pp));
  run.params = pp;
  SCENE_CHECK(d->SetRenderState(D3DRS_LIGHTING, FALSE));
  if (!BeginFrame(d, 0xFF203040) || !ScreenQuad(d, 20, 20, 120, 100, 0.5f, 0xFFE0A040) ||
      !ScreenQuad(d, 100, 60, 190, 140, 0.4f, 0xFF40C0E0))
    return false;
  SCENE_CHECK(d->EndScene());
  SCENE_CHECK(d->Present(&client, &client, nullptr, nullptr));
  PumpMessages();
  run.resultFilled = CaptureClientArea(run.window, 200, 150, run.result);
  return run.resultFilled;
}

// States set before a Reset (no culling, no lighting) are gone after it: the
// first quad is lit with no light enabled and comes out black, the
// counter-clockwise one is culled, and only the quad drawn after LIGHTING is
// set off again shows its colour. The back buffer is 160 x 120 afterwards.
bool SceneResetDraw(SceneRun& run) {
  IDirect3DDevice8* d = run.device;
  SCENE_CHECK(d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE));
  SCENE_CHECK(d->SetRenderState(D3DRS_LIGHTING, FALSE));
  if (!BeginFrame(d, 0xFFE02020)) return false;
  SCENE_CHECK(d->EndScene());

  D3DPRESENT_PARAMETERS pp = run.params;
  pp.BackBufferWidth = 160;
  pp.BackBufferHeight = 120;
  SCENE_CHECK(d->Reset(&pp));
  run.params = pp;

  if (!BeginFrame(d, 0xFF204080)) return false;
  const DWORD c = 0xFFE0C040;
  // Identity transforms: clip space. Left: clockwise, lit, no light.
  ColorVertex lit[4] = {{-0.9f, 0.8f, 0.5f, c}, {-0.1f, 0.8f, 0.5f, c}, {-0.9f, -0.8f, 0.5f, c},
                        {-0.1f, -0.8f, 0.5f, c}};
  SCENE_CHECK(d->SetVertexShader(kColorFvf));
  SCENE_CHECK(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, lit, sizeof(ColorVertex)));
  SCENE_CHECK(d->SetRenderState(D3DRS_LIGHTING, FALSE));
  // Right top: clockwise, unlit. Right bottom: counter-clockwise, culled.
  ColorVertex shown[4] = {{0.1f, 0.8f, 0.5f, c}, {0.9f, 0.8f, 0.5f, c}, {0.1f, 0.1f, 0.5f, c},
                          {0.9f, 0.1f, 0.5f, c}};
  ColorVertex culled[4] = {{0.1f, -0.1f, 0.5f, c}, {0.1f, -0.8f, 0.5f, c}, {0.9f, -0.1f, 0.5f, c},
                           {0.9f, -0.8f, 0.5f, c}};
  SCENE_CHECK(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, shown, sizeof(ColorVertex)));
  SCENE_CHECK(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, culled, sizeof(ColorVertex)));
  SCENE_CHECK(d->EndScene());
  return true;
}

}  // namespace conformance
