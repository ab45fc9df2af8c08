// Matrices, quads and textures for the scenes.
#include "scene_util.h"

#include <math.h>

namespace conformance {

D3DMATRIX Identity() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

D3DMATRIX Scaling(float x, float y, float z) {
  D3DMATRIX m = Identity();
  m._11 = x;
  m._22 = y;
  m._33 = z;
  return m;
}

// Vectors are rows multiplied from the left, so the offset sits in the fourth row, where the
// vector's w of 1 picks it up.
D3DMATRIX Translation(float x, float y, float z) {
  D3DMATRIX m = Identity();
  m._41 = x;
  m._42 = y;
  m._43 = z;
  return m;
}

// With row vectors v * (a * b) equals (v * a) * b, so `a` acts first. Scaling by 2 and then moving
// by 1 takes x = 3 to 7; the other order gives 8.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0.0f;
      for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
      r.m[i][j] = s;
    }
  return r;
}

D3DVECTOR Vec(float x, float y, float z) {
  D3DVECTOR v;
  v.x = x;
  v.y = y;
  v.z = z;
  return v;
}

D3DCOLORVALUE Color(float r, float g, float b, float a) {
  D3DCOLORVALUE c;
  c.r = r;
  c.g = g;
  c.b = b;
  c.a = a;
  return c;
}

namespace {
D3DVECTOR Sub(D3DVECTOR a, D3DVECTOR b) { return Vec(a.x - b.x, a.y - b.y, a.z - b.z); }
float Dot(D3DVECTOR a, D3DVECTOR b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
D3DVECTOR Cross(D3DVECTOR a, D3DVECTOR b) {
  return Vec(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
D3DVECTOR Normalize(D3DVECTOR a) {
  float len = sqrtf(Dot(a, a));
  // A zero vector is returned as it is, which avoids a division by zero.
  return len > 0.0f ? Vec(a.x / len, a.y / len, a.z / len) : a;
}
}  // namespace

// `up` must not be parallel to the view direction, or the cross product is zero and the x and y
// axes vanish. From eye (0, 0, -5) towards the origin with up (0, 1, 0) the axes are the world's
// own and _43 is 5, so the origin lands at depth 5.
D3DMATRIX LookAtLH(D3DVECTOR eye, D3DVECTOR at, D3DVECTOR up) {
  D3DVECTOR z = Normalize(Sub(at, eye));
  D3DVECTOR x = Normalize(Cross(up, z));
  // z and x are already perpendicular unit vectors, so their product needs no normalizing.
  D3DVECTOR y = Cross(z, x);
  D3DMATRIX m = Identity();
  m._11 = x.x; m._12 = y.x; m._13 = z.x;
  m._21 = x.y; m._22 = y.y; m._23 = z.y;
  m._31 = x.z; m._32 = y.z; m._33 = z.z;
  m._41 = -Dot(x, eye);
  m._42 = -Dot(y, eye);
  m._43 = -Dot(z, eye);
  return m;
}

// The angle is in radians. _34 copies view depth into w, and after the division zn maps to 0 and
// zf to 1. With zn = 1 and zf = 101, _33 is 1.01 and _43 is -1.01: depth 101 gives (102.01 - 1.01)
// / 101 = 1.
D3DMATRIX PerspectiveFovLH(float fovY, float aspect, float zn, float zf) {
  float yScale = 1.0f / tanf(fovY / 2.0f);
  D3DMATRIX m{};
  m._11 = yScale / aspect;
  m._22 = yScale;
  m._33 = zf / (zf - zn);
  m._34 = 1.0f;
  m._43 = -zn * zf / (zf - zn);
  return m;
}

bool ScreenQuad(IDirect3DDevice8* device, int x0, int y0, int x1, int y1, float z, DWORD color) {
  // For x0 = 10 and x1 = 12 the edges fall at 9.5 and 11.5, which takes in the centres 10 and 11
  // and no others.
  const float l = float(x0) - 0.5f, t = float(y0) - 0.5f, r = float(x1) - 0.5f, b = float(y1) - 0.5f;
  ScreenVertex v[4] = {{l, t, z, 1.0f, color}, {r, t, z, 1.0f, color}, {l, b, z, 1.0f, color},
                       {r, b, z, 1.0f, color}};
  SCENE_CHECK(device->SetVertexShader(kScreenFvf));
  // DrawPrimitiveUP clears the stream 0 binding, so a scene that uses vertex buffers has to set
  // its stream again afterwards.
  SCENE_CHECK(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ScreenVertex)));
  return true;
}

bool ScreenTexQuad(IDirect3DDevice8* device, int x0, int y0, int x1, int y1, float u0, float v0, float u1,
                   float v1, DWORD color) {
  // Texture coordinates belong to the quad's edges, not to pixel centres. Four pixels across a
  // four-texel texture with u from 0 to 1 sample first at u = 0.125, the middle of the first
  // texel.
  const float l = float(x0) - 0.5f, t = float(y0) - 0.5f, r = float(x1) - 0.5f, b = float(y1) - 0.5f;
  ScreenTexVertex v[4] = {{l, t, 0.5f, 1.0f, color, u0, v0},
                          {r, t, 0.5f, 1.0f, color, u1, v0},
                          {l, b, 0.5f, 1.0f, color, u0, v1},
                          {r, b, 0.5f, 1.0f, color, u1, v1}};
  SCENE_CHECK(device->SetVertexShader(kScreenTexFvf));
  SCENE_CHECK(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ScreenTexVertex)));
  return true;
}

// The clockwise order holds only for x0 < x1 and y0 < y1; swapping one pair reverses it.
bool LitQuad(IDirect3DDevice8* device, float x0, float y0, float x1, float y1, float z, D3DVECTOR n) {
  // Top-left, top-right, bottom-left, bottom-right with y up: clockwise on
  // screen for the first triangle of the strip.
  LitVertex v[4] = {{x0, y1, z, n.x, n.y, n.z}, {x1, y1, z, n.x, n.y, n.z}, {x0, y0, z, n.x, n.y, n.z},
                    {x1, y0, z, n.x, n.y, n.z}};
  SCENE_CHECK(device->SetVertexShader(kLitFvf));
  SCENE_CHECK(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(LitVertex)));
  return true;
}

// The caller owns the returned texture and must release it. Null means that creation or a lock
// failed, and nothing is left to free.
IDirect3DTexture8* MakeTexture(IDirect3DDevice8* device, UINT size, UINT levels,
                               DWORD (*fill)(UINT level, UINT x, UINT y)) {
  IDirect3DTexture8* texture = nullptr;
  if (FAILED(device->CreateTexture(size, size, levels, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture)) ||
      !texture)
    return nullptr;
  // Asked from the texture because `levels` may be 0, which requests the full chain: size 8 then
  // has four levels of 8, 4, 2 and 1 texels.
  UINT count = texture->GetLevelCount();
  for (UINT level = 0; level < count; ++level) {
    D3DLOCKED_RECT locked{};
    if (FAILED(texture->LockRect(level, &locked, nullptr, 0))) {
      texture->Release();
      return nullptr;
    }
    UINT n = size >> level;
    if (n == 0) n = 1;
    for (UINT y = 0; y < n; ++y) {
      DWORD* row = reinterpret_cast<DWORD*>(static_cast<uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch));
      for (UINT x = 0; x < n; ++x) row[x] = fill(level, x, y);
    }
    texture->UnlockRect(level);
  }
  return texture;
}

// The clear needs the depth buffer that CreateSceneDevice asks for, and 1.0 is the farthest depth.
// After success the caller has to end the scene.
bool BeginFrame(IDirect3DDevice8* device, D3DCOLOR color) {
  SCENE_CHECK(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, color, 1.0f, 0));
  SCENE_CHECK(device->BeginScene());
  return true;
}

}  // namespace conformance
