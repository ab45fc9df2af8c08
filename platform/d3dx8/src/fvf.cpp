// Vertex sizes and element offsets of flexible vertex formats.
#include "fvf.h"

#include <d3dx8mesh.h>

namespace vok::d3dx {

// Walks the elements of a vertex in their fixed memory order, giving each the running offset and
// adding its size; the final sum is the stride. On the early returns valid stays false, which
// D3DXGetFVFVertexSize reports as size 0.
FvfLayout DescribeFvf(DWORD fvf) {
  FvfLayout l;
  if (fvf & (D3DFVF_RESERVED0 | D3DFVF_RESERVED2)) return l;
  UINT offset = 0;
  switch (fvf & D3DFVF_POSITION_MASK) {
    case 0: break;
    case D3DFVF_XYZ: offset = 12; break;
    case D3DFVF_XYZRHW: offset = 16; break;
    // The blend formats follow XYZRHW in steps of 2, so XYZB1 gives 12 + 4 * 1 = 16 bytes and
    // XYZB5 gives 32.
    default: offset = 12 + 4 * (((fvf & D3DFVF_POSITION_MASK) - D3DFVF_XYZRHW) / 2); break;  // XYZB1..B5
  }
  l.positionSize = offset;
  if (fvf & D3DFVF_NORMAL) { l.normal = offset; l.normalSize = 12; offset += 12; }
  if (fvf & D3DFVF_PSIZE) { l.psize = offset; l.psizeSize = 4; offset += 4; }
  if (fvf & D3DFVF_DIFFUSE) { l.diffuse = offset; l.diffuseSize = 4; offset += 4; }
  if (fvf & D3DFVF_SPECULAR) { l.specular = offset; l.specularSize = 4; offset += 4; }
  l.texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  // The count field can hold up to 15, but tex and texSize have 8 entries.
  if (l.texCount > 8) return l;
  for (UINT i = 0; i < l.texCount; ++i) {
    // Two bits per set above bit 16: 0 = two floats, 1 = three, 2 = four, 3 = one.
    static const UINT kFloats[4] = {2, 3, 4, 1};
    const UINT floats = kFloats[(fvf >> (16 + 2 * i)) & 3];
    l.tex[i] = offset;
    l.texSize[i] = 4 * floats;
    offset += 4 * floats;
  }
  l.stride = offset;
  l.valid = true;
  return l;
}

}  // namespace vok::d3dx

extern "C" UINT WINAPI D3DXGetFVFVertexSize(DWORD fvf) {
  const vok::d3dx::FvfLayout l = vok::d3dx::DescribeFvf(fvf);
  return l.valid ? l.stride : 0;
}
