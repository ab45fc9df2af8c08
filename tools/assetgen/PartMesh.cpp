// Surfaces of revolution with analytic normals, wound for back-face culling.
#include "PartMesh.h"

#include <stdexcept>

namespace assetgen {

void AddLathe(Mesh& mesh, const Lathe& lathe) {
  const auto& profile = lathe.profile;
  const size_t rings = profile.size();
  if (rings < 3 || profile.front().r != 0 || profile.back().r != 0) throw std::logic_error("a lathe runs pole to pole");
  const double top = profile.back().y, bottom = profile.front().y;
  const auto base = static_cast<uint32_t>(mesh.positions.size());
  const int columns = lathe.slices + 1;  // the seam column is doubled for u 0 and 1
  for (size_t i = 0; i < rings; ++i) {
    // The meridian's outward normal from the neighbours' difference.
    const ProfilePoint before = profile[i == 0 ? 0 : i - 1];
    const ProfilePoint after = profile[i + 1 == rings ? i : i + 1];
    const double dr = after.r - before.r, dy = after.y - before.y;
    double nr = dy, ny = -dr;
    if (i == 0) nr = 0, ny = -1;
    if (i + 1 == rings) nr = 0, ny = 1;
    for (int j = 0; j < columns; ++j) {
      const double u = static_cast<double>(j) / lathe.slices;
      const double theta = 2 * kPi * u;
      // theta 0 points to +Z (the back), theta pi to -Z (the front).
      const double dx = -std::sin(theta), dz = std::cos(theta);
      const Vec3 local{profile[i].r * dx, profile[i].y, profile[i].r * dz};
      const Vec3 position{local.x * lathe.scale.x + lathe.center.x, local.y * lathe.scale.y + lathe.center.y,
                          local.z * lathe.scale.z + lathe.center.z};
      const Vec3 normal = Normalized(Vec3{nr * dx / lathe.scale.x, ny / lathe.scale.y, nr * dz / lathe.scale.z});
      mesh.positions.push_back(position);
      mesh.normals.push_back(normal);
      mesh.uvs.push_back({u, (top - profile[i].y) / (top - bottom)});
    }
  }
  const auto at = [&](size_t ring, int column) { return base + static_cast<uint32_t>(ring * columns + column); };
  const auto addTriangle = [&](uint32_t a, uint32_t b, uint32_t c) {
    const Vec3 geometric = Cross(mesh.positions[b] - mesh.positions[a], mesh.positions[c] - mesh.positions[a]);
    if (Length(geometric) < 1e-9) return;  // the collapsed half of a quad at a pole
    const Vec3 outward = mesh.normals[a] + mesh.normals[b] + mesh.normals[c];
    // Clockwise seen from outside: with left-handed axes the cross product
    // of the first two edges then points outwards.
    if (Dot(geometric, outward) < 0) std::swap(b, c);
    mesh.faces.push_back({a, b, c});
    mesh.faceMaterials.push_back(lathe.material);
  };
  for (size_t i = 0; i + 1 < rings; ++i) {
    for (int j = 0; j < lathe.slices; ++j) {
      addTriangle(at(i, j), at(i + 1, j), at(i + 1, j + 1));
      addTriangle(at(i, j), at(i + 1, j + 1), at(i, j + 1));
    }
  }
}

Lathe Ellipsoid(Vec3 radii, Vec3 center, int rings, int slices, uint32_t material) {
  Lathe lathe;
  for (int i = 0; i <= rings; ++i) {
    const double phi = kPi * i / rings;  // 0 at the bottom pole
    lathe.profile.push_back({i == 0 || i == rings ? 0.0 : std::sin(phi), -std::cos(phi)});
  }
  lathe.scale = radii;
  lathe.center = center;
  lathe.slices = slices;
  lathe.material = material;
  return lathe;
}

}  // namespace assetgen
