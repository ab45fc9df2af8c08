// Vertex splitting, triangulation, frame transforms and merging of the meshes
// of one .x file.
#include "x_merge.h"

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

HRESULT AddImpl(XMeshData* out, const FileMesh& mesh, const D3DXMATRIX& world, bool* anyNormals, bool* anyUvs,
                bool* anyColors, bool* anyMaterialList) {
  const size_t base = out->vertexCount;
  const uint32_t nV = mesh.vertexCount;
  // Output vertex of every corner; positions beyond nV are copies made for
  // corners whose normal differs from the one stored on the vertex.
  std::vector<uint32_t> cornerVertex;
  std::vector<uint32_t> origin;  // source vertex of each copy
  std::vector<float> vertexNormals;
  uint32_t localCount = nV;
  if (mesh.hasNormals) {
    const size_t nN = mesh.normals.size() / 3;
    std::vector<float> unit(mesh.normals);
    for (size_t i = 0; i < nN; ++i) Normalize3(&unit[3 * i]);
    vertexNormals.assign(3 * static_cast<size_t>(nV), 0.0f);
    std::vector<uint32_t> next(nV, kNone);
    std::vector<uint8_t> used(nV, 0);
    cornerVertex.resize(mesh.corners.size());
    for (size_t c = 0; c < mesh.corners.size(); ++c) {
      const uint32_t v = mesh.corners[c];
      const float* n = &unit[3 * static_cast<size_t>(mesh.normalCorners[c])];
      if (!used[v]) {
        used[v] = 1;
        std::memcpy(&vertexNormals[3 * static_cast<size_t>(v)], n, 12);
        cornerVertex[c] = v;
        continue;
      }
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
      cornerVertex[c] = u;
    }
  }
  const uint32_t* corners = mesh.hasNormals ? cornerVertex.data() : mesh.corners.data();
  if (base + localCount > 0xFFFFFFFFull) return E_FAIL;
  const size_t total = base + localCount;

  // Streams the earlier meshes lacked are zero for their vertices.
  auto grow = [&](std::vector<float>& v, size_t per) { v.resize(per * total, 0.0f); };
  const bool identity = IsIdentity(world);
  out->positions.resize(3 * total);
  float* pos = &out->positions[3 * base];
  for (uint32_t i = 0; i < localCount; ++i) {
    const uint32_t src = i < nV ? i : origin[i - nV];
    const float* p = &mesh.positions[3 * static_cast<size_t>(src)];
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
  if (mesh.hasNormals || *anyNormals) {
    grow(out->normals, 3);
    if (mesh.hasNormals) {
      float* dst = &out->normals[3 * base];
      if (identity) {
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
  if (mesh.hasUvs || *anyUvs) {
    grow(out->uvs, 2);
    if (mesh.hasUvs) {
      float* dst = &out->uvs[2 * base];
      std::memcpy(dst, mesh.uvs.data(), 8 * static_cast<size_t>(nV));
      for (uint32_t i = nV; i < localCount; ++i)
        std::memcpy(dst + 2 * static_cast<size_t>(i), &mesh.uvs[2 * static_cast<size_t>(origin[i - nV])], 8);
    }
    *anyUvs = true;
  }
  if (mesh.hasColors || *anyColors) {
    out->colors.resize(total, 0);
    if (mesh.hasColors) {
      uint32_t* dst = &out->colors[base];
      std::memcpy(dst, mesh.colors.data(), 4 * static_cast<size_t>(nV));
      for (uint32_t i = nV; i < localCount; ++i) dst[i] = mesh.colors[origin[i - nV]];
    }
    *anyColors = true;
  }
  out->vertexCount = total;

  // Materials: the mesh's own list appended, or one default material.
  const uint32_t materialBase = static_cast<uint32_t>(out->materials.size());
  if (mesh.hasMaterialList && !mesh.materials.empty()) {
    out->materials.insert(out->materials.end(), mesh.materials.begin(), mesh.materials.end());
    *anyMaterialList = true;
  } else {
    out->materials.push_back(DefaultMaterial());
  }
  const bool ownList = mesh.hasMaterialList && !mesh.materials.empty();

  // Polygons become fans from their first corner.
  size_t triangles = 0;
  for (uint32_t s : mesh.polygonSizes) triangles += s - 2;
  out->indices.reserve(out->indices.size() + 3 * triangles);
  out->attributes.reserve(out->attributes.size() + triangles);
  size_t c = 0;
  for (size_t f = 0; f < mesh.polygonSizes.size(); ++f) {
    const uint32_t n = mesh.polygonSizes[f];
    const uint32_t attribute = materialBase + (ownList ? mesh.polygonMaterials[f] : 0);
    const uint32_t first = static_cast<uint32_t>(base + corners[c]);
    for (uint32_t k = 1; k + 1 < n; ++k) {
      out->indices.push_back(first);
      out->indices.push_back(static_cast<uint32_t>(base + corners[c + k]));
      out->indices.push_back(static_cast<uint32_t>(base + corners[c + k + 1]));
      out->attributes.push_back(attribute);
    }
    c += n;
  }
  return S_OK;
}

}  // namespace

HRESULT MeshMerger::Add(const FileMesh& mesh, const D3DXMATRIX& world) {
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

    // Stable counting sort of triangles by attribute, so that each subset is
    // one run of faces.
    const size_t m = d.materials.size();
    bool sorted = true;
    for (size_t t = 1; t < d.attributes.size() && sorted; ++t) sorted = d.attributes[t - 1] <= d.attributes[t];
    if (!sorted) {
      std::vector<size_t> start(m + 1, 0);
      for (uint32_t a : d.attributes) ++start[a + 1];
      for (size_t i = 0; i < m; ++i) start[i + 1] += start[i];
      std::vector<uint32_t> indices(d.indices.size());
      std::vector<uint32_t> attributes(d.attributes.size());
      for (size_t t = 0; t < d.attributes.size(); ++t) {
        const size_t dst = start[d.attributes[t]]++;
        attributes[dst] = d.attributes[t];
        std::memcpy(&indices[3 * dst], &d.indices[3 * t], 12);
      }
      d.indices.swap(indices);
      d.attributes.swap(attributes);
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

}  // namespace vok::d3dx
