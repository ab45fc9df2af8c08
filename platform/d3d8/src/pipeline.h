// Records passed between the pipeline stages of one draw.
#ifndef VOK_D3D8_PIPELINE_H
#define VOK_D3D8_PIPELINE_H

#include <cstdint>

namespace vokd3d8 {

// A vertex after transform and lighting, in homogeneous clip space (or in
// screen space for pre-transformed vertices). Colours are 0..1.
struct ClipVertex {
  float pos[4];
  float diffuse[4];
  float specular[4];
  float uv[2];
  uint32_t outcode;  // bits of the clip planes the vertex is outside
  uint32_t pad;
};

// Bits of ClipVertex::outcode.
constexpr uint32_t kClipNear = 1;
constexpr uint32_t kClipFar = 2;
constexpr uint32_t kClipLeft = 4;
constexpr uint32_t kClipRight = 8;
constexpr uint32_t kClipBottom = 16;
constexpr uint32_t kClipTop = 32;

// A vertex in screen space, ready for triangle setup: x, y in pixels, z in
// 0..1, q = 1/w, and the attributes to interpolate.
struct ScreenVertex {
  float x, y, z, q;
  float diffuse[4];
  float specular[4];
  float uv[2];
};

}  // namespace vokd3d8

#endif  // VOK_D3D8_PIPELINE_H
