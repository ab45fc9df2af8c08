// Texture sampling for one stage: address modes, point and linear filters,
// and the choice of mip level.
#ifndef VOK_D3D8_SAMPLER_H
#define VOK_D3D8_SAMPLER_H

#include <d3d8.h>

#include <cmath>
#include <cstdint>

namespace vokd3d8 {

constexpr int kMaxLevels = 16;

struct MipLevel {
  const uint32_t* texels;  // A8R8G8B8, width * height, tightly packed
  int width, height;
};

struct Sampler {
  MipLevel levels[kMaxLevels];
  int levelCount;
  int base;  // first level used (D3DTSS_MAXMIPLEVEL)
  int magFilter, minFilter, mipFilter;  // D3DTEXF_POINT or D3DTEXF_LINEAR (mip: also NONE)
  int addressU, addressV;
  uint32_t border;
  float lodBias;
  bool needsLod;  // the level or filter depends on the footprint
};

// Reduces a filter state to what the sampler implements: NONE and POINT are
// point sampling, every other filter (anisotropic, cubic) is linear.
inline int ReduceFilter(DWORD filter, bool mip) {
  if (filter == D3DTEXF_NONE) return mip ? D3DTEXF_NONE : D3DTEXF_POINT;
  return filter == D3DTEXF_POINT ? D3DTEXF_POINT : D3DTEXF_LINEAR;
}

namespace sampling {

// Texel index for an address mode; returns -1 for a border texel.
inline int Address(int i, int size, int mode) {
  switch (mode) {
    case D3DTADDRESS_CLAMP:
      return i < 0 ? 0 : (i >= size ? size - 1 : i);
    case D3DTADDRESS_BORDER:
      return (i < 0 || i >= size) ? -1 : i;
    case D3DTADDRESS_MIRROR: {
      int m = i % (2 * size);
      if (m < 0) m += 2 * size;
      return m < size ? m : 2 * size - 1 - m;
    }
    case D3DTADDRESS_MIRRORONCE: {
      int m = i < 0 ? -1 - i : i;
      return m >= size ? size - 1 : m;
    }
    default: {  // wrap
      int m = i % size;
      return m < 0 ? m + size : m;
    }
  }
}

// Keeps a texel-space coordinate in a range where the integer conversion is
// defined (NaN goes to the low end).
inline float Bound(float x) {
  constexpr float kLimit = 4194304.0f;
  x = x >= -kLimit ? x : -kLimit;
  return x <= kLimit ? x : kLimit;
}

inline uint32_t Fetch(const Sampler& s, const MipLevel& l, int x, int y) {
  const int ix = Address(x, l.width, s.addressU), iy = Address(y, l.height, s.addressV);
  if (ix < 0 || iy < 0) return s.border;
  return l.texels[static_cast<size_t>(iy) * l.width + ix];
}

// n * (1 / 255) for every byte value n: the same product the four-pixel
// loops compute, so that every path converts alike.
constexpr float kInv255 = 1.0f / 255.0f;
struct ByteToFloat {
  float v[256];
  constexpr ByteToFloat() : v() {
    for (int i = 0; i < 256; ++i) v[i] = static_cast<float>(i) * kInv255;
  }
};
inline constexpr ByteToFloat kByteToFloat{};

inline void ToFloat(uint32_t c, float out[4]) {
  out[0] = kByteToFloat.v[(c >> 16) & 0xFF];
  out[1] = kByteToFloat.v[(c >> 8) & 0xFF];
  out[2] = kByteToFloat.v[c & 0xFF];
  out[3] = kByteToFloat.v[c >> 24];
}

// floor() of a value already within Bound's range, without a library call.
inline int FastFloor(float x) {
  const int i = static_cast<int>(x);
  return i - (x < static_cast<float>(i) ? 1 : 0);
}

inline void SampleLevel(const Sampler& s, const MipLevel& l, int filter, float u, float v, float out[4]) {
  if (filter == D3DTEXF_POINT) {
    // Texel i covers [i/n, (i+1)/n): nearest texel centre.
    const int x = FastFloor(Bound(u * static_cast<float>(l.width)));
    const int y = FastFloor(Bound(v * static_cast<float>(l.height)));
    ToFloat(Fetch(s, l, x, y), out);
    return;
  }
  const float fx = Bound(u * static_cast<float>(l.width) - 0.5f), fy = Bound(v * static_cast<float>(l.height) - 0.5f);
  const int x0 = FastFloor(fx), y0 = FastFloor(fy);
  const float flx = static_cast<float>(x0), fly = static_cast<float>(y0);
  const float ax = fx - flx, ay = fy - fly;
  float c00[4], c10[4], c01[4], c11[4];
  ToFloat(Fetch(s, l, x0, y0), c00);
  ToFloat(Fetch(s, l, x0 + 1, y0), c10);
  ToFloat(Fetch(s, l, x0, y0 + 1), c01);
  ToFloat(Fetch(s, l, x0 + 1, y0 + 1), c11);
  for (int i = 0; i < 4; ++i) {
    const float top = c00[i] + (c10[i] - c00[i]) * ax;
    const float bottom = c01[i] + (c11[i] - c01[i]) * ax;
    out[i] = top + (bottom - top) * ay;
  }
}

}  // namespace sampling

// Samples at (u, v); lod is log2 of the footprint in texels of the base level.
inline void Sample(const Sampler& s, float u, float v, float lod, float out[4]) {
  if (!s.needsLod) {
    sampling::SampleLevel(s, s.levels[s.base], s.magFilter, u, v, out);
    return;
  }
  lod += s.lodBias;
  if (!(lod > 0.0f)) {
    sampling::SampleLevel(s, s.levels[s.base], s.magFilter, u, v, out);
    return;
  }
  const int last = s.levelCount - 1;
  if (s.mipFilter == D3DTEXF_NONE || s.base == last) {
    sampling::SampleLevel(s, s.levels[s.base], s.minFilter, u, v, out);
    return;
  }
  if (lod > 32.0f) lod = 32.0f;
  if (s.mipFilter == D3DTEXF_POINT) {
    int level = s.base + sampling::FastFloor(lod + 0.5f);
    if (level > last) level = last;
    sampling::SampleLevel(s, s.levels[level], s.minFilter, u, v, out);
    return;
  }
  const float fl = static_cast<float>(sampling::FastFloor(lod));
  int l0 = s.base + static_cast<int>(fl);
  if (l0 >= last) {
    sampling::SampleLevel(s, s.levels[last], s.minFilter, u, v, out);
    return;
  }
  float a[4], b[4];
  sampling::SampleLevel(s, s.levels[l0], s.minFilter, u, v, a);
  sampling::SampleLevel(s, s.levels[l0 + 1], s.minFilter, u, v, b);
  const float t = lod - fl;
  for (int i = 0; i < 4; ++i) out[i] = a[i] + (b[i] - a[i]) * t;
}

}  // namespace vokd3d8

#endif  // VOK_D3D8_SAMPLER_H
