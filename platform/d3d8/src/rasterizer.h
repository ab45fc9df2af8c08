// Triangle setup and scan conversion on fixed-point vertices, with the
// per-pixel work: texture stages, specular add, alpha test, depth test and
// blending into the render target.
#ifndef VOK_D3D8_RASTERIZER_H
#define VOK_D3D8_RASTERIZER_H

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "pipeline.h"
#include "sampler.h"
#include "texture_stages.h"

namespace vokd3d8 {

// Sub-pixel precision of vertex positions: 1/256 pixel.
constexpr int kSubPixelBits = 8;

struct RenderTarget {
  uint32_t* color;
  int colorPitch;  // in pixels
  uint16_t* depth;  // null without a depth buffer
  int depthPitch;   // in values
  int width, height;
};

struct PixelState {
  StageProgram stages[8];
  int stageCount;
  bool needTexture;  // some stage reads stage 0's texture
  Sampler sampler;
  float factor[4];  // D3DRS_TEXTUREFACTOR
  bool flat;
  bool specularAdd;
  bool depthTest, depthWrite;
  int depthFunc;
  bool alphaTest;
  int alphaFunc;
  int alphaRef;
  bool blend;
  int srcBlend, dstBlend, blendOp;
  uint32_t writeMask;  // bits of the ARGB value that are written
  int clipX0, clipY0, clipX1, clipY1;  // viewport on the target, end exclusive

  // A specialised span loop for the common case, chosen by SelectSpanKernel:
  // Gouraud colours, stage 0 as texture and/or diffuse products, point
  // sampling, source-alpha blending or none, all channels written.
  int kernel;  // 0: the general loop
  int kernelLanes;  // pixels the kernel takes at a time: 4 (SSE2) or 8 (AVX2)
  bool texColour, diffColour, texAlpha, diffAlpha;  // which factors the products use
};

// Picks PixelState::kernel from the other fields, and kernelLanes: the
// widest kernel this machine runs.
void SelectSpanKernel(PixelState& ps);

// The widest span kernel this build and machine run: 8, 4, or 0 (the general
// loop only). A state's kernelLanes may be set to any smaller one of 4 and 8.
int WidestSpanKernel();

// Interpolated attributes, each divided by w except z.
enum Attr { kQ, kZ, kR, kG, kB, kA, kSR, kSG, kSB, kU, kV, kAttrCount };

struct Triangle {
  // Left unset: setup writes every field, and the queue grows in place
  // without a zero fill first.
  Triangle() {}
  int xmin, xmax, ymin, ymax;  // pixels covered lie in this box (inclusive)
  int64_t e[3], ex[3], ey[3];  // edge values at (xmin, ymin) and their steps per pixel
  float a[kAttrCount], dx[kAttrCount], dy[kAttrCount];  // attributes at (xmin, ymin) and gradients
  float flatDiffuse[4], flatSpecular[4];
  uint32_t state;  // index of its draw's PixelState
};

// A screen vertex as triangle setup reads it, made once per vertex rather
// than once per triangle corner: the position rounded to 1/256 pixel, and
// the attributes (those of Attr, colours and texture coordinates times q).
struct SetupVertex {
  int32_t x, y;  // kOffScreen when the position is outside +-32768 pixels or NaN
  int32_t pad[2];
  alignas(16) float attr[12];  // kAttrCount values, then a zero
};
constexpr int32_t kOffScreen = INT32_MIN;

// Nearest 1/256 pixel, halves away from zero; |x| < 32768.
inline int32_t RoundToFixed(float x) {
  const double s = static_cast<double>(x) * (1 << kSubPixelBits);
  return static_cast<int32_t>(s >= 0.0 ? s + 0.5 : s - 0.5);
}

// Inline: it runs once per vertex, in the draw's vertex loop.
inline void ToSetupVertex(const ScreenVertex& v, SetupVertex& out) {
  // Positions beyond the guard band never reach here from the clipper;
  // pre-transformed vertices that far out are dropped.
  if (std::fabs(v.x) < 32768.0f && std::fabs(v.y) < 32768.0f) {
    out.x = RoundToFixed(v.x);
    out.y = RoundToFixed(v.y);
  } else {
    out.x = out.y = kOffScreen;
  }
  out.pad[0] = out.pad[1] = 0;
  float* a = out.attr;
  a[kQ] = v.q;
  a[kZ] = v.z;
  for (int i = 0; i < 4; ++i) a[kR + i] = v.diffuse[i] * v.q;
  for (int i = 0; i < 3; ++i) a[kSR + i] = v.specular[i] * v.q;
  a[kU] = v.uv[0] * v.q;
  a[kV] = v.uv[1] * v.q;
  a[kAttrCount] = 0.0f;
}

// The first of SetupTriangle's rejections, inline for the draw loop: true
// when a vertex is off screen, the triangle is degenerate, or cullMode
// (D3DCULL_*) culls its winding on screen.
inline bool CulledEarly(const SetupVertex& v0, const SetupVertex& v1, const SetupVertex& v2, int cullMode) {
  if ((v0.x == kOffScreen) | (v1.x == kOffScreen) | (v2.x == kOffScreen)) return true;
  const int64_t area = (int64_t{v1.x} - v0.x) * (int64_t{v2.y} - v0.y) - (int64_t{v1.y} - v0.y) * (int64_t{v2.x} - v0.x);
  // area > 0: clockwise on screen (y grows downwards).
  return area == 0 || (cullMode == D3DCULL_CCW && area < 0) || (cullMode == D3DCULL_CW && area > 0);
}

// D3DCULL_* against the winding on screen. Returns false when the triangle is
// culled, degenerate, has a vertex off screen or covers no pixel centre of
// the clip rectangle. flatDiffuse and flatSpecular (4 values each) are the
// colours for flat shading. t.state is left as it was.
bool SetupTriangle(const SetupVertex& v0, const SetupVertex& v1, const SetupVertex& v2, const float* flatDiffuse,
                   const float* flatSpecular, int cullMode, const PixelState& ps, Triangle& t);

// The same from screen vertices; provoking gives the colours for flat shading.
bool SetupTriangle(const ScreenVertex& v0, const ScreenVertex& v1, const ScreenVertex& v2,
                   const ScreenVertex& provoking, int cullMode, const PixelState& ps, Triangle& out);

// Draws, in order, the rows of every triangle that belong to this band: rows
// whose block of 2^blockShift rows, counted from the top, is band modulo
// bands. Each triangle names its PixelState in states.
void RasterizeBand(const Triangle* triangles, size_t count, const PixelState* states, const RenderTarget& target,
                   int band, int bands, int blockShift);

// The same for the triangles[order[n]], n in [0, count), in that order; a
// triangle named twice would be drawn twice.
void RasterizeBand(const Triangle* triangles, const uint32_t* order, size_t count, const PixelState* states,
                   const RenderTarget& target, int band, int bands, int blockShift);

}  // namespace vokd3d8

#endif  // VOK_D3D8_RASTERIZER_H
