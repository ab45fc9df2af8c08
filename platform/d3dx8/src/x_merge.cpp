// Vertex splitting, triangulation, frame transforms and merging of the meshes
// of one .x file.
#include "x_merge.h"

#include "x_errors.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vok::d3dx {
namespace {

// Builds one merged mesh from repeated calls to Add and a closing call to Finish. Add checks the
// limits, splits vertices by normal, then appends the vertex streams, the materials and last the
// triangles; splitting comes first because it rewrites the corner indices and fixes the vertex
// count the streams grow to. The append steps share base_, identity_ and adopt_, set anew for each
// mesh, while the any flags last across meshes and tell Finish what the result contains.
constexpr uint32_t kNone = 0xFFFFFFFFu;

// The comparison is exact: a matrix off by a rounding error counts as a move and takes the
// transform path.
bool IsIdentity(const D3DXMATRIX& m) {
  static const D3DXMATRIX kIdentity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  return m == kIdentity;
}

// A zero vector stays zero instead of being divided by its length; vertices that no corner uses
// carry such normals.
void Normalize3(float* v) {
  const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (len > 0.0f) {
    v[0] /= len;
    v[1] /= len;
    v[2] /= len;
  }
}

// Normalize3 over n vectors of three floats, four at a time where SSE2 is
// there: the same operations in the same order on each lane (squares
// summed x, y, then z; a correctly rounded root and quotients), so the
// results are Normalize3's to the bit. A vector whose length is not
// positive (zero, NaN) is kept as it is.
void NormalizeAll(float* v, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 4 <= n; i += 4) {
    float* p = v + 3 * i;
    const __m128 x = _mm_setr_ps(p[0], p[3], p[6], p[9]);
    const __m128 y = _mm_setr_ps(p[1], p[4], p[7], p[10]);
    const __m128 z = _mm_setr_ps(p[2], p[5], p[8], p[11]);
    const __m128 len = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z)));
    // Lanes of a positive length take the quotients, the others keep their
    // bits (a NaN among them unchanged, as the scalar code leaves it).
    const __m128 scale = _mm_cmpgt_ps(len, _mm_setzero_ps());
    const auto pick = [&](__m128 c) { return _mm_or_ps(_mm_and_ps(scale, _mm_div_ps(c, len)), _mm_andnot_ps(scale, c)); };
    float ox[4], oy[4], oz[4];
    _mm_storeu_ps(ox, pick(x));
    _mm_storeu_ps(oy, pick(y));
    _mm_storeu_ps(oz, pick(z));
    for (int k = 0; k < 4; ++k) {
      p[3 * k] = ox[k];
      p[3 * k + 1] = oy[k];
      p[3 * k + 2] = oz[k];
    }
  }
#endif
  for (; i < n; ++i) Normalize3(v + 3 * i);
}

XMaterial DefaultMaterial() {
  XMaterial m;
  m.material.Diffuse = {0.5f, 0.5f, 0.5f, 0.0f};
  m.material.Specular = {0.5f, 0.5f, 0.5f, 0.0f};
  m.isDefault = true;
  return m;
}

// Swapping with an empty temporary hands it the storage, which is freed at the end of the
// statement; clear() may keep the capacity.
template <class V>
void Release(V& v) {
  V().swap(v);
}

}  // namespace

HRESULT MeshMerger::Refuse(HRESULT hr, std::string problem) {
  problem_ = std::move(problem);
  return hr;
}

// The limits, checked on what the mesh can add at most (every corner a
// vertex of its own) before anything is appended.
HRESULT MeshMerger::Check(const FileMesh& mesh) {
  // A polygon of n corners gives n - 2 triangles, so a quad and a triangle make 7 - 2 * 2 = 3.
  // This relies on the sizes adding up to the corner count and on no polygon having fewer than 3
  // corners.
  const size_t triangles = mesh.corners.size() - 2 * mesh.polygonSizes.size();
  if (out_->vertexCount + mesh.corners.size() + mesh.vertexCount > limits_.vertices)
    return Refuse(DXFILEERR_BADARRAYSIZE, "the merged mesh would have more than " + std::to_string(limits_.vertices) +
                                              " vertices, the most a file of this size can make");
  if (out_->attributes.size() + triangles > limits_.triangles)
    return Refuse(DXFILEERR_BADARRAYSIZE, "the merged mesh would have more than " +
                                              std::to_string(limits_.triangles) +
                                              " triangles, the most a file of this size can make");
  const size_t materials = mesh.hasMaterialList && !mesh.materials.empty() ? mesh.materials.size() : 1;
  if (out_->materials.size() + materials > limits_.materials)
    return Refuse(DXFILEERR_BADARRAYSIZE, "the merged mesh would have more than " +
                                              std::to_string(limits_.materials) +
                                              " materials, the most a file of this size can make");
  return S_OK;
}

// Each corner's output vertex replaces its file index in `corners`; the
// first normal used with a vertex is stored on it, and each other normal
// vector met with it gets a copy of the vertex, appended in order of need.
HRESULT MeshMerger::SplitByNormals(FileMesh& mesh, Split* split) {
  const uint32_t nV = mesh.vertexCount;
  split->count = nV;
  if (!mesh.hasNormals) return S_OK;
  const size_t nN = mesh.normals.size() / 3;
  NormalizeAll(mesh.normals.data(), nN);
  RawVector<float>& vertexNormals = split->normals;
  vertexNormals.resize(3 * static_cast<size_t>(nV));
  const float* unit = mesh.normals.data();
  // Normals indexed as the vertices, as exporters mostly write them: no
  // vertex splits, each vertex a face uses takes its own normal and the
  // others stay zero, as the general walk below would leave them.
  if (nN == nV && mesh.normalCorners == mesh.corners) {
    RawVector<uint8_t> used(nV);
    std::memset(used.data(), 0, nV);
    for (const uint32_t v : mesh.corners) used[v] = 1;
    float* out = vertexNormals.data();
    for (size_t v = 0; v < nV; ++v) {
      if (used[v]) std::memcpy(out + 3 * v, unit + 3 * v, 12);
      else std::memset(out + 3 * v, 0, 12);
    }
    Release(mesh.normalCorners);
    Release(mesh.normals);
    return S_OK;
  }
  std::memset(vertexNormals.data(), 0, 4 * vertexNormals.size());
  // Per vertex: the normal index first stored on it (kNone: unused), and
  // the next copy of the same position.
  RawVector<uint32_t> stored(nV);
  std::fill(stored.begin(), stored.end(), kNone);
  RawVector<uint32_t> next(nV);
  std::fill(next.begin(), next.end(), kNone);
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
        if (split->count == kNone) return Refuse(E_FAIL, "a mesh splits into more vertices than 32-bit indices reach");
        const uint32_t w = split->count++;
        next[u] = w;
        next.push_back(kNone);
        split->origin.push_back(v);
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
  return S_OK;
}

// Positions as points through the frame's matrix; the first mesh's array
// becomes the merged one when nothing moves it.
void MeshMerger::AppendPositions(FileMesh& mesh, const Split& split, const D3DXMATRIX& world) {
  const uint32_t nV = mesh.vertexCount;
  const size_t total = base_ + split.count;
  // The swap must precede the resize, which then keeps the file's vertices in front and adds room
  // for the copies.
  if (adopt_) out_->positions.swap(mesh.positions);
  out_->positions.resize(3 * total);
  float* pos = out_->positions.data() + (3 * base_);
  // Taken after the resize, since growing may have moved the array.
  const float* src = adopt_ ? pos : mesh.positions.data();
  if (identity_ && !adopt_) std::memcpy(pos, src, 12 * static_cast<size_t>(nV));
  // Without a move the file's vertices are already in place and only the copies remain; otherwise
  // each vertex, copy or not, is transformed from its source.
  for (uint32_t i = identity_ ? nV : 0; i < split.count; ++i) {
    const uint32_t from = i < nV ? i : split.origin[i - nV];
    const float* p = &src[3 * static_cast<size_t>(from)];
    if (identity_) {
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
}

// Normals through the inverse transpose of the frame's matrix, renormalised.
void MeshMerger::AppendNormals(const FileMesh& mesh, Split& split, const D3DXMATRIX& world) {
  // The first mesh with normals makes the stream start late, and the resize below fills the gap.
  // With 100 earlier vertices and 20 new ones it grows to 360 floats, the first 300 of them zero.
  if (!mesh.hasNormals && !anyNormals_) return;
  anyNormals_ = true;
  const size_t total = base_ + split.count;
  const bool adopt = adopt_ && mesh.hasNormals;
  if (adopt) out_->normals.swap(split.normals);
  out_->normals.resize(3 * total, 0.0f);
  if (!mesh.hasNormals || adopt) return;
  float* dst = out_->normals.data() + (3 * base_);
  if (identity_) {
    std::memcpy(dst, split.normals.data(), 4 * split.normals.size());
  } else {
    D3DXMATRIX inv, it;
    // A matrix with no inverse, such as one scaling an axis to zero, leaves the directions as they
    // were.
    if (!D3DXMatrixInverse(&inv, nullptr, &world)) D3DXMatrixIdentity(&inv);
    // The inverse transpose keeps normals perpendicular under uneven scaling: where positions
    // double in x, the normal's x is halved before renormalising.
    D3DXMatrixTranspose(&it, &inv);
    for (uint32_t i = 0; i < split.count; ++i) {
      const float* n = &split.normals[3 * static_cast<size_t>(i)];
      D3DXVECTOR3 in(n[0], n[1], n[2]), r;
      D3DXVec3TransformNormal(&r, &in, &it);
      float* o = dst + 3 * static_cast<size_t>(i);
      o[0] = r.x;
      o[1] = r.y;
      o[2] = r.z;
      Normalize3(o);
    }
  }
  Release(split.normals);
}

void MeshMerger::AppendUvs(FileMesh& mesh, const Split& split) {
  if (!mesh.hasUvs && !anyUvs_) return;
  anyUvs_ = true;
  const uint32_t nV = mesh.vertexCount;
  const bool adopt = adopt_ && mesh.hasUvs;
  if (adopt) out_->uvs.swap(mesh.uvs);
  out_->uvs.resize(2 * (base_ + split.count), 0.0f);
  if (mesh.hasUvs) {
    float* dst = out_->uvs.data() + (2 * base_);
    // An adopted array has already been swapped out of the mesh, so the copies read their
    // originals from the front of the merged stream.
    const float* src = adopt ? dst : mesh.uvs.data();
    if (!adopt) std::memcpy(dst, src, 8 * static_cast<size_t>(nV));
    for (uint32_t i = nV; i < split.count; ++i)
      std::memcpy(dst + 2 * static_cast<size_t>(i), &src[2 * static_cast<size_t>(split.origin[i - nV])], 8);
  }
  Release(mesh.uvs);
}

void MeshMerger::AppendColors(const FileMesh& mesh, const Split& split) {
  if (!mesh.hasColors && !anyColors_) return;
  anyColors_ = true;
  const uint32_t nV = mesh.vertexCount;
  // Earlier meshes without colours get 0 here, as does this mesh if it has none.
  out_->colors.resize(base_ + split.count, 0);
  if (!mesh.hasColors) return;
  uint32_t* dst = out_->colors.data() + base_;
  std::memcpy(dst, mesh.colors.data(), 4 * static_cast<size_t>(nV));
  for (uint32_t i = nV; i < split.count; ++i) dst[i] = mesh.colors[split.origin[i - nV]];
}

// The mesh's own list appended, or one default material.
void MeshMerger::AppendMaterials(FileMesh& mesh) {
  if (mesh.hasMaterialList && !mesh.materials.empty()) {
    out_->materials.insert(out_->materials.end(), std::make_move_iterator(mesh.materials.begin()),
                           std::make_move_iterator(mesh.materials.end()));
    anyMaterialList_ = true;
  } else {
    // Clearing the flag for an empty list makes Triangulate put all polygons under the default
    // material instead of looking up their material indices.
    mesh.hasMaterialList = false;
    out_->materials.push_back(DefaultMaterial());
  }
}

// Polygons become fans from their first corner, placed in the order of
// their material (stable within one material).
void MeshMerger::Triangulate(const FileMesh& mesh, size_t base, uint32_t materialBase) {
  const bool ownList = mesh.hasMaterialList;
  const size_t localMaterials = out_->materials.size() - materialBase;
  std::vector<size_t> start(localMaterials + 1, 0);
  const size_t polygons = mesh.polygonSizes.size();
  // Every polygon has at least three corners: as many corners as three per
  // polygon means triangles only.
  const bool onlyTriangles = mesh.corners.size() == 3 * polygons;
  size_t triangles = 0;
  if (onlyTriangles) {
    triangles = polygons;
    if (!ownList) {
      start[1] = polygons;
    } else {
      // Four counts per material, for faces in turn: a run of faces of one
      // material then adds to four counters rather than waiting on one.
      std::vector<size_t> counts(4 * localMaterials, 0);
      const uint32_t* material = mesh.polygonMaterials.data();
      size_t f = 0;
      for (; f + 4 <= polygons; f += 4) {
        ++counts[4 * material[f]];
        ++counts[4 * material[f + 1] + 1];
        ++counts[4 * material[f + 2] + 2];
        ++counts[4 * material[f + 3] + 3];
      }
      for (; f < polygons; ++f) ++counts[4 * material[f]];
      for (size_t m = 0; m < localMaterials; ++m)
        start[m + 1] = counts[4 * m] + counts[4 * m + 1] + counts[4 * m + 2] + counts[4 * m + 3];
    }
  } else {
    for (size_t f = 0; f < polygons; ++f) {
      const size_t n = mesh.polygonSizes[f] - 2;
      triangles += n;
      start[(ownList ? mesh.polygonMaterials[f] : 0) + 1] += n;
    }
  }
  for (size_t i = 0; i < localMaterials; ++i) start[i + 1] += start[i];
  const size_t firstTriangle = out_->attributes.size();
  out_->attributes.resize(firstTriangle + triangles);
  out_->indices.resize(3 * (firstTriangle + triangles));
  uint32_t* attributes = out_->attributes.data() + firstTriangle;
  for (size_t i = 0; i < localMaterials; ++i)
    std::fill(attributes + start[i], attributes + start[i + 1], materialBase + static_cast<uint32_t>(i));
  uint32_t* indices = out_->indices.data() + (3 * firstTriangle);
  const uint32_t offset = static_cast<uint32_t>(base);
  const uint32_t* corners = mesh.corners.data();
  if (onlyTriangles) {
    for (size_t f = 0; f < polygons; ++f) {
      uint32_t* o = indices + 3 * start[ownList ? mesh.polygonMaterials[f] : 0]++;
      o[0] = offset + corners[3 * f];
      o[1] = offset + corners[3 * f + 1];
      o[2] = offset + corners[3 * f + 2];
    }
    return;
  }
  size_t c = 0;
  for (size_t f = 0; f < polygons; ++f) {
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
}

HRESULT MeshMerger::Add(FileMesh& mesh, const D3DXMATRIX& world) {
  try {
    HRESULT hr = Check(mesh);
    if (FAILED(hr)) return hr;
    Split split;
    if (FAILED(hr = SplitByNormals(mesh, &split))) return hr;
    const size_t base = out_->vertexCount;
    // In 64 bits: with a 32-bit size_t the sum itself could wrap.
    if (static_cast<uint64_t>(base) + split.count > 0xFFFFFFFFull)
      return Refuse(E_FAIL, "the merged mesh has more vertices than 32-bit indices reach");
    base_ = base;
    identity_ = IsIdentity(world);
    // Adopting needs an empty merged mesh, or the swap would displace vertices already there, and
    // an identity matrix, so that no position is transformed in place.
    adopt_ = identity_ && base == 0;
    AppendPositions(mesh, split, world);
    AppendNormals(mesh, split, world);
    AppendUvs(mesh, split);
    AppendColors(mesh, split);
    out_->vertexCount = base + split.count;
    // Read before the materials are appended: it is the merged index of this mesh's first
    // material.
    const uint32_t materialBase = static_cast<uint32_t>(out_->materials.size());
    AppendMaterials(mesh);
    Triangulate(mesh, base, materialBase);
    return S_OK;
  } catch (const std::bad_alloc&) {
    // Drops the text of any earlier failure, so Problem() does not describe the wrong one.
    problem_.clear();
    return E_OUTOFMEMORY;
  }
}

HRESULT MeshMerger::Finish() {
  XMeshData& d = *out_;
  try {
    // Vertices alone are not enough: meshes without polygons add no attributes and fail here too.
    if (d.attributes.empty() || d.vertexCount == 0) return Refuse(E_FAIL, "the file holds no triangle");
    if (!anyMaterialList_) {
      // No mesh of the file has materials: the one default material.
      d.materials.assign(1, DefaultMaterial());
      // Each Add gave its mesh a default material of its own, so three such meshes hold attributes
      // 0, 1 and 2; with one material left, all must point to 0.
      std::fill(d.attributes.begin(), d.attributes.end(), 0u);
    }
    d.fvf = D3DFVF_XYZ | (anyNormals_ ? D3DFVF_NORMAL : 0) | (anyColors_ ? D3DFVF_DIFFUSE : 0) |
            (anyUvs_ ? D3DFVF_TEX1 : 0);
    // Grow every stream to the final vertex count (zeros for meshes that lack it).
    if (anyNormals_) d.normals.resize(3 * d.vertexCount, 0.0f);
    if (anyUvs_) d.uvs.resize(2 * d.vertexCount, 0.0f);
    if (anyColors_) d.colors.resize(d.vertexCount, 0);
  } catch (const std::bad_alloc&) {
    problem_.clear();
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

}  // namespace vok::d3dx
