// Vertex splitting, triangulation, frame transforms and merging of the meshes
// of one .x file.
#include "x_merge.h"

#include "x_errors.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace vok::d3dx {
namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;

bool IsIdentity(const D3DXMATRIX& m) {
  static const D3DXMATRIX kIdentity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  return m == kIdentity;
}

void Normalize3(float* v) {
  const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (len > 0.0f) {
    v[0] /= len;
    v[1] /= len;
    v[2] /= len;
  }
}

XMaterial DefaultMaterial() {
  XMaterial m;
  m.material.Diffuse = {0.5f, 0.5f, 0.5f, 0.0f};
  m.material.Specular = {0.5f, 0.5f, 0.5f, 0.0f};
  m.isDefault = true;
  return m;
}

template <class V>
void Release(V& v) {
  V().swap(v);
}

HRESULT AddImpl(XMeshData* out, FileMesh& mesh, const D3DXMATRIX& world, bool* anyNormals, bool* anyUvs,
                bool* anyColors, bool* anyMaterialList) {
  const size_t base = out->vertexCount;
  const uint32_t nV = mesh.vertexCount;
  // Each corner's output vertex replaces its file index in `corners`;
  // vertices beyond nV are copies made for corners whose normal differs from
  // the one first stored on the vertex.
  RawVector<uint32_t> origin;  // source vertex of each copy
  RawVector<float> vertexNormals;
  uint32_t localCount = nV;
  if (mesh.hasNormals) {
    const size_t nN = mesh.normals.size() / 3;
    for (size_t i = 0; i < nN; ++i) Normalize3(&mesh.normals[3 * i]);
    vertexNormals.resize(3 * static_cast<size_t>(nV));
    std::memset(vertexNormals.data(), 0, 4 * vertexNormals.size());
    // Per vertex: the normal index first stored on it (kNone: unused), and
    // the next copy of the same position.
    RawVector<uint32_t> stored(nV);
    std::fill(stored.begin(), stored.end(), kNone);
    RawVector<uint32_t> next(nV);
    std::fill(next.begin(), next.end(), kNone);
    const float* unit = mesh.normals.data();
    for (size_t c = 0; c < mesh.corners.size(); ++c) {
      const uint32_t v = mesh.corners[c];
      const uint32_t ni = mesh.normalCorners[c];
      if (stored[v] == kNone) {
        stored[v] = ni;
        std::memcpy(&vertexNormals[3 * static_cast<size_t>(v)], unit + 3 * static_cast<size_t>(ni), 12);
        continue;
      }
      if (stored[v] == ni) continue;  // the same normal as stored: the usual case
      const float* n = unit + 3 * static_cast<size_t>(ni);
      uint32_t u = v;
      for (;;) {
        if (std::memcmp(&vertexNormals[3 * static_cast<size_t>(u)], n, 12) == 0) break;
        if (next[u] == kNone) {
          if (localCount == kNone) return E_FAIL;
          const uint32_t w = localCount++;
          next[u] = w;
          next.push_back(kNone);
          origin.push_back(v);
          vertexNormals.insert(vertexNormals.end(), n, n + 3);
          u = w;
          break;
        }
        u = next[u];
      }
      mesh.corners[c] = u;
    }
    Release(mesh.normalCorners);
    Release(mesh.normals);
  }
  const uint32_t* corners = mesh.corners.data();
  if (static_cast<uint64_t>(base) + localCount > 0xFFFFFFFFull) return E_FAIL;
  const size_t total = base + localCount;

  // Streams the earlier meshes lacked are zero for their vertices.
  auto grow = [&](RawVector<float>& v, size_t per) { v.resize(per * total, 0.0f); };
  const bool identity = IsIdentity(world);
  // The first mesh's arrays become the merged ones when nothing moves them.
  const bool adopt = identity && base == 0;
  if (adopt) out->positions.swap(mesh.positions);
  out->positions.resize(3 * total);
  float* pos = out->positions.data() + (3 * base);
  const float* srcPositions = adopt ? pos : mesh.positions.data();
  if (identity && !adopt) std::memcpy(pos, srcPositions, 12 * static_cast<size_t>(nV));
  for (uint32_t i = identity ? nV : 0; i < localCount; ++i) {
    const uint32_t src = i < nV ? i : origin[i - nV];
    const float* p = &srcPositions[3 * static_cast<size_t>(src)];
    if (identity) {
      std::memcpy(pos + 3 * static_cast<size_t>(i), p, 12);
    } else {
      D3DXVECTOR3 in(p[0], p[1], p[2]), r;
      D3DXVec3TransformCoord(&r, &in, &world);
      pos[3 * static_cast<size_t>(i)] = r.x;
      pos[3 * static_cast<size_t>(i) + 1] = r.y;
      pos[3 * static_cast<size_t>(i) + 2] = r.z;
    }
  }
  Release(mesh.positions);
  if (mesh.hasNormals || *anyNormals) {
    if (adopt && mesh.hasNormals) out->normals.swap(vertexNormals);
    grow(out->normals, 3);
    if (mesh.hasNormals) {
      float* dst = out->normals.data() + (3 * base);
      if (adopt) {
        // already in place
      } else if (identity) {
        std::memcpy(dst, vertexNormals.data(), 4 * vertexNormals.size());
      } else {
        // Normals go through the inverse transpose of the matrix.
        D3DXMATRIX inv, it;
        if (!D3DXMatrixInverse(&inv, nullptr, &world)) D3DXMatrixIdentity(&inv);
        D3DXMatrixTranspose(&it, &inv);
        for (uint32_t i = 0; i < localCount; ++i) {
          const float* n = &vertexNormals[3 * static_cast<size_t>(i)];
          D3DXVECTOR3 in(n[0], n[1], n[2]), r;
          D3DXVec3TransformNormal(&r, &in, &it);
          float* o = dst + 3 * static_cast<size_t>(i);
          o[0] = r.x;
          o[1] = r.y;
          o[2] = r.z;
          Normalize3(o);
        }
      }
    }
    *anyNormals = true;
  }
  Release(vertexNormals);
  if (mesh.hasUvs || *anyUvs) {
    const bool adoptUvs = adopt && mesh.hasUvs;
    if (adoptUvs) out->uvs.swap(mesh.uvs);
    grow(out->uvs, 2);
    if (mesh.hasUvs) {
      float* dst = out->uvs.data() + (2 * base);
      const float* src = adoptUvs ? dst : mesh.uvs.data();
      if (!adoptUvs) std::memcpy(dst, src, 8 * static_cast<size_t>(nV));
      for (uint32_t i = nV; i < localCount; ++i)
        std::memcpy(dst + 2 * static_cast<size_t>(i), &src[2 * static_cast<size_t>(origin[i - nV])], 8);
    }
    *anyUvs = true;
  }
  Release(mesh.uvs);
  if (mesh.hasColors || *anyColors) {
    out->colors.resize(total, 0);
    if (mesh.hasColors) {
      uint32_t* dst = out->colors.data() + (base);
      std::memcpy(dst, mesh.colors.data(), 4 * static_cast<size_t>(nV));
      for (uint32_t i = nV; i < localCount; ++i) dst[i] = mesh.colors[origin[i - nV]];
    }
    *anyColors = true;
  }
  Release(mesh.colors);
  Release(origin);
  out->vertexCount = total;

  // Materials: the mesh's own list appended, or one default material.
  const uint32_t materialBase = static_cast<uint32_t>(out->materials.size());
  const bool ownList = mesh.hasMaterialList && !mesh.materials.empty();
  const size_t localMaterials = ownList ? mesh.materials.size() : 1;
  if (ownList) {
    out->materials.insert(out->materials.end(), mesh.materials.begin(), mesh.materials.end());
    *anyMaterialList = true;
  } else {
    out->materials.push_back(DefaultMaterial());
  }

  // Polygons become fans from their first corner, placed in the order of
  // their material (stable within one material).
  std::vector<size_t> start(localMaterials + 1, 0);
  size_t triangles = 0;
  for (size_t f = 0; f < mesh.polygonSizes.size(); ++f) {
    const size_t n = mesh.polygonSizes[f] - 2;
    triangles += n;
    start[(ownList ? mesh.polygonMaterials[f] : 0) + 1] += n;
  }
  for (size_t i = 0; i < localMaterials; ++i) start[i + 1] += start[i];
  const size_t firstTriangle = out->attributes.size();
  out->attributes.resize(firstTriangle + triangles);
  out->indices.resize(3 * (firstTriangle + triangles));
  uint32_t* attributes = out->attributes.data() + (firstTriangle);
  for (size_t i = 0; i < localMaterials; ++i)
    std::fill(attributes + start[i], attributes + start[i + 1], materialBase + static_cast<uint32_t>(i));
  uint32_t* indices = out->indices.data() + (3 * firstTriangle);
  const uint32_t offset = static_cast<uint32_t>(base);
  size_t c = 0;
  for (size_t f = 0; f < mesh.polygonSizes.size(); ++f) {
    const uint32_t n = mesh.polygonSizes[f];
    size_t& t = start[ownList ? mesh.polygonMaterials[f] : 0];
    const uint32_t first = offset + corners[c];
    for (uint32_t k = 1; k + 1 < n; ++k, ++t) {
      indices[3 * t] = first;
      indices[3 * t + 1] = offset + corners[c + k];
      indices[3 * t + 2] = offset + corners[c + k + 1];
    }
    c += n;
  }
  return S_OK;
}

}  // namespace

HRESULT MeshMerger::Add(FileMesh& mesh, const D3DXMATRIX& world) {
  if (out_->vertexCount + mesh.corners.size() + mesh.vertexCount > maxVertices_) return DXFILEERR_BADARRAYSIZE;
  try {
    return AddImpl(out_, mesh, world, &anyNormals_, &anyUvs_, &anyColors_, &anyMaterialList_);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT MeshMerger::Finish() {
  XMeshData& d = *out_;
  if (d.attributes.empty() || d.vertexCount == 0) return E_FAIL;
  try {
    if (!anyMaterialList_) {
      // No mesh of the file has materials: the one default material.
      d.materials.assign(1, DefaultMaterial());
      std::fill(d.attributes.begin(), d.attributes.end(), 0u);
    }
    d.fvf = D3DFVF_XYZ | (anyNormals_ ? D3DFVF_NORMAL : 0) | (anyColors_ ? D3DFVF_DIFFUSE : 0) |
            (anyUvs_ ? D3DFVF_TEX1 : 0);
    // Grow every stream to the final vertex count (zeros for meshes that lack it).
    if (anyNormals_) d.normals.resize(3 * d.vertexCount, 0.0f);
    if (anyUvs_) d.uvs.resize(2 * d.vertexCount, 0.0f);
    if (anyColors_) d.colors.resize(d.vertexCount, 0);

  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

}  // namespace vok::d3dx
