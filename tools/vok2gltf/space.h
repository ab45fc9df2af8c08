// From the platform's space to glTF's: a left-handed character is mirrored
// along z (points, normals, translations and rotations alike), and triangles
// are wound so that the faces the viewer shows are glTF's front faces.
#ifndef VOK2GLTF_SPACE_H
#define VOK2GLTF_SPACE_H

#include <array>
#include <cstdint>

namespace vok2gltf {

// A node transform in glTF's space: translation, rotation (x, y, z, w), scale.
struct Trs {
  std::array<double, 3> translation{0, 0, 0};
  std::array<double, 4> rotation{0, 0, 0, 1};
  std::array<double, 3> scale{1, 1, 1};
};

// The viewer's scale, rotation about X then Y then Z (whole degrees, turned
// into radians in single precision as the viewer does), then translation.
// With `mirror` the result is the same transform seen through z -> -z.
Trs ConvertTransform(const double scale[3], const int rotationDegrees[3], const double translation[3], bool mirror);

// True when a left-handed character is mirrored into glTF's space.
inline bool MirrorsSpace(bool rightHanded) { return !rightHanded; }

// True when each triangle's corners are written in reverse order: the
// visible faces are clockwise on screen (cull mode 2, or any mode the viewer
// leaves at the device's default counter-clockwise culling, or no culling).
bool ReversesWinding(uint8_t cullMode);

// True when the viewer culls nothing.
inline bool DoubleSided(uint8_t cullMode) { return cullMode == 0; }

}  // namespace vok2gltf

#endif  // VOK2GLTF_SPACE_H
