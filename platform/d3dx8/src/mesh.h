// The D3DX mesh object: a vertex buffer, an index buffer and one attribute
// (subset number) per face, held on a device through its public interfaces.
#ifndef VOK_D3DX8_MESH_H
#define VOK_D3DX8_MESH_H

#include <d3dx8mesh.h>

#include <vector>

#include "fvf.h"
#include "raw_vector.h"

namespace vok::d3dx {

class Mesh final : public ID3DXMesh {
 public:
  // Creates the buffers; on failure returns the device's error and no mesh.
  static HRESULT Create(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf, IDirect3DDevice8* device,
                        Mesh** out);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT DrawSubset(DWORD attribId) override;
  DWORD GetNumFaces() override { return numFaces_; }
  DWORD GetNumVertices() override { return numVertices_; }
  DWORD GetFVF() override { return fvf_; }
  HRESULT GetDeclaration(DWORD declaration[MAX_FVF_DECL_SIZE]) override;
  DWORD GetOptions() override { return options_; }
  HRESULT GetDevice(LPDIRECT3DDEVICE8* device) override;
  HRESULT CloneMeshFVF(DWORD options, DWORD fvf, LPDIRECT3DDEVICE8 device, LPD3DXMESH* cloneMesh) override;
  HRESULT CloneMesh(DWORD options, const DWORD* declaration, LPDIRECT3DDEVICE8 device,
                    LPD3DXMESH* cloneMesh) override;
  HRESULT GetVertexBuffer(LPDIRECT3DVERTEXBUFFER8* vertexBuffer) override;
  HRESULT GetIndexBuffer(LPDIRECT3DINDEXBUFFER8* indexBuffer) override;
  HRESULT LockVertexBuffer(DWORD flags, BYTE** data) override;
  HRESULT UnlockVertexBuffer() override;
  HRESULT LockIndexBuffer(DWORD flags, BYTE** data) override;
  HRESULT UnlockIndexBuffer() override;
  HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* attribTable, DWORD* attribTableSize) override;
  HRESULT ConvertPointRepsToAdjacency(const DWORD* pointReps, DWORD* adjacency) override;
  HRESULT ConvertAdjacencyToPointReps(const DWORD* adjacency, DWORD* pointReps) override;
  HRESULT GenerateAdjacency(FLOAT epsilon, DWORD* adjacency) override;
  HRESULT LockAttributeBuffer(DWORD flags, DWORD** data) override;
  HRESULT UnlockAttributeBuffer() override;
  HRESULT Optimize(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                   LPD3DXBUFFER* vertexRemap, LPD3DXMESH* optMesh) override;
  HRESULT OptimizeInplace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                          LPD3DXBUFFER* vertexRemap) override;

  bool Uses32BitIndices() const { return (options_ & D3DXMESH_32BIT) != 0; }
  const FvfLayout& Layout() const { return layout_; }
  // Reads the index of corner `corner` (0..3*faces-1) from a locked index buffer.
  DWORD IndexAt(const BYTE* indices, DWORD corner) const;

 private:
  Mesh() = default;
  ~Mesh();
  // Runs of consecutive faces sharing an attribute, with the vertex range each
  // run touches; rebuilt after the index or attribute data were locked.
  void RebuildRanges();

  ULONG refs_ = 1;
  IDirect3DDevice8* device_ = nullptr;
  IDirect3DVertexBuffer8* vertices_ = nullptr;
  IDirect3DIndexBuffer8* indices_ = nullptr;
  DWORD options_ = 0;
  DWORD fvf_ = 0;
  FvfLayout layout_;
  DWORD numFaces_ = 0;
  DWORD numVertices_ = 0;
  RawVector<DWORD> attributes_;  // large meshes: on large pages
  std::vector<D3DXATTRIBUTERANGE> ranges_;
  bool rangesStale_ = true;
};

}  // namespace vok::d3dx

#endif  // VOK_D3DX8_MESH_H
