// FVF element order: position, blend weights, normal, point size, diffuse,
// specular, texture coordinate sets.
#include "fvf.h"

namespace vokd3d8 {

// Walks the FVF bits in element order, giving each element present the running byte offset and
// then advancing it. Only the last lines set size and valid, so an early return leaves valid
// false.
FvfLayout DecodeFvf(DWORD fvf) {
  FvfLayout l{};
  l.normal = l.diffuse = l.specular = -1;
  for (int& t : l.texCoord) t = -1;
  // Shifting twice by 16 stays defined for a 32-bit DWORD, where one shift by 32 would not.
  if (fvf & (D3DFVF_RESERVED0 | D3DFVF_RESERVED2) || (fvf >> 16) >> 16) return l;
  UINT offset = 0;
  switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: offset = 12; break;
    case D3DFVF_XYZRHW: offset = 16; l.pretransformed = true; break;
    case D3DFVF_XYZB1: offset = 16; break;
    case D3DFVF_XYZB2: offset = 20; break;
    case D3DFVF_XYZB3: offset = 24; break;
    case D3DFVF_XYZB4: offset = 28; break;
    case D3DFVF_XYZB5: offset = 32; break;
    default: return l;  // no position
  }
  if (fvf & D3DFVF_NORMAL) {
    if (l.pretransformed) return l;
    l.normal = static_cast<int>(offset);
    offset += 12;
  }
  if (fvf & D3DFVF_PSIZE) offset += 4;
  if (fvf & D3DFVF_DIFFUSE) {
    l.diffuse = static_cast<int>(offset);
    offset += 4;
  }
  if (fvf & D3DFVF_SPECULAR) {
    l.specular = static_cast<int>(offset);
    offset += 4;
  }
  l.texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  // The count field can hold up to 15, but the arrays end at 8.
  if (l.texCount > 8) return l;
  for (UINT i = 0; i < l.texCount; ++i) {
    static constexpr int kSizes[4] = {2, 3, 4, 1};
    // Two bits per set, from bit 16 up; code 3 means one float.
    const int size = kSizes[(fvf >> (16 + 2 * i)) & 3];
    l.texCoord[i] = static_cast<int>(offset);
    l.texCoordSize[i] = size;
    offset += 4 * size;
  }
  l.size = offset;
  l.valid = true;
  return l;
}

}  // namespace vokd3d8
