// A part's mesh in glTF's space: positions and normals mirrored for a
// left-handed character, normals of unit length, corners in the order that
// makes the viewer's visible faces glTF's front faces.
#include <cmath>

#include "gltf_document.h"
#include "space.h"

namespace vok2gltf {

int AddPartMesh(Document* doc, const Character& character, int partIndex, const std::vector<int>& materials,
                const std::string& name, std::vector<int>* shared) {
  const PartGeometry& part = character.parts[partIndex];
  if (part.TriangleCount() == 0) return -1;
  // The vertex accessors are made once per part and shared by its meshes.
  if (shared->empty()) {
    const bool mirror = MirrorsSpace(character.rightHanded);
    const size_t n = part.vertexCount;
    std::vector<float> positions(n * 3), normals(n * 3), uvs(n * 2);
    for (size_t v = 0; v < n; ++v) {
      const float* in = &part.vertices[v * 8];
      const float zSign = mirror ? -1.0f : 1.0f;
      positions[v * 3] = in[0], positions[v * 3 + 1] = in[1], positions[v * 3 + 2] = zSign * in[2];
      float nx = in[3], ny = in[4], nz = zSign * in[5];
      const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
      // The viewer renormalises normals; a zero normal has no direction to
      // keep and points up.
      if (length > 1e-12f && std::isfinite(length)) {
        nx /= length, ny /= length, nz /= length;
      } else {
        nx = 0, ny = 1, nz = 0;
      }
      normals[v * 3] = nx, normals[v * 3 + 1] = ny, normals[v * 3 + 2] = nz;
      uvs[v * 2] = in[6], uvs[v * 2 + 1] = in[7];
    }
    shared->push_back(doc->AddFloatAccessor(positions, "VEC3", 3, kArrayBuffer, true));
    shared->push_back(doc->AddFloatAccessor(normals, "VEC3", 3, kArrayBuffer, false));
    shared->push_back(doc->AddFloatAccessor(uvs, "VEC2", 2, kArrayBuffer, false));
    // 16-bit indices leave 65535 free, the value that may not appear.
    const bool wide = part.vertexCount > 65535;
    const bool reverse = ReversesWinding(character.cullMode);
    for (const auto& subset : part.subsets) {
      if (subset.empty()) {
        shared->push_back(-1);
        continue;
      }
      std::vector<uint32_t> corners = subset;
      if (reverse)
        for (size_t i = 0; i + 2 < corners.size(); i += 3) std::swap(corners[i + 1], corners[i + 2]);
      shared->push_back(doc->AddIndexAccessor(corners, wide));
    }
  }
  Json primitives = Json::array();
  for (size_t i = 0; i < part.subsets.size(); ++i) {
    const int indices = (*shared)[3 + i];
    if (indices < 0) continue;
    Json primitive = {
        {"attributes", {{"POSITION", (*shared)[0]}, {"NORMAL", (*shared)[1]}, {"TEXCOORD_0", (*shared)[2]}}},
        {"indices", indices},
        {"mode", 4}};
    if (materials[i] >= 0) primitive["material"] = materials[i];
    primitives.push_back(std::move(primitive));
  }
  return doc->Append("meshes", {{"name", name}, {"primitives", std::move(primitives)}});
}

}  // namespace vok2gltf
