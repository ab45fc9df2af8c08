// The texture-stage cascade: colour and alpha operations on their arguments.
#ifndef VOK_D3D8_TEXTURE_STAGES_H
#define VOK_D3D8_TEXTURE_STAGES_H

#include <d3d8.h>

namespace vokd3d8 {

struct StageProgram {
  int colorOp, alphaOp;  // D3DTOP_*, already rewritten for an unbound texture
  DWORD colorArg1, colorArg2, alphaArg1, alphaArg2;
};

// True for the operations the cascade computes; any other ends the cascade.
inline bool IsSupportedOp(DWORD op) {
  switch (op) {
    case D3DTOP_DISABLE: case D3DTOP_SELECTARG1: case D3DTOP_SELECTARG2: case D3DTOP_MODULATE:
    case D3DTOP_MODULATE2X: case D3DTOP_MODULATE4X: case D3DTOP_ADD: case D3DTOP_ADDSIGNED:
    case D3DTOP_SUBTRACT:
      return true;
    default:
      return false;
  }
}

inline bool ReadsTexture(DWORD op, DWORD arg1, DWORD arg2) {
  if (op == D3DTOP_DISABLE) return false;
  const bool a1 = (arg1 & D3DTA_SELECTMASK) == D3DTA_TEXTURE, a2 = (arg2 & D3DTA_SELECTMASK) == D3DTA_TEXTURE;
  if (op == D3DTOP_SELECTARG1) return a1;
  if (op == D3DTOP_SELECTARG2) return a2;
  return a1 || a2;
}

struct StageInputs {
  const float* diffuse;
  const float* specular;
  const float* texture;
  const float* factor;
};

// The argument's colour (rgb, channel 0..2) or alpha (channel 3) value.
inline float Argument(DWORD arg, const StageInputs& in, const float current[4], int channel) {
  const float* src;
  switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: src = in.diffuse; break;
    case D3DTA_TEXTURE: src = in.texture; break;
    case D3DTA_TFACTOR: src = in.factor; break;
    case D3DTA_SPECULAR: src = in.specular; break;
    default: src = current; break;  // CURRENT; TEMP reads as CURRENT here
  }
  float v = (arg & D3DTA_ALPHAREPLICATE) ? src[3] : src[channel];
  if (arg & D3DTA_COMPLEMENT) v = 1.0f - v;
  return v;
}

inline float Operate(int op, float a, float b) {
  float r;
  switch (op) {
    case D3DTOP_SELECTARG1: return a;
    case D3DTOP_SELECTARG2: return b;
    case D3DTOP_MODULATE: return a * b;
    case D3DTOP_MODULATE2X: r = 2.0f * a * b; break;
    case D3DTOP_MODULATE4X: r = 4.0f * a * b; break;
    case D3DTOP_ADD: r = a + b; break;
    case D3DTOP_ADDSIGNED: r = a + b - 0.5f; break;
    case D3DTOP_SUBTRACT: r = a - b; break;
    default: return a;
  }
  return r < 0.0f ? 0.0f : (r > 1.0f ? 1.0f : r);
}

// Runs count stages; current starts as the diffuse colour. An alpha
// operation of DISABLE keeps the alpha that came in.
inline void RunStages(const StageProgram* stages, int count, const StageInputs& in, float current[4]) {
  for (int s = 0; s < count; ++s) {
    const StageProgram& p = stages[s];
    float next[4];
    for (int c = 0; c < 3; ++c)
      next[c] = Operate(p.colorOp, Argument(p.colorArg1, in, current, c), Argument(p.colorArg2, in, current, c));
    next[3] = p.alphaOp == D3DTOP_DISABLE
                  ? current[3]
                  : Operate(p.alphaOp, Argument(p.alphaArg1, in, current, 3), Argument(p.alphaArg2, in, current, 3));
    for (int c = 0; c < 4; ++c) current[c] = next[c];
  }
}

}  // namespace vokd3d8

#endif  // VOK_D3D8_TEXTURE_STAGES_H
