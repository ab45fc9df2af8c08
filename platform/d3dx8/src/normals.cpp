// D3DXComputeNormals: each vertex normal becomes the normalised average of
// the unit normals of the faces that use the vertex (equal weights). Without
// adjacency every vertex is smoothed on its own, so vertices the loader split
// keep their creases.
#include <d3dx8mesh.h>

#include <cmath>
#include <cstring>

#include "fvf.h"

// The adjacency argument is unnamed and has no effect: faces are joined by shared indices alone,
// so two vertices at one position with different indices get separate normals.
extern "C" HRESULT WINAPI D3DXComputeNormals(LPD3DXBASEMESH mesh, const DWORD*) {
  if (!mesh) return D3DERR_INVALIDCALL;
  const DWORD fvf = mesh->GetFVF();
  const vok::d3dx::FvfLayout layout = vok::d3dx::DescribeFvf(fvf);
  // The 12-byte position reads below rely on a plain XYZ position at the start of each vertex, and
  // there must be a normal to write into.
  if (!layout.valid || (fvf & D3DFVF_POSITION_MASK) != D3DFVF_XYZ || !layout.normalSize) return D3DERR_INVALIDCALL;
  const DWORD faces = mesh->GetNumFaces();
  const DWORD vertexCount = mesh->GetNumVertices();
  const bool wide = (mesh->GetOptions() & D3DXMESH_32BIT) != 0;

  BYTE* vertices = nullptr;
  BYTE* indices = nullptr;
  HRESULT hr = mesh->LockVertexBuffer(0, &vertices);
  if (FAILED(hr)) return hr;
  hr = mesh->LockIndexBuffer(D3DLOCK_READONLY, &indices);
  if (FAILED(hr)) {
    mesh->UnlockVertexBuffer();
    return hr;
  }
  auto position = [&](DWORD v) {
    float p[3];
    std::memcpy(p, vertices + static_cast<size_t>(v) * layout.stride, 12);
    return D3DXVECTOR3(p[0], p[1], p[2]);
  };
  auto normalAt = [&](DWORD v) { return reinterpret_cast<float*>(vertices + static_cast<size_t>(v) * layout.stride + layout.normal); };
  // The normals in the buffer double as accumulators, so old values must be cleared before any
  // face is added.
  for (DWORD v = 0; v < vertexCount; ++v) std::memset(normalAt(v), 0, 12);

  for (DWORD f = 0; f < faces; ++f) {
    DWORD idx[3];
    for (int k = 0; k < 3; ++k) {
      const size_t corner = 3 * static_cast<size_t>(f) + k;
      if (wide) {
        std::memcpy(&idx[k], indices + 4 * corner, 4);
      } else {
        WORD w;
        std::memcpy(&w, indices + 2 * corner, 2);
        idx[k] = w;
      }
    }
    // A face with any index out of range is dropped whole, before its indices are used to address
    // vertex memory.
    if (idx[0] >= vertexCount || idx[1] >= vertexCount || idx[2] >= vertexCount) continue;
    const D3DXVECTOR3 p0 = position(idx[0]);
    const D3DXVECTOR3 e1 = position(idx[1]) - p0;
    const D3DXVECTOR3 e2 = position(idx[2]) - p0;
    D3DXVECTOR3 n;
    // The winding decides the side: corners (0,0,0), (0,1,0), (1,0,0) give e1 = (0,1,0), e2 =
    // (1,0,0) and n = (0,0,-1).
    D3DXVec3Cross(&n, &e1, &e2);
    const float len = D3DXVec3Length(&n);
    // The negated test also catches NaN; a degenerate face has length 0 and adds nothing.
    if (!(len > 0.0f) || !std::isfinite(len)) continue;
    // The cross product's length grows with the face's area, so without this step large faces
    // would weigh more.
    n *= 1.0f / len;
    for (int k = 0; k < 3; ++k) {
      float* out = normalAt(idx[k]);
      out[0] += n.x;
      out[1] += n.y;
      out[2] += n.z;
    }
  }
  for (DWORD v = 0; v < vertexCount; ++v) {
    float* out = normalAt(v);
    const float len = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    // A vertex without usable faces, or whose face normals cancel out, keeps its zero sum instead
    // of being divided by zero.
    if (len > 0.0f) {
      out[0] /= len;
      out[1] /= len;
      out[2] /= len;
    }
  }
  mesh->UnlockIndexBuffer();
  mesh->UnlockVertexBuffer();
  return S_OK;
}
