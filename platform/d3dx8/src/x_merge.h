// Merging the meshes of a .x file into one: each mesh as read from the file
// (polygons, optional per-corner normals, texture coordinates, colours and
// materials) is split where one position has different normals, turned into
// triangle fans, moved by its frame's matrix and appended.
#ifndef VOK_D3DX8_X_MERGE_H
#define VOK_D3DX8_X_MERGE_H

#include <cstdint>
#include <vector>

#include "xfile.h"

namespace vok::d3dx {

struct FileMesh {
  uint32_t vertexCount = 0;
  std::vector<float> positions;         // 3 per vertex
  std::vector<uint32_t> polygonSizes;   // corners per polygon
  std::vector<uint32_t> corners;        // vertex index per corner
  bool hasNormals = false;
  std::vector<float> normals;           // 3 per normal
  std::vector<uint32_t> normalCorners;  // normal index per corner
  bool hasUvs = false;
  std::vector<float> uvs;               // 2 per vertex
  bool hasColors = false;
  std::vector<uint32_t> colors;         // 1 per vertex
  bool hasMaterialList = false;
  std::vector<uint32_t> polygonMaterials;
  std::vector<XMaterial> materials;
};

class MeshMerger {
 public:
  explicit MeshMerger(XMeshData* out) : out_(out) {}
  // Appends one mesh; E_FAIL when the merged mesh would grow beyond 32-bit indices.
  HRESULT Add(const FileMesh& mesh, const D3DXMATRIX& world);
  // Sorts triangles by attribute, settles the materials and the FVF;
  // E_FAIL when nothing was added.
  HRESULT Finish();

 private:
  XMeshData* out_;
  bool anyNormals_ = false, anyUvs_ = false, anyColors_ = false, anyMaterialList_ = false;
};

}  // namespace vok::d3dx

#endif  // VOK_D3DX8_X_MERGE_H
