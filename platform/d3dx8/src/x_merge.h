// Merging the meshes of a .x file into one: each mesh as read from the file
// (polygons, optional per-corner normals, texture coordinates, colours and
// materials) is split where one position has different normals, turned into
// triangle fans, moved by its frame's matrix and appended.
#ifndef VOK_D3DX8_X_MERGE_H
#define VOK_D3DX8_X_MERGE_H

#include <cstdint>
#include <string>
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
  // Bounds on what the merged mesh may hold, from the file's size: what
  // references to meshes and materials may multiply.
  struct Limits {
    size_t vertices = 0, triangles = 0, materials = 0;
  };
  MeshMerger(XMeshData* out, const Limits& limits) : out_(out), limits_(limits) {}
  // Appends one mesh, using up its arrays; DXFILEERR_BADARRAYSIZE past a
  // limit, E_FAIL when the merged mesh would grow beyond 32-bit indices.
  HRESULT Add(FileMesh& mesh, const D3DXMATRIX& world);
  // Settles the materials and the FVF; E_FAIL when nothing was added.
  // Triangles are already in attribute order: each mesh's are sorted as
  // they are added, and later meshes have higher attributes.
  HRESULT Finish();
  // What the last failure was about, as a sentence.
  const std::string& Problem() const { return problem_; }

  size_t VertexCount() const { return out_->vertexCount; }
  size_t TriangleCount() const { return out_->attributes.size(); }
  size_t MaterialCount() const { return out_->materials.size(); }

 private:
  // A mesh's vertices after splitting: the file's, then copies for corners
  // whose normal differs from the one first stored on the vertex.
  struct Split {
    uint32_t count = 0;            // vertices, copies included
    RawVector<uint32_t> origin;    // the file vertex of each copy
    RawVector<float> normals;      // 3 per vertex, when the mesh has normals
  };

  HRESULT Check(const FileMesh& mesh);
  HRESULT SplitByNormals(FileMesh& mesh, Split* split);
  void AppendPositions(FileMesh& mesh, const Split& split, const D3DXMATRIX& world);
  void AppendNormals(const FileMesh& mesh, Split& split, const D3DXMATRIX& world);
  void AppendUvs(FileMesh& mesh, const Split& split);
  void AppendColors(const FileMesh& mesh, const Split& split);
  void AppendMaterials(FileMesh& mesh);
  void Triangulate(const FileMesh& mesh, size_t base, uint32_t materialBase);
  HRESULT Refuse(HRESULT hr, std::string problem);

  XMeshData* out_;
  Limits limits_;
  std::string problem_;
  // Which streams some mesh so far had; later meshes without them get zeros.
  bool anyNormals_ = false, anyUvs_ = false, anyColors_ = false, anyMaterialList_ = false;
  // Set for the mesh being added: its first vertex in the merged mesh, and
  // whether its arrays are taken over as they are (the first mesh, unmoved).
  size_t base_ = 0;
  bool identity_ = false, adopt_ = false;
};

}  // namespace vok::d3dx

#endif  // VOK_D3DX8_X_MERGE_H
