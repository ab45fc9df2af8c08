// PartMesh.h - the geometry of one part: an indexed triangle mesh with
// smooth normals, texture coordinates and a material per face, built from
// surfaces of revolution about the part's pivot.
#ifndef ASSETGEN_PART_MESH_H
#define ASSETGEN_PART_MESH_H

#include <cstdint>
#include <string>
#include <vector>

#include "Geometry.h"

namespace assetgen {

struct Material {
  double diffuse[4] = {1, 1, 1, 1};
  double power = 20;
  double specular[3] = {0.2, 0.2, 0.2};
  double emissive[3] = {0, 0, 0};
  std::string texture;  // a file name beside the .x file; empty for none
};

struct Mesh {
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;
  std::vector<std::array<double, 2>> uvs;
  std::vector<std::array<uint32_t, 3>> faces;
  std::vector<uint32_t> faceMaterials;
  std::vector<Material> materials;
};

// A profile point of a surface of revolution: radius and height.
struct ProfilePoint {
  double r, y;
};

struct Lathe {
  std::vector<ProfilePoint> profile;  // from the bottom pole (r 0) up to the top pole (r 0)
  Vec3 scale{1, 1, 1};                // applied to the surface after turning it
  Vec3 center{0, 0, 0};               // added last
  int slices = 16;
  uint32_t material = 0;
};

// Adds the surface to the mesh. Texture u runs once around (0.5 faces -Z,
// the front), v from the top (0) to the bottom (1) of the surface. Every
// triangle is wound clockwise seen from outside, the front face of the
// platform's left-handed convention.
void AddLathe(Mesh& mesh, const Lathe& lathe);

// An ellipsoid as a lathe: radii and centre.
Lathe Ellipsoid(Vec3 radii, Vec3 center, int rings, int slices, uint32_t material);

}  // namespace assetgen

#endif  // ASSETGEN_PART_MESH_H
