// ID3DXMesh: drawing subsets through the device, cloning between vertex
// formats, locks, buffers and references.
#include "fixtures.h"

namespace vok::d3dx::test {
namespace {

// Four triangles over six vertices, subsets 0 0 1 1.
const char* kTwoSubsets = R"(xof 0302txt 0032
Mesh { 6; 0;0;0;, 1;0;0;, 0;1;0;, 5;5;0;, 6;5;0;, 5;6;0;;
  4; 3;0,1,2;, 3;0,2,1;, 3;3,4,5;, 3;3,5,4;;
  MeshTextureCoords { 6; 0.5;0.5;, 1;0;, 0;1;, 0;0;, 1;0;, 0;1;; }
  MeshMaterialList { 2; 4; 0,0,1,1;;
    Material { 1;0;0;1;; 1; 0;0;0;; 0;0;0;; } Material { 0;1;0;1;; 1; 0;0;0;; 0;0;0;; } } })";

// Subset 1 is faces 2 and 3, which use only vertices 3 to 5, so the recorded draw shows whether
// the ranges were narrowed to the subset.
TEST(Mesh, DrawSubsetDrawsEachSubsetInOneCallWithItsVertexRange) {
  Loaded l;
  LoadBytes(&l, kTwoSubsets);
  ASSERT_EQ(l.hr, S_OK);
  EXPECT_EQ(l.mesh->DrawSubset(1), S_OK);
  ASSERT_EQ(l.device->draws.size(), 1u);
  const RecordedDraw& d = l.device->draws[0];
  EXPECT_EQ(d.type, D3DPT_TRIANGLELIST);
  // Two faces of three indices come before the subset: 2 * 3 = 6.
  EXPECT_EQ(d.startIndex, 6u);
  EXPECT_EQ(d.primitiveCount, 2u);
  // The lowest vertex used is 3 and the highest is 5, which gives a count of 5 - 3 + 1 = 3.
  EXPECT_EQ(d.minIndex, 3u);
  EXPECT_EQ(d.numVertices, 3u);
  EXPECT_EQ(d.fvf, static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_TEX1));
  // 12 bytes of position and 8 of texture coordinates.
  EXPECT_EQ(d.stride, 20u);
  IDirect3DVertexBuffer8* vb = nullptr;
  IDirect3DIndexBuffer8* ib = nullptr;
  // Both getters add a reference, which the test must release or the leak check in Loaded fails.
  l.mesh->GetVertexBuffer(&vb);
  l.mesh->GetIndexBuffer(&ib);
  EXPECT_EQ(d.stream, vb);
  EXPECT_EQ(d.indices, ib);
  vb->Release();
  ib->Release();

  // A subset no face uses draws nothing.
  l.device->draws.clear();
  // Cleared by hand, because the first draw left a stream set and would hide whether this call
  // sets one.
  l.device->stream = nullptr;
  EXPECT_EQ(l.mesh->DrawSubset(5), S_OK);
  EXPECT_TRUE(l.device->draws.empty());
  EXPECT_EQ(l.device->stream, nullptr) << "nothing is set for an empty subset";
}

TEST(Mesh, ChangedAttributesAreDrawnInAsFewRunsAsTheyForm) {
  Loaded l;
  LoadBytes(&l, kTwoSubsets);
  ASSERT_EQ(l.hr, S_OK);
  DWORD* a = nullptr;
  ASSERT_EQ(l.mesh->LockAttributeBuffer(0, &a), S_OK);
  // The runs are now face 0 for subset 1, faces 1 and 2 for subset 0, and face 3 for subset 1.
  // Subset 0 is one draw from index 3, while subset 1 needs two, from indices 0 and 9.
  a[0] = 1; a[1] = 0; a[2] = 0; a[3] = 1;
  l.mesh->UnlockAttributeBuffer();
  l.mesh->DrawSubset(0);
  ASSERT_EQ(l.device->draws.size(), 1u);
  EXPECT_EQ(l.device->draws[0].startIndex, 3u);
  EXPECT_EQ(l.device->draws[0].primitiveCount, 2u);
  l.device->draws.clear();
  l.mesh->DrawSubset(1);
  ASSERT_EQ(l.device->draws.size(), 2u);
  EXPECT_EQ(l.device->draws[0].startIndex, 0u);
  EXPECT_EQ(l.device->draws[1].startIndex, 9u);
  DWORD ranges = 0;
  // With a null table only the number of ranges is returned; subset 1 counts twice because its
  // faces are not adjacent in the list.
  l.mesh->GetAttributeTable(nullptr, &ranges);
  EXPECT_EQ(ranges, 3u);
}

TEST(Mesh, CloneToTheViewersFormatZeroesWhatTheSourceLacks) {
  Loaded l;
  LoadBytes(&l, kTwoSubsets);
  ASSERT_EQ(l.hr, S_OK);
  ID3DXMesh* clone = nullptr;
  // 0x112 is position, normal and one set of texture coordinates, 32 bytes a vertex; the source
  // has no normals.
  ASSERT_EQ(l.mesh->CloneMeshFVF(l.mesh->GetOptions(), 0x112, l.device, &clone), S_OK);
  EXPECT_EQ(clone->GetFVF(), 0x112u);
  EXPECT_EQ(clone->GetOptions(), l.mesh->GetOptions());
  EXPECT_EQ(clone->GetNumFaces(), 4u);
  EXPECT_EQ(clone->GetNumVertices(), 6u);
  BYTE* v = nullptr;
  ASSERT_EQ(clone->LockVertexBuffer(D3DLOCK_READONLY, &v), S_OK);
  float first[8];
  std::memcpy(first, v, sizeof first);
  float fourth[8];
  std::memcpy(fourth, v + 3 * 32, sizeof fourth);
  clone->UnlockVertexBuffer();
  // Floats 3 to 5 are the normal the source lacks, expected as zero, and the texture coordinates
  // move from offset 12 to 24.
  EXPECT_EQ(std::vector<float>(first, first + 8), (std::vector<float>{0, 0, 0, 0, 0, 0, 0.5f, 0.5f}));
  EXPECT_EQ(std::vector<float>(fourth, fourth + 8), (std::vector<float>{5, 5, 0, 0, 0, 0, 0, 0}));
  DWORD* a = nullptr;
  clone->LockAttributeBuffer(D3DLOCK_READONLY, &a);
  EXPECT_EQ(std::vector<DWORD>(a, a + 4), l.Attributes());
  clone->UnlockAttributeBuffer();
  clone->DrawSubset(1);
  // The clone was made on the same device, so its draw is recorded there.
  EXPECT_EQ(l.device->draws.size(), 1u);
  // The clone's buffers count as live on the shared device, so it must be released before l is
  // destroyed.
  clone->Release();
}

TEST(Mesh, CloneBetweenIndexSizesAndDownToPositions) {
  Loaded l;
  LoadBytes(&l, kTwoSubsets, D3DXMESH_MANAGED | D3DXMESH_32BIT);
  ASSERT_EQ(l.hr, S_OK);
  ID3DXMesh* clone = nullptr;
  ASSERT_EQ(l.mesh->CloneMeshFVF(D3DXMESH_MANAGED, D3DFVF_XYZ, l.device, &clone), S_OK);
  EXPECT_EQ(clone->GetFVF(), static_cast<DWORD>(D3DFVF_XYZ));
  BYTE* ix = nullptr;
  clone->LockIndexBuffer(D3DLOCK_READONLY, &ix);
  uint16_t sixth;
  // Index 6 starts face 2 and lies at byte 12 in 16-bit form, while Indices() reads the same entry
  // from the 32-bit source.
  std::memcpy(&sixth, ix + 2 * 6, 2);
  clone->UnlockIndexBuffer();
  EXPECT_EQ(sixth, l.Indices()[6]);
  clone->Release();

  // A non-null start value shows that a failed clone clears the pointer and does not just leave it
  // alone.
  clone = reinterpret_cast<ID3DXMesh*>(1);
  EXPECT_EQ(l.mesh->CloneMeshFVF(D3DXMESH_MANAGED, 0x112, nullptr, &clone), D3DERR_INVALIDCALL);
  EXPECT_EQ(clone, nullptr);
}

TEST(Mesh, CreatedMeshesCheckTheirSizes) {
  MemoryDevice* device = CreateMemoryDevice();
  ID3DXMesh* mesh = nullptr;
  // 16-bit indices cannot reach 70000 vertices; the same count passes below once D3DXMESH_32BIT is
  // given.
  EXPECT_EQ(D3DXCreateMeshFVF(1, 70000, D3DXMESH_MANAGED, D3DFVF_XYZ, device, &mesh), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXCreateMeshFVF(0, 3, D3DXMESH_MANAGED, D3DFVF_XYZ, device, &mesh), D3DERR_INVALIDCALL);
  ASSERT_EQ(D3DXCreateMeshFVF(1, 70000, D3DXMESH_MANAGED | D3DXMESH_32BIT, 0x112, device, &mesh), S_OK);
  DWORD decl[MAX_FVF_DECL_SIZE];
  ASSERT_EQ(mesh->GetDeclaration(decl), S_OK);
  // Stream 0; position float3; normal float3; texture coordinate float2; end.
  EXPECT_EQ(decl[0], 0x20000000u);
  EXPECT_EQ(decl[1], 0x40020000u);
  EXPECT_EQ(decl[2], 0x40020003u);
  EXPECT_EQ(decl[3], 0x40010007u);
  EXPECT_EQ(decl[4], 0xFFFFFFFFu);
  // Creation hands out one reference, so AddRef makes it two.
  EXPECT_EQ(mesh->AddRef(), 2u);
  EXPECT_EQ(mesh->Release(), 1u);
  mesh->Release();
  EXPECT_EQ(device->liveResources, 0);
  device->Release();
}

TEST(Mesh, AdjacencyConnectsFacesAcrossSharedEdgesAndSplitCopies) {
  // The cube's faces were split into their own vertices: adjacency still
  // finds the neighbours through equal positions.
  Loaded l;
  ScratchDir dir;
  std::string path = dir.Write("cube.x", R"(xof 0302txt 0032
Mesh { 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;; 2; 3;0,1,2;, 3;0,2,3;;
  MeshNormals { 2; 0;0;1;, 0;0;-1;; 2; 3;0,0,0;, 3;1,1,1;; } })");
  ID3DXBuffer* adjacency = nullptr;
  // Called directly because LoadBytes passes null for the adjacency.
  l.hr = D3DXLoadMeshFromX(path.data(), D3DXMESH_MANAGED, l.device, &adjacency, &l.materials, &l.materialCount,
                           &l.mesh);
  ASSERT_EQ(l.hr, S_OK);
  ASSERT_NE(adjacency, nullptr);
  ASSERT_EQ(adjacency->GetBufferSize(), 2u * 3 * 4);
  // Each face has three entries, for its edges 0-1, 1-2 and 2-0, holding the neighbour's number or
  // 0xFFFFFFFF for none. Face 1 meets face 0 on its first edge, so the fourth entry is 0.
  const DWORD* a = static_cast<const DWORD*>(adjacency->GetBufferPointer());
  // Face 0 (0,1,2) meets face 1 (0',2',3) across its edge 2-0.
  EXPECT_EQ(std::vector<DWORD>(a, a + 6), (std::vector<DWORD>{0xFFFFFFFF, 0xFFFFFFFF, 1, 0, 0xFFFFFFFF, 0xFFFFFFFF}));
  adjacency->Release();
}

TEST(Mesh, VertexSizesFollowTheFormat) {
  EXPECT_EQ(D3DXGetFVFVertexSize(D3DFVF_XYZ), 12u);
  EXPECT_EQ(D3DXGetFVFVertexSize(0x112), 32u);
  // Four floats of transformed position are 16 bytes, and the two colours add 4 each.
  EXPECT_EQ(D3DXGetFVFVertexSize(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR), 24u);
  // Position with two blend weights takes 20 bytes, texture set 0 has the default two floats, and
  // set 1 is widened to three.
  EXPECT_EQ(D3DXGetFVFVertexSize(D3DFVF_XYZB2 | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE3(1)), 20u + 8u + 12u);
}

TEST(Buffer, HoldsItsBytesUntilReleased) {
  ID3DXBuffer* b = nullptr;
  ASSERT_EQ(D3DXCreateBuffer(40, &b), S_OK);
  EXPECT_EQ(b->GetBufferSize(), 40u);
  std::memset(b->GetBufferPointer(), 0xAB, 40);
  void* same = nullptr;
  // QueryInterface returns the same object with one more reference, so the buffer needs two
  // releases and only the second reaches zero.
  EXPECT_EQ(b->QueryInterface(IID_ID3DXBuffer, &same), S_OK);
  EXPECT_EQ(same, b);
  EXPECT_EQ(b->Release(), 1u);
  EXPECT_EQ(b->Release(), 0u);
}

}  // namespace
}  // namespace vok::d3dx::test
