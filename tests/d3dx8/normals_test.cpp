// D3DXComputeNormals: equal-weight average of the unit normals of the faces
// using each vertex, without adjacency.
#include <cmath>

#include "fixtures.h"

namespace vok::d3dx::test {
namespace {

// Builds small meshes by hand and checks the normals that D3DXComputeNormals writes into them.
// Make creates the mesh on the struct's own device and fills it through locks, the test runs the
// computation, and Normal reads one vertex back. Make must come first, once per object, and Normal
// needs a format with normals. The last test takes the longer way instead: it loads a file, clones
// it into a format with normals and computes there.
struct Built {
  MemoryDevice* device = CreateMemoryDevice();
  ID3DXMesh* mesh = nullptr;
  ~Built() {
    if (mesh) mesh->Release();
    EXPECT_EQ(device->liveResources, 0);
    device->Release();
  }
  // Takes three floats per vertex and three indices per triangle. The indices are copied as 16-bit
  // values, which fits because the mesh is created without D3DXMESH_32BIT.
  void Make(const std::vector<float>& positions, const std::vector<uint16_t>& indices, DWORD fvf = 0x112) {
    const DWORD nv = static_cast<DWORD>(positions.size() / 3);
    ASSERT_EQ(D3DXCreateMeshFVF(static_cast<DWORD>(indices.size() / 3), nv, D3DXMESH_MANAGED, fvf, device, &mesh), S_OK);
    const UINT stride = D3DXGetFVFVertexSize(fvf);
    BYTE* v = nullptr;
    mesh->LockVertexBuffer(0, &v);
    for (DWORD i = 0; i < nv; ++i) {
      std::memcpy(v + i * stride, &positions[3 * i], 12);
      if (fvf & D3DFVF_NORMAL) {
        // A normal that is never written would read back as 7, 7, 7, so the tests that expect zero
        // cannot pass on untouched memory.
        const float junk[3] = {7, 7, 7};
        std::memcpy(v + i * stride + 12, junk, 12);
      }
    }
    mesh->UnlockVertexBuffer();
    BYTE* ix = nullptr;
    mesh->LockIndexBuffer(0, &ix);
    std::memcpy(ix, indices.data(), 2 * indices.size());
    mesh->UnlockIndexBuffer();
  }
  D3DXVECTOR3 Normal(DWORD i) {
    BYTE* v = nullptr;
    mesh->LockVertexBuffer(D3DLOCK_READONLY, &v);
    float n[3];
    // The normal follows the 12 bytes of position.
    std::memcpy(n, v + i * D3DXGetFVFVertexSize(mesh->GetFVF()) + 12, 12);
    mesh->UnlockVertexBuffer();
    return D3DXVECTOR3(n[0], n[1], n[2]);
  }
};

void ExpectNear(const D3DXVECTOR3& a, float x, float y, float z) {
  EXPECT_NEAR(a.x, x, 1e-5f);
  EXPECT_NEAR(a.y, y, 1e-5f);
  EXPECT_NEAR(a.z, z, 1e-5f);
}

TEST(ComputeNormals, FacesInOnePlaneGiveTheirNormal) {
  Built b;
  b.Make({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {0, 1, 2, 0, 2, 3});
  ASSERT_EQ(D3DXComputeNormals(b.mesh, nullptr), S_OK);
  for (DWORD i = 0; i < 4; ++i) ExpectNear(b.Normal(i), 0, 0, 1);
}

TEST(ComputeNormals, SharedVerticesAverageUnitFaceNormalsWithEqualWeights) {
  // Vertex 0 is used by two faces facing +z (one thin, one wide) and one
  // facing +y: the thin face counts as much as the wide one.
  Built b;
  // The unit normals at vertex 0 sum to (0, 1, 2), of length sqrt(5), which gives (0, s, 2s).
  // Weighted by area, the cross products would sum to (0, 5, 1.2) and lean towards y.
  b.Make({0, 0, 0, 1, 0, 0, 1, 0.1f, 0, -1, 1, 0, 0, 0, -1, 5, 0, 0}, {0, 1, 2, 0, 2, 3, 0, 5, 4});
  ASSERT_EQ(D3DXComputeNormals(b.mesh, nullptr), S_OK);
  const float s = 1.0f / std::sqrt(5.0f);
  ExpectNear(b.Normal(0), 0, s, 2 * s);
  // Vertex 2 belongs only to the two +z faces and vertex 4 only to the +y face, so neither is
  // blended.
  ExpectNear(b.Normal(2), 0, 0, 1);
  ExpectNear(b.Normal(4), 0, 1, 0);
}

TEST(ComputeNormals, DegenerateFacesAddNothingAndUnusedVerticesAreZero) {
  Built b;
  // Face 0,1,3 lies on the x axis and has no area. Vertex 3 is used by that face alone and vertex
  // 4 by none, so both have nothing to normalize and must come out as zero, not as a division by
  // zero length.
  b.Make({0, 0, 0, 1, 0, 0, 0, 1, 0, 2, 0, 0, 9, 9, 9}, {0, 1, 2, 0, 1, 3});
  ASSERT_EQ(D3DXComputeNormals(b.mesh, nullptr), S_OK);
  ExpectNear(b.Normal(0), 0, 0, 1);
  ExpectNear(b.Normal(3), 0, 0, 0);
  ExpectNear(b.Normal(4), 0, 0, 0);
}

TEST(ComputeNormals, NeedsANormalElement) {
  Built b;
  // The format has texture coordinates where a normal would start, so the call must refuse it.
  b.Make({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}, D3DFVF_XYZ | D3DFVF_TEX1);
  EXPECT_EQ(D3DXComputeNormals(b.mesh, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXComputeNormals(nullptr, nullptr), D3DERR_INVALIDCALL);
}

TEST(ComputeNormals, TheViewersConversionOfAMeshWithoutNormals) {
  // Load (0x102), clone to 0x112, compute: the split the file made decides
  // where the shading creases; here the two faces share their vertices.
  Loaded l;
  LoadBytes(&l, R"(xof 0302txt 0032
Mesh { 4; 0;0;0;, 1;0;0;, 0;1;0;, 0;0;1;; 2; 3;0,1,2;, 3;0,3,1;;
  MeshTextureCoords { 4; 0;0;, 1;0;, 0;1;, 1;1;; } })");
  ASSERT_EQ(l.hr, S_OK);
  ASSERT_EQ(l.mesh->GetFVF(), 0x102u);
  ID3DXMesh* clone = nullptr;
  // The clone keeps the file's vertex sharing and only adds room for normals.
  ASSERT_EQ(l.mesh->CloneMeshFVF(l.mesh->GetOptions(), 0x112, l.device, &clone), S_OK);
  ASSERT_EQ(D3DXComputeNormals(clone, nullptr), S_OK);
  BYTE* v = nullptr;
  clone->LockVertexBuffer(D3DLOCK_READONLY, &v);
  float n0[3], n2[3], uv3[2];
  std::memcpy(n0, v + 12, 12);
  // Offsets follow the 32-byte vertex: normal at 12, texture coordinates at 24.
  std::memcpy(n2, v + 2 * 32 + 12, 12);
  std::memcpy(uv3, v + 3 * 32 + 24, 8);
  clone->UnlockVertexBuffer();
  clone->Release();
  const float s = 1.0f / std::sqrt(2.0f);
  EXPECT_NEAR(n0[0], 0, 1e-5f);
  // The faces point to +z and +y, so shared vertex 0 gets (0, 1, 1) divided by sqrt(2), while
  // vertex 2 keeps the +z of its single face.
  EXPECT_NEAR(n0[1], s, 1e-5f);
  EXPECT_NEAR(n0[2], s, 1e-5f);
  EXPECT_NEAR(n2[2], 1, 1e-5f);
  EXPECT_EQ(uv3[0], 1.0f);
}

}  // namespace
}  // namespace vok::d3dx::test
