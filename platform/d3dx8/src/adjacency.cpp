// Face adjacency: for each face's three edges, the face across that edge or
// 0xFFFFFFFF. Vertices whose positions agree (within epsilon: on one grid
// cell of that size) count as one point, so split copies still connect.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "mesh.h"

namespace vok::d3dx {

HRESULT Mesh::GenerateAdjacency(FLOAT epsilon, DWORD* adjacency) {
  if (!adjacency || !(epsilon >= 0.0f)) return D3DERR_INVALIDCALL;
  BYTE* vertices = nullptr;
  BYTE* indices = nullptr;
  HRESULT hr = vertices_->Lock(0, 0, &vertices, D3DLOCK_READONLY);
  if (FAILED(hr)) return hr;
  if (FAILED(hr = indices_->Lock(0, 0, &indices, D3DLOCK_READONLY))) {
    vertices_->Unlock();
    return hr;
  }
  try {
    // One representative per distinct (or near) position.
    struct Key {
      int64_t x, y, z;
      bool operator==(const Key& o) const { return x == o.x && y == o.y && z == o.z; }
    };
    struct KeyHash {
      size_t operator()(const Key& k) const {
        return std::hash<int64_t>()(k.x) ^ (std::hash<int64_t>()(k.y) * 31) ^ (std::hash<int64_t>()(k.z) * 1009);
      }
    };
    std::unordered_map<Key, DWORD, KeyHash> points;
    std::vector<DWORD> rep(numVertices_);
    for (DWORD v = 0; v < numVertices_; ++v) {
      float p[3];
      std::memcpy(p, vertices + static_cast<size_t>(v) * layout_.stride, 12);
      Key k{};
      if (epsilon > 0.0f) {
        k = {static_cast<int64_t>(std::floor(p[0] / epsilon)), static_cast<int64_t>(std::floor(p[1] / epsilon)),
             static_cast<int64_t>(std::floor(p[2] / epsilon))};
      } else {
        uint32_t b[3];
        std::memcpy(b, p, 12);
        k = {b[0], b[1], b[2]};
      }
      rep[v] = points.emplace(k, v).first->second;
    }
    // Each directed edge of a face, keyed by its two points.
    std::unordered_map<uint64_t, DWORD> edges;
    auto corner = [&](DWORD f, int k) {
      const DWORD v = IndexAt(indices, 3 * f + k);
      return v < numVertices_ ? rep[v] : v;
    };
    for (DWORD f = 0; f < numFaces_; ++f)
      for (int k = 0; k < 3; ++k)
        edges.emplace((uint64_t(corner(f, k)) << 32) | corner(f, (k + 1) % 3), f);
    for (DWORD f = 0; f < numFaces_; ++f) {
      for (int k = 0; k < 3; ++k) {
        // The neighbour runs the same edge the other way.
        const auto it = edges.find((uint64_t(corner(f, (k + 1) % 3)) << 32) | corner(f, k));
        adjacency[3 * f + k] = it != edges.end() && it->second != f ? it->second : 0xFFFFFFFFu;
      }
    }
  } catch (const std::bad_alloc&) {
    hr = E_OUTOFMEMORY;
  }
  indices_->Unlock();
  vertices_->Unlock();
  return hr;
}

}  // namespace vok::d3dx
