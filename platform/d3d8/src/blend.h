// Frame-buffer blending: source and destination factors and the operation.
#ifndef VOK_D3D8_BLEND_H
#define VOK_D3D8_BLEND_H

#include <d3d8.h>

#include <cstdint>

namespace vokd3d8 {

// The factor for one blend state; src and dst are RGBA 0..1. BOTHSRCALPHA
// and BOTHINVSRCALPHA are resolved by the caller before this.
inline void BlendFactor(int factor, const float src[4], const float dst[4], float out[4]) {
  // Alpha factors fill all four channels with one number, while colour factors give each channel
  // its own.
  switch (factor) {
    case D3DBLEND_ZERO: out[0] = out[1] = out[2] = out[3] = 0.0f; return;
    case D3DBLEND_SRCCOLOR: for (int i = 0; i < 4; ++i) out[i] = src[i]; return;
    case D3DBLEND_INVSRCCOLOR: for (int i = 0; i < 4; ++i) out[i] = 1.0f - src[i]; return;
    case D3DBLEND_SRCALPHA: out[0] = out[1] = out[2] = out[3] = src[3]; return;
    case D3DBLEND_INVSRCALPHA: out[0] = out[1] = out[2] = out[3] = 1.0f - src[3]; return;
    case D3DBLEND_DESTALPHA: out[0] = out[1] = out[2] = out[3] = dst[3]; return;
    case D3DBLEND_INVDESTALPHA: out[0] = out[1] = out[2] = out[3] = 1.0f - dst[3]; return;
    case D3DBLEND_DESTCOLOR: for (int i = 0; i < 4; ++i) out[i] = dst[i]; return;
    case D3DBLEND_INVDESTCOLOR: for (int i = 0; i < 4; ++i) out[i] = 1.0f - dst[i]; return;
    case D3DBLEND_SRCALPHASAT: {
      // The smaller of source alpha and the room left in destination alpha: 0.75 over 0.5 gives
      // 0.5 for the colours. Alpha itself keeps a factor of 1.
      const float f = src[3] < 1.0f - dst[3] ? src[3] : 1.0f - dst[3];
      out[0] = out[1] = out[2] = f;
      out[3] = 1.0f;
      return;
    }
    default: out[0] = out[1] = out[2] = out[3] = 1.0f; return;  // ONE
  }
}

// Takes both factors from BlendFactor, then combines channel by channel, alpha included. With
// SRCALPHA and INVSRCALPHA, a source of 1.0 at alpha 0.25 over 0.5 gives 0.25 + 0.375 = 0.625. The
// result is not clamped here: adding with both factors ONE can exceed 1.
inline void Blend(int srcFactor, int dstFactor, int op, const float src[4], const float dst[4], float out[4]) {
  float fs[4], fd[4];
  BlendFactor(srcFactor, src, dst, fs);
  BlendFactor(dstFactor, src, dst, fd);
  for (int i = 0; i < 4; ++i) {
    const float a = src[i] * fs[i], b = dst[i] * fd[i];
    float r;
    switch (op) {
      case D3DBLENDOP_SUBTRACT: r = a - b; break;
      case D3DBLENDOP_REVSUBTRACT: r = b - a; break;
      // MIN and MAX compare the unweighted values, so the factors have no effect on them.
      case D3DBLENDOP_MIN: r = src[i] < dst[i] ? src[i] : dst[i]; break;
      case D3DBLENDOP_MAX: r = src[i] > dst[i] ? src[i] : dst[i]; break;
      default: r = a + b; break;
    }
    out[i] = r;
  }
}

}  // namespace vokd3d8

#endif  // VOK_D3D8_BLEND_H
