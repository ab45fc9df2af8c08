// The character as the exporter sees it: every part mesh loaded the way the
// viewer loads it (format 0x112, normals computed where the file has none),
// its materials and decoded textures, the scene flags and the motions with
// their keys. Coordinates here are still the platform's.
#ifndef VOK2GLTF_CHARACTER_SCENE_H
#define VOK2GLTF_CHARACTER_SCENE_H

#include <cstdint>
#include <string>
#include <vector>

namespace vok2gltf {

struct Color4 {
  float r = 0, g = 0, b = 0, a = 0;
};

// A texture decoded to RGBA bytes, rows top to bottom.
struct TextureImage {
  std::string file;  // the file name the material gives, UTF-8
  uint32_t width = 0, height = 0;
  bool alpha = false;  // some texel is not fully opaque
  std::vector<uint8_t> rgba;
};

struct PartMaterial {
  Color4 diffuse;
  Color4 ambient;    // the viewer sets it to the diffuse colour
  int texture = -1;  // index into Character::textures, or -1
};

struct PartGeometry {
  std::string file;  // the part path of the character file, UTF-8
  uint32_t vertexCount = 0;
  // Per vertex: position (3), normal (3), texture coordinates (2).
  std::vector<float> vertices;
  // subsets[i]: the corner indices of the faces drawn with material i.
  std::vector<std::vector<uint32_t>> subsets;
  std::vector<PartMaterial> materials;
  uint32_t TriangleCount() const;
};

struct Key {
  int part = 0;
  Color4 ambientOffset, diffuseOffset;
  double scale[3] = {1, 1, 1};
  double translation[3] = {0, 0, 0};
  int rotation[3] = {0, 0, 0};  // whole degrees
};

struct Motion {
  std::string name;  // UTF-8
  std::string nameCp932;
  std::vector<std::vector<Key>> frames;
};

// The whole character's transform, held by the viewer's half of the record;
// a load resets it to scale 1, position 0, rotation 0.
struct ObjectTransform {
  double scale[3] = {1, 1, 1};
  double position[3] = {0, 0, 0};
  int rotation[3] = {0, 0, 0};
};

struct Character {
  std::string file;
  uint8_t cullMode = 0;
  bool rightHanded = false;
  std::vector<PartGeometry> parts;
  std::vector<TextureImage> textures;
  std::vector<Motion> motions;
  ObjectTransform object;
  // Textures the viewer would leave out (missing or unreadable), as
  // "PATH: reason" lines; the export goes on without them, as the viewer does.
  std::vector<std::string> warnings;
};

// Loads the character file and every part mesh and texture. False with a
// message naming the file and the reason when the character or a part does
// not load.
bool LoadCharacter(const std::string& path, Character* out, std::string* error);

// Index of the motion the viewer starts with: the one named "walk" in its
// own language when there is one, else motion 0.
int DefaultMotion(const Character& character);

// Text conversions between code page 932 and UTF-8; false on bad input.
bool Cp932ToUtf8(const std::string& in, std::string* out);
bool Utf8ToCp932(const std::string& in, std::string* out);

}  // namespace vok2gltf

#endif  // VOK2GLTF_CHARACTER_SCENE_H
