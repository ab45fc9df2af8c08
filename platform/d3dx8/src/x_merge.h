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
  RawVector<float> positions;         // 3 per vertex
  RawVector<uint32_t> polygonSizes;   // corners per polygon
  RawVector<uint32_t> corners;        // vertex index per corner
  bool hasNormals = false;
  RawVector<float> normals;           // 3 per normal
  RawVector<uint32_t> normalCorners;  // normal index per corner
  bool hasUvs = false;
  RawVector<float> uvs;               // 2 per vertex
  bool hasColors = false;
  RawVector<uint32_t> colors;         // 1 per vertex
  bool hasMaterialList = false;
  RawVector<uint32_t> polygonMaterials;
  std::vector<XMaterial> materials;
};

class MeshMerger {
 public:
  // `maxVertices` bounds what references to meshes may multiply.
  MeshMerger(XMeshData* out, size_t maxVertices) : out_(out), maxVertices_(maxVertices) {}
  // Appends one mesh, using up its arrays; E_FAIL when the merged mesh
  // would grow beyond 32-bit indices.
  HRESULT Add(FileMesh& mesh, const D3DXMATRIX& world);
  // Settles the materials and the FVF; E_FAIL when nothing was added.
  // Triangles are already in attribute order: each mesh's are sorted as
  // they are added, and later meshes have higher attributes.
  HRESULT Finish();

 private:
  XMeshData* out_;
  size_t maxVertices_;
  bool anyNormals_ = false, anyUvs_ = false, anyColors_ = false, anyMaterialList_ = false;
};

}  // namespace vok::d3dx

#endif  // VOK_D3DX8_X_MERGE_H
