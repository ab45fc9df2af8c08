// Layout of a flexible-vertex-format vertex: where each element sits.
#ifndef VOK_D3D8_FVF_H
#define VOK_D3D8_FVF_H

#include <d3d8.h>

namespace vokd3d8 {

struct FvfLayout {
  bool valid;
  bool pretransformed;  // XYZRHW: screen position and 1/w
  int normal;           // byte offsets, -1 when absent
  int diffuse;
  int specular;
  int texCoord[8];      // offset of each coordinate set
  int texCoordSize[8];  // floats in each set
  UINT texCount;
  UINT size;            // bytes of one vertex
};

// Decodes an FVF code; valid is false for codes the device cannot draw
// (no position, a reserved bit, normals with XYZRHW, more than 8 sets).
FvfLayout DecodeFvf(DWORD fvf);

}  // namespace vokd3d8

#endif  // VOK_D3D8_FVF_H
