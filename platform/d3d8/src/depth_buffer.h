// The 16-bit depth buffer's quantisation and comparison.
#ifndef VOK_D3D8_DEPTH_BUFFER_H
#define VOK_D3D8_DEPTH_BUFFER_H

#include <d3d8.h>

#include <cstdint>

namespace vokd3d8 {

// Depth 0..1 to the stored 16-bit value: round(z * 65535), clamped.
inline uint16_t QuantizeDepth(float z) {
  if (!(z > 0.0f)) return 0;
  if (z >= 1.0f) return 0xFFFF;
  return static_cast<uint16_t>(z * 65535.0f + 0.5f);
}

// D3DCMP_* of the incoming value against the stored one.
inline bool DepthPasses(int func, uint16_t incoming, uint16_t stored) {
  switch (func) {
    case D3DCMP_NEVER: return false;
    case D3DCMP_LESS: return incoming < stored;
    case D3DCMP_EQUAL: return incoming == stored;
    case D3DCMP_LESSEQUAL: return incoming <= stored;
    case D3DCMP_GREATER: return incoming > stored;
    case D3DCMP_NOTEQUAL: return incoming != stored;
    case D3DCMP_GREATEREQUAL: return incoming >= stored;
    default: return true;  // ALWAYS, and values outside the enumeration
  }
}

}  // namespace vokd3d8

#endif  // VOK_D3D8_DEPTH_BUFFER_H
