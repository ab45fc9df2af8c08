// Per-vertex lighting scenes: one flat quad per quarter of the target, each
// lit by one directional light with its own material, so that every quarter
// is a single colour the lighting equation decides.
#include "scene_util.h"
#include "scenes.h"

namespace conformance {
namespace {

// Corners of quarter q (0 top-left, 1 top-right, 2 bottom-left,
// 3 bottom-right) in clip space, with a margin.
void Quarter(int q, float& x0, float& y0, float& x1, float& y1) {
  x0 = (q % 2 == 0) ? -0.95f : 0.05f;
  x1 = x0 + 0.9f;
  y1 = (q < 2) ? 0.95f : -0.05f;
  y0 = y1 - 0.9f;
}

D3DMATERIAL8 Material(D3DCOLORVALUE diffuse, D3DCOLORVALUE ambient) {
  D3DMATERIAL8 m{};
  m.Diffuse = diffuse;
  m.Ambient = ambient;
  return m;
}

D3DLIGHT8 Directional(D3DCOLORVALUE diffuse, D3DCOLORVALUE ambient, D3DVECTOR direction) {
  D3DLIGHT8 l{};
  l.Type = D3DLIGHT_DIRECTIONAL;
  l.Diffuse = diffuse;
  l.Ambient = ambient;
  l.Direction = direction;
  return l;
}

// Identity view and projection: clip space is object space, the eye looks
// along +Z, and a light shining along +Z meets a normal (0, 0, -1) head on.
bool LightingSetup(IDirect3DDevice8* d) {
  D3DMATRIX id = Identity();
  SCENE_CHECK(d->SetTransform(D3DTS_WORLD, &id));
  SCENE_CHECK(d->SetTransform(D3DTS_VIEW, &id));
  SCENE_CHECK(d->SetTransform(D3DTS_PROJECTION, &id));
  SCENE_CHECK(d->SetRenderState(D3DRS_LIGHTING, TRUE));
  SCENE_CHECK(d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE));
  SCENE_CHECK(d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE));
  return true;
}

struct LitQuarter {
  D3DLIGHT8 light;
  D3DMATERIAL8 material;
  D3DCOLOR ambient;
  D3DVECTOR normal;
};

bool DrawQuarters(IDirect3DDevice8* d, const LitQuarter (&quarters)[4]) {
  for (int q = 0; q < 4; ++q) {
    const LitQuarter& lq = quarters[q];
    SCENE_CHECK(d->SetLight(0, &lq.light));
    SCENE_CHECK(d->LightEnable(0, TRUE));
    SCENE_CHECK(d->SetMaterial(&lq.material));
    SCENE_CHECK(d->SetRenderState(D3DRS_AMBIENT, lq.ambient));
    float x0, y0, x1, y1;
    Quarter(q, x0, y0, x1, y1);
    if (!LitQuad(d, x0, y0, x1, y1, 0.5f, lq.normal)) return false;
  }
  return true;
}

}  // namespace

// Directional light with global and light ambient, material diffuse and
// ambient; a tilted normal; a normal facing away; a vertex diffuse colour.
bool SceneLightDirectional(SceneRun& run) {
  IDirect3DDevice8* d = run.device;
  if (!LightingSetup(d) || !BeginFrame(d, 0xFF000000)) return false;
  const D3DLIGHT8 light = Directional(Color(0.9f, 0.7f, 0.5f), Color(0.1f, 0.15f, 0.2f), Vec(0, 0, 1));
  const D3DMATERIAL8 mat = Material(Color(0.8f, 0.4f, 0.2f), Color(0.2f, 0.3f, 0.4f));
  const LitQuarter quarters[4] = {
      {light, mat, 0x00202020, Vec(0, 0, -1)},
      {light, mat, 0x00202020, Vec(0.8660254f, 0, -0.5f)},
      {light, mat, 0x00404040, Vec(0, 0, 1)},
      {light, mat, 0x00000000, Vec(0, -0.6f, -0.8f)},
  };
  if (!DrawQuarters(d, quarters)) return false;

  // Over the middle: a vertex diffuse colour, which the default
  // DIFFUSEMATERIALSOURCE (COLOR1) takes in place of the material's.
  const D3DVECTOR n = Vec(0, 0, -1);
  const DWORD c = 0xFF3080C0;
  LitColorVertex v[4] = {{-0.3f, 0.3f, 0.4f, n.x, n.y, n.z, c}, {0.3f, 0.3f, 0.4f, n.x, n.y, n.z, c},
                         {-0.3f, -0.3f, 0.4f, n.x, n.y, n.z, c}, {0.3f, -0.3f, 0.4f, n.x, n.y, n.z, c}};
  SCENE_CHECK(d->SetRenderState(D3DRS_AMBIENT, 0x00202020));
  SCENE_CHECK(d->SetVertexShader(kLitColorFvf));
  SCENE_CHECK(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(LitColorVertex)));
  SCENE_CHECK(d->EndScene());
  return true;
}

// A scaled world: normals shrink or grow with the inverse scale unless
// NORMALIZENORMALS is on. Left column off, right column on; top row a uniform
// scale of 2, bottom row a scale of (2, 0.5, 1) with a tilted normal.
bool SceneLightNormalize(SceneRun& run) {
  IDirect3DDevice8* d = run.device;
  if (!LightingSetup(d) || !BeginFrame(d, 0xFF000000)) return false;
  const D3DLIGHT8 light = Directional(Color(1, 1, 1), Color(0, 0, 0), Vec(0, 0, 1));
  SCENE_CHECK(d->SetLight(0, &light));
  SCENE_CHECK(d->LightEnable(0, TRUE));
  const D3DMATERIAL8 mat = Material(Color(0.8f, 0.8f, 0.8f), Color(0, 0, 0));
  SCENE_CHECK(d->SetMaterial(&mat));
  SCENE_CHECK(d->SetRenderState(D3DRS_AMBIENT, 0));
  for (int q = 0; q < 4; ++q) {
    float x0, y0, x1, y1;
    Quarter(q, x0, y0, x1, y1);
    const float sx = 2.0f, sy = q < 2 ? 2.0f : 0.5f, sz = q < 2 ? 2.0f : 1.0f;
    const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, hx = (x1 - x0) / 2, hy = (y1 - y0) / 2;
    D3DMATRIX world = Multiply(Scaling(sx, sy, sz), Translation(cx, cy, 0.5f));
    SCENE_CHECK(d->SetTransform(D3DTS_WORLD, &world));
    SCENE_CHECK(d->SetRenderState(D3DRS_NORMALIZENORMALS, (q % 2) ? TRUE : FALSE));
    const D3DVECTOR n = q < 2 ? Vec(0, 0, -1) : Vec(0.6f, 0, -0.8f);
    if (!LitQuad(d, -hx / sx, -hy / sy, hx / sx, hy / sy, 0.0f, n)) return false;
  }
  SCENE_CHECK(d->EndScene());
  return true;
}

// Colours above 1 and below 0 before the clamp: a light of 2, material
// channels of 1.5 and -0.5, ambient sums above 1, a negative diffuse material
// offsetting the ambient term.
bool SceneLightOverbright(SceneRun& run) {
  IDirect3DDevice8* d = run.device;
  if (!LightingSetup(d) || !BeginFrame(d, 0xFF000000)) return false;
  const D3DVECTOR facing = Vec(0, 0, -1);
  const LitQuarter quarters[4] = {
      {Directional(Color(2, 2, 2), Color(0, 0, 0), Vec(0, 0, 1)),
       Material(Color(0.6f, 0.3f, 0.1f), Color(0, 0, 0)), 0, facing},
      {Directional(Color(1, 1, 1), Color(0, 0, 0), Vec(0, 0, 1)),
       Material(Color(1.5f, -0.5f, 0.5f), Color(0, 0, 0)), 0, facing},
      {Directional(Color(1, 1, 1), Color(0, 0, 0), Vec(0, 0, 1)),
       Material(Color(-0.3f, 0.2f, 0.6f), Color(0.5f, 0.5f, 0.5f)), 0xFFFFFFFF, facing},
      {Directional(Color(1, 1, 1), Color(0.8f, 0.8f, 0.8f), Vec(0, 0, 1)),
       Material(Color(0, 0, 0), Color(0.9f, 0.5f, 0.2f)), 0x00808080, facing},
  };
  if (!DrawQuarters(d, quarters)) return false;
  SCENE_CHECK(d->EndScene());
  return true;
}

// A fresh device's lighting state: LightEnable without SetLight makes the
// default light (white, along +Z); left, vertex colours under it; right,
// vertices without colours and no SetMaterial, so the default material
// decides; a band below with lighting on and no light enabled at all.
bool SceneLightDefaults(SceneRun& run) {
  IDirect3DDevice8* d = run.device;
  SCENE_CHECK(d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE));
  SCENE_CHECK(d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE));
  if (!BeginFrame(d, 0xFF406080)) return false;
  const D3DVECTOR n = Vec(0, 0, -1);
  const DWORD c = 0xFF4080F0;
  LitColorVertex dark[4] = {{-0.9f, -0.5f, 0.5f, n.x, n.y, n.z, c}, {0.9f, -0.5f, 0.5f, n.x, n.y, n.z, c},
                            {-0.9f, -0.9f, 0.5f, n.x, n.y, n.z, c}, {0.9f, -0.9f, 0.5f, n.x, n.y, n.z, c}};
  SCENE_CHECK(d->SetVertexShader(kLitColorFvf));
  SCENE_CHECK(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, dark, sizeof(LitColorVertex)));
  SCENE_CHECK(d->LightEnable(0, TRUE));
  LitColorVertex colored[4] = {{-0.9f, 0.9f, 0.5f, n.x, n.y, n.z, c}, {-0.1f, 0.9f, 0.5f, n.x, n.y, n.z, c},
                               {-0.9f, -0.3f, 0.5f, n.x, n.y, n.z, c}, {-0.1f, -0.3f, 0.5f, n.x, n.y, n.z, c}};
  SCENE_CHECK(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, colored, sizeof(LitColorVertex)));
  if (!LitQuad(d, 0.1f, -0.3f, 0.9f, 0.9f, 0.5f, n)) return false;
  SCENE_CHECK(d->EndScene());
  return true;
}

// Per-vertex lighting interpolated across a face: left, a quad whose corners
// have four different normals, shaded GOURAUD; right, the same with
// SHADEMODE FLAT, which takes the first vertex's colour for each triangle.
bool SceneLightGouraud(SceneRun& run) {
  IDirect3DDevice8* d = run.device;
  if (!LightingSetup(d) || !BeginFrame(d, 0xFF000000)) return false;
  const D3DLIGHT8 light = Directional(Color(1.0f, 0.9f, 0.8f), Color(0.1f, 0.1f, 0.1f), Vec(0, 0, 1));
  SCENE_CHECK(d->SetLight(0, &light));
  SCENE_CHECK(d->LightEnable(0, TRUE));
  const D3DMATERIAL8 mat = Material(Color(0.9f, 0.7f, 0.5f), Color(1, 1, 1));
  SCENE_CHECK(d->SetMaterial(&mat));
  SCENE_CHECK(d->SetRenderState(D3DRS_AMBIENT, 0x00101010));
  SCENE_CHECK(d->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE));
  const D3DVECTOR n[4] = {Vec(-0.7f, 0.7f, -0.3f), Vec(0.2f, 0.3f, -1.0f), Vec(0.0f, -0.9f, -0.5f),
                          Vec(0.9f, -0.1f, -0.4f)};
  for (int side = 0; side < 2; ++side) {
    SCENE_CHECK(d->SetRenderState(D3DRS_SHADEMODE, side == 0 ? D3DSHADE_GOURAUD : D3DSHADE_FLAT));
    const float x0 = side == 0 ? -0.95f : 0.05f, x1 = x0 + 0.9f;
    LitVertex v[4] = {{x0, 0.9f, 0.5f, n[0].x, n[0].y, n[0].z}, {x1, 0.9f, 0.5f, n[1].x, n[1].y, n[1].z},
                      {x0, -0.9f, 0.5f, n[2].x, n[2].y, n[2].z}, {x1, -0.9f, 0.5f, n[3].x, n[3].y, n[3].z}};
    SCENE_CHECK(d->SetVertexShader(kLitFvf));
    SCENE_CHECK(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(LitVertex)));
  }
  SCENE_CHECK(d->EndScene());
  return true;
}

}  // namespace conformance
