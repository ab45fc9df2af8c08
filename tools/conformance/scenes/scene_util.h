// Helpers the scenes share: matrices in the platform's row-vector
// convention, vertex layouts, quads and small textures. No D3DX: the
// platform side has no D3DX 8 library to link.
#ifndef VOK_CONFORMANCE_SCENE_UTIL_H
#define VOK_CONFORMANCE_SCENE_UTIL_H

#include "scene.h"

namespace conformance {

// Every helper returns false when a device call failed.
#define SCENE_CHECK(call)            \
  do {                               \
    if (FAILED(call)) return false;  \
  } while (0)

D3DMATRIX Identity();
D3DMATRIX Scaling(float x, float y, float z);
D3DMATRIX Translation(float x, float y, float z);
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b);  // a then b
D3DMATRIX LookAtLH(D3DVECTOR eye, D3DVECTOR at, D3DVECTOR up);
D3DMATRIX PerspectiveFovLH(float fovY, float aspect, float zn, float zf);

D3DVECTOR Vec(float x, float y, float z);
D3DCOLORVALUE Color(float r, float g, float b, float a = 1.0f);

// Screen-space vertex: position in pixels (centres at whole numbers),
// depth, reciprocal w, colour.
struct ScreenVertex {
  float x, y, z, rhw;
  DWORD color;
};
constexpr DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

struct ScreenTexVertex {
  float x, y, z, rhw;
  DWORD color;
  float u, v;
};
constexpr DWORD kScreenTexFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct LitVertex {  // position and normal, lit by the device
  float x, y, z;
  float nx, ny, nz;
};
constexpr DWORD kLitFvf = D3DFVF_XYZ | D3DFVF_NORMAL;

struct LitColorVertex {
  float x, y, z;
  float nx, ny, nz;
  DWORD color;
};
constexpr DWORD kLitColorFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE;

struct ColorVertex {  // untransformed, unlit
  float x, y, z;
  DWORD color;
};
constexpr DWORD kColorFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;

// Covers pixels [x0, x1) x [y0, y1) exactly: the corners sit half a pixel
// before the first centre and after the last.
bool ScreenQuad(IDirect3DDevice8* device, int x0, int y0, int x1, int y1, float z, DWORD color);
bool ScreenTexQuad(IDirect3DDevice8* device, int x0, int y0, int x1, int y1, float u0, float v0, float u1,
                   float v1, DWORD color = 0xFFFFFFFF);

// A quad in the XY plane at depth z, corners (x0, y0) and (x1, y1), drawn
// clockwise as seen from -Z, with one normal for all four corners.
bool LitQuad(IDirect3DDevice8* device, float x0, float y0, float x1, float y1, float z, D3DVECTOR normal);

// A texture whose level l is filled by fill(level, x, y) as A8R8G8B8.
IDirect3DTexture8* MakeTexture(IDirect3DDevice8* device, UINT size, UINT levels,
                               DWORD (*fill)(UINT level, UINT x, UINT y));

// Clears target and depth, and begins the scene.
bool BeginFrame(IDirect3DDevice8* device, D3DCOLOR color);

}  // namespace conformance

#endif  // VOK_CONFORMANCE_SCENE_UTIL_H
