// d3dx8mesh.h - D3DX 8 meshes and buffers, and the .x mesh loader.
#ifndef VOK_PLATFORM_D3DX8MESH_H
#define VOK_PLATFORM_D3DX8MESH_H

#include <d3d8.h>

#include "d3dx8math.h"

// Declares the COM-style interfaces and C entry points a program uses to create, load, edit and
// draw meshes. The free functions produce an ID3DXMesh, and most work then goes through the
// methods it inherits from ID3DXBaseMesh. Functions that make an object return an HRESULT and pass
// the object back through a pointer parameter. Adjacency travels between the calls as a plain
// DWORD array with three entries per face, so its length must match the mesh it came from.
#define _FACDD 0x876
// Severity 1 sets the top bit, so FAILED() is true for each code below. For example 2905, which is
// 0xB59, becomes 0x88760B59.
#define MAKE_DDHRESULT(code) MAKE_HRESULT(1, _FACDD, code)
#define D3DXERR_CANNOTMODIFYINDEXBUFFER MAKE_DDHRESULT(2900)
#define D3DXERR_INVALIDMESH MAKE_DDHRESULT(2901)
#define D3DXERR_CANNOTATTRSORT MAKE_DDHRESULT(2902)
#define D3DXERR_SKINNINGNOTSUPPORTED MAKE_DDHRESULT(2903)
#define D3DXERR_TOOMANYINFLUENCES MAKE_DDHRESULT(2904)
#define D3DXERR_INVALIDDATA MAKE_DDHRESULT(2905)
#define D3DXERR_LOADEDMESHASNODATA MAKE_DDHRESULT(2906)

// Mesh creation options
enum _D3DXMESH {
  // Without this bit a mesh uses 16-bit indices, which cannot number more than 65536 vertices.
  D3DXMESH_32BIT = 0x001,
  D3DXMESH_DONOTCLIP = 0x002,
  D3DXMESH_POINTS = 0x004,
  D3DXMESH_RTPATCHES = 0x008,
  D3DXMESH_NPATCHES = 0x4000,
  D3DXMESH_VB_SYSTEMMEM = 0x010,
  D3DXMESH_VB_MANAGED = 0x020,
  D3DXMESH_VB_WRITEONLY = 0x040,
  D3DXMESH_VB_DYNAMIC = 0x080,
  D3DXMESH_VB_SOFTWAREPROCESSING = 0x8000,
  D3DXMESH_IB_SYSTEMMEM = 0x100,
  D3DXMESH_IB_MANAGED = 0x200,
  D3DXMESH_IB_WRITEONLY = 0x400,
  D3DXMESH_IB_DYNAMIC = 0x800,
  D3DXMESH_IB_SOFTWAREPROCESSING = 0x10000,
  D3DXMESH_VB_SHARE = 0x1000,
  D3DXMESH_USEHWONLY = 0x2000,
  // This and the next four names join a vertex buffer bit with its index buffer twin, here 0x010 |
  // 0x100. Testing for one needs a comparison against the whole value, since a nonzero AND may
  // mean that only one of the two buffers has the option.
  D3DXMESH_SYSTEMMEM = 0x110,
  D3DXMESH_MANAGED = 0x220,
  D3DXMESH_WRITEONLY = 0x440,
  D3DXMESH_DYNAMIC = 0x880,
  D3DXMESH_SOFTWAREPROCESSING = 0x18000,
};

#define MAX_FVF_DECL_SIZE 20

// A run of consecutive faces with one attribute id, plus the span of vertices they use. Faces are
// triangles, so FaceStart 10 with FaceCount 4 covers indices 30 to 41.
typedef struct _D3DXATTRIBUTERANGE {
  DWORD AttribId;
  DWORD FaceStart;
  DWORD FaceCount;
  DWORD VertexStart;
  DWORD VertexCount;
} D3DXATTRIBUTERANGE, *LPD3DXATTRIBUTERANGE;

typedef struct _D3DXMATERIAL {
  // Copying this struct copies the file name pointer and not the text, so a copy is usable only
  // while the owner of the text lives.
  D3DMATERIAL8 MatD3D;
  LPSTR pTextureFilename;
} D3DXMATERIAL, *LPD3DXMATERIAL;

struct ID3DXBuffer;
struct ID3DXBaseMesh;
struct ID3DXMesh;
typedef struct ID3DXBuffer* LPD3DXBUFFER;
typedef struct ID3DXBaseMesh* LPD3DXBASEMESH;
typedef struct ID3DXMesh* LPD3DXMESH;

extern "C" const IID IID_ID3DXBuffer;
extern "C" const IID IID_ID3DXBaseMesh;
extern "C" const IID IID_ID3DXMesh;

// A block of memory handed out by D3DX (materials, adjacency).
struct ID3DXBuffer : public IUnknown {
  virtual LPVOID GetBufferPointer() = 0;
  virtual DWORD GetBufferSize() = 0;
};

// The order of these virtual methods fixes their vtable slots. Reordering or inserting one makes
// callers built against the old order call the wrong method.
struct ID3DXBaseMesh : public IUnknown {
  virtual HRESULT DrawSubset(DWORD attribId) = 0;
  virtual DWORD GetNumFaces() = 0;
  virtual DWORD GetNumVertices() = 0;
  virtual DWORD GetFVF() = 0;
  // The array bound is not enforced, because the parameter decays to a pointer. The caller must
  // provide room for MAX_FVF_DECL_SIZE DWORDs.
  virtual HRESULT GetDeclaration(DWORD declaration[MAX_FVF_DECL_SIZE]) = 0;
  virtual DWORD GetOptions() = 0;
  virtual HRESULT GetDevice(LPDIRECT3DDEVICE8* device) = 0;
  virtual HRESULT CloneMeshFVF(DWORD options, DWORD fvf, LPDIRECT3DDEVICE8 device, LPD3DXMESH* cloneMesh) = 0;
  virtual HRESULT CloneMesh(DWORD options, const DWORD* declaration, LPDIRECT3DDEVICE8 device,
                            LPD3DXMESH* cloneMesh) = 0;
  virtual HRESULT GetVertexBuffer(LPDIRECT3DVERTEXBUFFER8* vertexBuffer) = 0;
  virtual HRESULT GetIndexBuffer(LPDIRECT3DINDEXBUFFER8* indexBuffer) = 0;
  virtual HRESULT LockVertexBuffer(DWORD flags, BYTE** data) = 0;
  virtual HRESULT UnlockVertexBuffer() = 0;
  virtual HRESULT LockIndexBuffer(DWORD flags, BYTE** data) = 0;
  virtual HRESULT UnlockIndexBuffer() = 0;
  virtual HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* attribTable, DWORD* attribTableSize) = 0;
  virtual HRESULT ConvertPointRepsToAdjacency(const DWORD* pointReps, DWORD* adjacency) = 0;
  virtual HRESULT ConvertAdjacencyToPointReps(const DWORD* adjacency, DWORD* pointReps) = 0;
  // The caller supplies three DWORDs per face. A negative or NaN epsilon is refused, and zero
  // compares the exact bits of the positions, so 0.0 and -0.0 then count as different.
  virtual HRESULT GenerateAdjacency(FLOAT epsilon, DWORD* adjacency) = 0;
};

struct ID3DXMesh : public ID3DXBaseMesh {
  virtual HRESULT LockAttributeBuffer(DWORD flags, DWORD** data) = 0;
  virtual HRESULT UnlockAttributeBuffer() = 0;
  virtual HRESULT Optimize(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                           LPD3DXBUFFER* vertexRemap, LPD3DXMESH* optMesh) = 0;
  virtual HRESULT OptimizeInplace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                                  LPD3DXBUFFER* vertexRemap) = 0;
};

extern "C" {
HRESULT WINAPI D3DXCreateBuffer(DWORD numBytes, LPD3DXBUFFER* buffer);
HRESULT WINAPI D3DXCreateMeshFVF(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf,
                                 LPDIRECT3DDEVICE8 device, LPD3DXMESH* mesh);
HRESULT WINAPI D3DXLoadMeshFromX(LPSTR filename, DWORD options, LPDIRECT3DDEVICE8 device,
                                 LPD3DXBUFFER* adjacency, LPD3DXBUFFER* materials, DWORD* numMaterials,
                                 LPD3DXMESH* mesh);
HRESULT WINAPI D3DXComputeNormals(LPD3DXBASEMESH mesh, const DWORD* adjacency);
UINT WINAPI D3DXGetFVFVertexSize(DWORD fvf);
}

#endif  // VOK_PLATFORM_D3DX8MESH_H
