// Where each element of a flexible vertex format sits inside one vertex.
#ifndef VOK_D3DX8_FVF_H
#define VOK_D3DX8_FVF_H

#include <d3d8.h>

namespace vok::d3dx {

// Byte offsets of the elements of one vertex; an absent element has size 0.
struct FvfLayout {
  bool valid = false;
  UINT stride = 0;
  UINT positionSize = 0;  // 12 for XYZ, 16 for XYZRHW, 12 + 4 per blend weight
  UINT normal = 0, normalSize = 0;
  UINT psize = 0, psizeSize = 0;
  UINT diffuse = 0, diffuseSize = 0;
  UINT specular = 0, specularSize = 0;
  UINT texCount = 0;
  UINT tex[8] = {};
  UINT texSize[8] = {};
};

FvfLayout DescribeFvf(DWORD fvf);

}  // namespace vok::d3dx

#endif  // VOK_D3DX8_FVF_H
