// ID3DXMesh on any Direct3D 8 device, through its public buffer, stream and
// draw calls only.
#include "mesh.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "guids.h"

namespace vok::d3dx {
namespace {

// Vertex and index buffers have separate option bits for the same choice, so the caller passes the
// pair that applies. Managed wins if both are set, and neither means the default pool.
D3DPOOL PoolFor(DWORD options, DWORD managedBit, DWORD systemBit) {
  if (options & managedBit) return D3DPOOL_MANAGED;
  if (options & systemBit) return D3DPOOL_SYSTEMMEM;
  return D3DPOOL_DEFAULT;
}

// Write-only, dynamic and software processing are chosen per buffer; the remaining options apply
// to both buffers alike.
DWORD UsageFor(DWORD options, bool vertexBuffer) {
  DWORD usage = 0;
  const DWORD writeOnly = vertexBuffer ? D3DXMESH_VB_WRITEONLY : D3DXMESH_IB_WRITEONLY;
  const DWORD dynamic = vertexBuffer ? D3DXMESH_VB_DYNAMIC : D3DXMESH_IB_DYNAMIC;
  const DWORD software = vertexBuffer ? D3DXMESH_VB_SOFTWAREPROCESSING : D3DXMESH_IB_SOFTWAREPROCESSING;
  if (options & writeOnly) usage |= D3DUSAGE_WRITEONLY;
  if (options & dynamic) usage |= D3DUSAGE_DYNAMIC;
  if (options & software) usage |= D3DUSAGE_SOFTWAREPROCESSING;
  if (options & D3DXMESH_DONOTCLIP) usage |= D3DUSAGE_DONOTCLIP;
  if (options & D3DXMESH_POINTS) usage |= D3DUSAGE_POINTS;
  if (options & D3DXMESH_RTPATCHES) usage |= D3DUSAGE_RTPATCHES;
  if (options & D3DXMESH_NPATCHES) usage |= D3DUSAGE_NPATCHES;
  return usage;
}

// Copies `size` bytes of one element; the destination keeps zeros beyond what
// the source has.
inline void CopyElement(BYTE* dst, UINT dstSize, const BYTE* src, UINT srcSize) {
  // Sizes may differ in either direction: a 16-byte source into a 12-byte destination copies 12,
  // and a missing source element has size 0 and copies nothing. The zeros come from CloneMeshFVF,
  // which clears the whole destination first.
  const UINT n = std::min(dstSize, srcSize);
  if (n) std::memcpy(dst, src, n);
}

}  // namespace

// Checks everything before allocating, then builds the object step by step. *out is set only once
// the buffers and the attribute array exist, so a failed call leaves it null.
HRESULT Mesh::Create(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf, IDirect3DDevice8* device,
                     Mesh** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  const FvfLayout layout = DescribeFvf(fvf);
  if (!device || numFaces == 0 || numVertices == 0 || !layout.valid || layout.positionSize == 0)
    return D3DERR_INVALIDCALL;
  const bool wide = (options & D3DXMESH_32BIT) != 0;
  // The caller must choose 32-bit indices itself; this function does not widen them, whereas
  // CreateMeshFromData adds the option beforehand.
  if (!wide && numVertices > 0xFFFF) return D3DERR_INVALIDCALL;
  const UINT indexSize = wide ? 4 : 2;
  // Both byte sizes are passed to the device as UINT. With 16-bit indices a face takes 6 bytes, so
  // the limit is 715827882 faces.
  if (numFaces > UINT_MAX / (3 * indexSize) || numVertices > UINT_MAX / layout.stride) return E_OUTOFMEMORY;

  Mesh* m = new (std::nothrow) Mesh();
  if (!m) return E_OUTOFMEMORY;
  m->device_ = device;
  // The mesh keeps its own reference to the device for as long as it lives; the destructor gives
  // it back.
  device->AddRef();
  m->options_ = options;
  m->fvf_ = fvf;
  m->layout_ = layout;
  m->numFaces_ = numFaces;
  m->numVertices_ = numVertices;
  HRESULT hr = device->CreateVertexBuffer(numVertices * layout.stride, UsageFor(options, true), fvf,
                                          PoolFor(options, D3DXMESH_VB_MANAGED, D3DXMESH_VB_SYSTEMMEM),
                                          &m->vertices_);
  if (SUCCEEDED(hr))
    hr = device->CreateIndexBuffer(numFaces * 3 * indexSize, UsageFor(options, false),
                                   wide ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
                                   PoolFor(options, D3DXMESH_IB_MANAGED, D3DXMESH_IB_SYSTEMMEM), &m->indices_);
  // Catches a device that reports success without handing back a buffer, since later code uses
  // both pointers unchecked.
  if (SUCCEEDED(hr) && (!m->vertices_ || !m->indices_)) hr = E_FAIL;
  if (FAILED(hr)) {
    // Going through Release lets the destructor return the device reference and whichever buffer
    // was already created.
    m->Release();
    return hr;
  }
  // Every face starts in attribute group 0. An exception must not leave through this HRESULT
  // interface, so running out of memory becomes a return code.
  try {
    m->attributes_.assign(numFaces, 0);
  } catch (const std::bad_alloc&) {
    m->Release();
    return E_OUTOFMEMORY;
  }
  *out = m;
  return S_OK;
}

Mesh::~Mesh() {
  // Either buffer may be null when Create failed part way, hence the tests.
  if (vertices_) vertices_->Release();
  if (indices_) indices_->Release();
  if (device_) device_->Release();
}

HRESULT STDMETHODCALLTYPE Mesh::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (SameGuid(riid, IID_IUnknown) || SameGuid(riid, IID_ID3DXBaseMesh) || SameGuid(riid, IID_ID3DXMesh)) {
    // The reference is added for the caller, who must release the returned pointer.
    AddRef();
    *object = static_cast<ID3DXMesh*>(this);
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE Mesh::AddRef() { return ++refs_; }

ULONG STDMETHODCALLTYPE Mesh::Release() {
  // The count is kept in a local because no member may be read after delete this.
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

// Reads one index from locked index data at the mesh's own width: corner 5 is at byte 10 with
// 16-bit indices and at byte 20 with 32-bit ones. Corner numbers run three per face, and memcpy
// avoids relying on the alignment of the pointer.
DWORD Mesh::IndexAt(const BYTE* indices, DWORD corner) const {
  if (Uses32BitIndices()) {
    DWORD v;
    std::memcpy(&v, indices + 4 * static_cast<size_t>(corner), 4);
    return v;
  }
  WORD v;
  std::memcpy(&v, indices + 2 * static_cast<size_t>(corner), 2);
  return v;
}

// Groups consecutive faces with equal attributes into draw ranges. Attributes 0, 0, 1, 0 give
// three ranges, not two: faces 0-1, face 2 and face 3, because the faces are not sorted and group
// 0 occurs in two places.
void Mesh::RebuildRanges() {
  ranges_.clear();
  // One range per run of faces; reserved up front so that filling it
  // cannot throw.
  DWORD runs = numFaces_ ? 1 : 0;
  for (DWORD f = 1; f < numFaces_; ++f) runs += attributes_[f] != attributes_[f - 1];
  try {
    ranges_.reserve(runs);
  } catch (const std::bad_alloc&) {
    // rangesStale_ is still true here, so the next draw or table request tries again.
    return;
  }
  BYTE* indices = nullptr;
  const bool haveIndices = SUCCEEDED(indices_->Lock(0, 0, &indices, D3DLOCK_READONLY)) && indices;
  DWORD face = 0;
  while (face < numFaces_) {
    // Starts with the whole vertex buffer as the vertex span, which remains in force if the index
    // buffer cannot be locked.
    D3DXATTRIBUTERANGE r{attributes_[face], face, 0, 0, numVertices_};
    DWORD end = face;
    while (end < numFaces_ && attributes_[end] == r.AttribId) ++end;
    r.FaceCount = end - face;
    if (haveIndices) {
      // Narrows the span to the vertices this run really uses: indices between 4 and 9 give a
      // start of 4 and a count of 6.
      DWORD lo = UINT_MAX, hi = 0;
      for (DWORD c = face * 3; c < end * 3; ++c) {
        const DWORD v = IndexAt(indices, c);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
      r.VertexStart = lo;
      r.VertexCount = hi - lo + 1;
    }
    ranges_.push_back(r);
    face = end;
  }
  if (haveIndices) indices_->Unlock();
  rangesStale_ = false;
}

// Draws each range of the group with its own call, since a group may be split over several runs.
// An id that no face has draws nothing, leaves the device state alone and returns S_OK.
HRESULT Mesh::DrawSubset(DWORD attribId) {
  if (rangesStale_) RebuildRanges();
  bool statesSet = false;
  HRESULT result = S_OK;
  for (const D3DXATTRIBUTERANGE& r : ranges_) {
    if (r.AttribId != attribId) continue;
    // Stream, indices and shader are the same for all ranges, so they are set once, at the first
    // match. In Direct3D 8 an FVF code passed to SetVertexShader selects fixed-function vertex
    // processing.
    if (!statesSet) {
      device_->SetStreamSource(0, vertices_, layout_.stride);
      device_->SetIndices(indices_, 0);
      device_->SetVertexShader(fvf_);
      statesSet = true;
    }
    const HRESULT hr =
        device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, r.VertexStart, r.VertexCount, r.FaceStart * 3, r.FaceCount);
    // A failed range does not stop the others; the last failure is what the caller gets.
    if (FAILED(hr)) result = hr;
  }
  return result;
}

// The array parameter is really a pointer, so its length goes unchecked: the caller must supply
// MAX_FVF_DECL_SIZE tokens.
HRESULT Mesh::GetDeclaration(DWORD declaration[MAX_FVF_DECL_SIZE]) {
  if (!declaration) return D3DERR_INVALIDCALL;
  // Vertex shader declaration tokens: stream selector, one register per
  // element (type in bits 16-19, register in bits 0-4), end marker.
  auto reg = [](DWORD r, DWORD type) { return 0x40000000u | (type << 16) | r; };
  enum { kFloat1 = 0, kFloat2 = 1, kFloat3 = 2, kFloat4 = 3, kColor = 4 };
  DWORD n = 0;
  declaration[n++] = 0x20000000u;  // stream 0
  // A pre-transformed position is one four-float element, while the other position kinds begin
  // with three floats.
  if ((fvf_ & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW)
    declaration[n++] = reg(0, kFloat4);
  else
    declaration[n++] = reg(0, kFloat3);
  if (layout_.positionSize > 12 && (fvf_ & D3DFVF_POSITION_MASK) != D3DFVF_XYZRHW)
    declaration[n++] = reg(1, (layout_.positionSize - 12) / 4 - 1);
  if (layout_.normalSize) declaration[n++] = reg(3, kFloat3);
  if (layout_.psizeSize) declaration[n++] = reg(4, kFloat1);
  if (layout_.diffuseSize) declaration[n++] = reg(5, kColor);
  if (layout_.specularSize) declaration[n++] = reg(6, kColor);
  // Sizes map to type codes by counting floats: 8 bytes are two floats, and 8 / 4 - 1 = 1 is
  // kFloat2. Texture sets take registers from 7 upwards, and the bound keeps the last slot free
  // for the end marker.
  for (UINT i = 0; i < layout_.texCount && n < MAX_FVF_DECL_SIZE - 1; ++i)
    declaration[n++] = reg(7 + i, layout_.texSize[i] / 4 - 1);
  declaration[n++] = 0xFFFFFFFFu;
  return S_OK;
}

HRESULT Mesh::GetDevice(LPDIRECT3DDEVICE8* device) {
  if (!device) return D3DERR_INVALIDCALL;
  // The caller owns this reference and must release it; the two buffer getters follow the same
  // rule.
  device_->AddRef();
  *device = device_;
  return S_OK;
}

// Copies the mesh into a new one with another vertex format, other options or another device.
// Vertices are converted element by element, indices change width if needed, and attributes are
// copied as they are. Each buffer is unlocked on the same path that locked it, even when a later
// lock fails.
HRESULT Mesh::CloneMeshFVF(DWORD options, DWORD fvf, LPDIRECT3DDEVICE8 device, LPD3DXMESH* cloneMesh) {
  if (!cloneMesh) return D3DERR_INVALIDCALL;
  *cloneMesh = nullptr;
  if (!device) return D3DERR_INVALIDCALL;
  Mesh* clone = nullptr;
  HRESULT hr = Create(numFaces_, numVertices_, options, fvf, device, &clone);
  if (FAILED(hr)) return hr;

  BYTE* src = nullptr;
  BYTE* dst = nullptr;
  hr = vertices_->Lock(0, 0, &src, D3DLOCK_READONLY);
  if (SUCCEEDED(hr)) {
    hr = clone->vertices_->Lock(0, 0, &dst, 0);
    if (SUCCEEDED(hr)) {
      const FvfLayout& s = layout_;
      const FvfLayout& d = clone->layout_;
      // Elements the source lacks must have defined contents: adding normals to a mesh without
      // them yields zero normals, which the caller has to fill in.
      std::memset(dst, 0, static_cast<size_t>(numVertices_) * d.stride);
      for (DWORD v = 0; v < numVertices_; ++v) {
        const BYTE* sv = src + static_cast<size_t>(v) * s.stride;
        BYTE* dv = dst + static_cast<size_t>(v) * d.stride;
        // Position comes first in a vertex, so it needs no offset.
        CopyElement(dv, d.positionSize, sv, s.positionSize);
        if (d.normalSize) CopyElement(dv + d.normal, d.normalSize, sv + s.normal, s.normalSize);
        if (d.psizeSize) CopyElement(dv + d.psize, d.psizeSize, sv + s.psize, s.psizeSize);
        if (d.diffuseSize) CopyElement(dv + d.diffuse, d.diffuseSize, sv + s.diffuse, s.diffuseSize);
        if (d.specularSize) CopyElement(dv + d.specular, d.specularSize, sv + s.specular, s.specularSize);
        // Only texture sets present in both formats are copied; extra sets in the clone stay zero.
        for (UINT t = 0; t < d.texCount && t < s.texCount; ++t)
          CopyElement(dv + d.tex[t], d.texSize[t], sv + s.tex[t], s.texSize[t]);
      }
      clone->vertices_->Unlock();
    }
    vertices_->Unlock();
  }
  if (SUCCEEDED(hr)) {
    hr = indices_->Lock(0, 0, &src, D3DLOCK_READONLY);
    if (SUCCEEDED(hr)) {
      hr = clone->indices_->Lock(0, 0, &dst, 0);
      if (SUCCEEDED(hr)) {
        const DWORD corners = numFaces_ * 3;
        // With equal widths the index data is identical and can be copied as one block.
        if (clone->Uses32BitIndices() == Uses32BitIndices()) {
          std::memcpy(dst, src, static_cast<size_t>(corners) * (Uses32BitIndices() ? 4 : 2));
        } else if (clone->Uses32BitIndices()) {
          for (DWORD c = 0; c < corners; ++c) {
            const DWORD v = IndexAt(src, c);
            std::memcpy(dst + 4 * static_cast<size_t>(c), &v, 4);
          }
        } else {
          for (DWORD c = 0; c < corners; ++c) {
            // Create has already refused 16-bit indices for more than 0xFFFF vertices, so valid
            // indices fit in a WORD.
            const WORD v = static_cast<WORD>(IndexAt(src, c));
            std::memcpy(dst + 2 * static_cast<size_t>(c), &v, 2);
          }
        }
        clone->indices_->Unlock();
      }
      indices_->Unlock();
    }
  }
  if (FAILED(hr)) {
    clone->Release();
    return hr;
  }
  // Both arrays have numFaces_ entries, as the clone was created with the same face count, so the
  // copy stays in bounds.
  std::copy(attributes_.begin(), attributes_.end(), clone->attributes_.begin());
  *cloneMesh = clone;
  return S_OK;
}

HRESULT Mesh::CloneMesh(DWORD, const DWORD*, LPDIRECT3DDEVICE8, LPD3DXMESH* cloneMesh) {
  if (cloneMesh) *cloneMesh = nullptr;
  return E_NOTIMPL;
}

HRESULT Mesh::GetVertexBuffer(LPDIRECT3DVERTEXBUFFER8* vertexBuffer) {
  if (!vertexBuffer) return D3DERR_INVALIDCALL;
  vertices_->AddRef();
  *vertexBuffer = vertices_;
  return S_OK;
}

HRESULT Mesh::GetIndexBuffer(LPDIRECT3DINDEXBUFFER8* indexBuffer) {
  if (!indexBuffer) return D3DERR_INVALIDCALL;
  indices_->AddRef();
  *indexBuffer = indices_;
  return S_OK;
}

// Offset and size 0 lock the whole buffer. Unlike the index and attribute locks this leaves the
// draw ranges alone, because they do not depend on vertex contents.
HRESULT Mesh::LockVertexBuffer(DWORD flags, BYTE** data) {
  if (!data) return D3DERR_INVALIDCALL;
  return vertices_->Lock(0, 0, data, flags);
}

HRESULT Mesh::UnlockVertexBuffer() { return vertices_->Unlock(); }

HRESULT Mesh::LockIndexBuffer(DWORD flags, BYTE** data) {
  if (!data) return D3DERR_INVALIDCALL;
  const HRESULT hr = indices_->Lock(0, 0, data, flags);
  // Marked at lock time because the unlock call carries no flags to tell a write from a read.
  if (SUCCEEDED(hr) && !(flags & D3DLOCK_READONLY)) rangesStale_ = true;
  return hr;
}

HRESULT Mesh::UnlockIndexBuffer() { return indices_->Unlock(); }

// Hands out the mesh's own array, not a copy, so writes take effect at once. Finish them before
// calling DrawSubset or GetAttributeTable, since either may rebuild the ranges and clear the stale
// mark.
HRESULT Mesh::LockAttributeBuffer(DWORD flags, DWORD** data) {
  if (!data) return D3DERR_INVALIDCALL;
  *data = attributes_.data();
  if (!(flags & D3DLOCK_READONLY)) rangesStale_ = true;
  return S_OK;
}

HRESULT Mesh::UnlockAttributeBuffer() { return S_OK; }

// The size is only written, never read as a capacity. Call once with a null table to learn the
// count, then again with an array of at least that many entries.
HRESULT Mesh::GetAttributeTable(D3DXATTRIBUTERANGE* attribTable, DWORD* attribTableSize) {
  if (rangesStale_) RebuildRanges();
  if (attribTableSize) *attribTableSize = static_cast<DWORD>(ranges_.size());
  if (attribTable) std::copy(ranges_.begin(), ranges_.end(), attribTable);
  return S_OK;
}

HRESULT Mesh::ConvertPointRepsToAdjacency(const DWORD*, DWORD*) { return E_NOTIMPL; }
HRESULT Mesh::ConvertAdjacencyToPointReps(const DWORD*, DWORD*) { return E_NOTIMPL; }

HRESULT Mesh::Optimize(DWORD, const DWORD*, DWORD*, DWORD*, LPD3DXBUFFER* vertexRemap, LPD3DXMESH* optMesh) {
  if (vertexRemap) *vertexRemap = nullptr;
  if (optMesh) *optMesh = nullptr;
  return E_NOTIMPL;
}

HRESULT Mesh::OptimizeInplace(DWORD, const DWORD*, DWORD*, DWORD*, LPD3DXBUFFER* vertexRemap) {
  if (vertexRemap) *vertexRemap = nullptr;
  return E_NOTIMPL;
}

}  // namespace vok::d3dx

extern "C" HRESULT WINAPI D3DXCreateMeshFVF(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf,
                                            LPDIRECT3DDEVICE8 device, LPD3DXMESH* mesh) {
  vok::d3dx::Mesh* m = nullptr;
  const HRESULT hr = vok::d3dx::Mesh::Create(numFaces, numVertices, options, fvf, device, &m);
  // m is still null when Create fails, so the caller's pointer is cleared on failure as well.
  if (mesh) *mesh = m;
  return hr;
}
