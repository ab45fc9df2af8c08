// The glTF document being built: its JSON and its one binary buffer, with
// helpers that append aligned data and describe it by accessors.
#ifndef VOK2GLTF_GLTF_DOCUMENT_H
#define VOK2GLTF_GLTF_DOCUMENT_H

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "character_scene.h"

namespace vok2gltf {

using Json = nlohmann::ordered_json;

enum : int {
  kFloat = 5126,
  kUnsignedShort = 5123,
  kUnsignedInt = 5125,
  kArrayBuffer = 34962,
  kElementArrayBuffer = 34963,
};

struct Document {
  Json json = Json::object();
  std::vector<uint8_t> bin;

  // Appends bytes as a new buffer view (4-byte aligned); returns its index.
  int AddView(const void* data, size_t size, int target);
  // A view of floats and an accessor over it; min and max when asked.
  int AddFloatAccessor(const std::vector<float>& values, const char* type, int components, int target, bool bounds);
  // Index data: 16-bit when `wide` is false.
  int AddIndexAccessor(const std::vector<uint32_t>& indices, bool wide);
  // Appends to a top-level array and returns the new element's index.
  int Append(const char* array, Json value);
  // Adds a name to extensionsUsed once.
  void UseExtension(const std::string& name);
};

// What the export holds, choices made from the command line.
struct ExportOptions {
  int motion = -1;     // -1: every motion
  bool still = false;  // write one frame as the still pose, no animations
  int stillMotion = 0;
  int stillFrame = 0;
  bool colorKeys = true;  // animate material colours (KHR_animation_pointer)
  std::string generator;
};

// The static pose (the frame whose keys place the nodes without animation)
// and the motions animated.
struct ExportPlan {
  int poseMotion = -1;  // -1: no pose (a character without motions)
  int poseFrame = 0;
  std::vector<int> motions;
};

// One node per key slot and part: slot k of every frame poses `part`
// whenever that frame's key k names it. Parts no key names get a node of
// their own, always hidden (slot -1).
struct PartNode {
  int slot = -1;
  int part = 0;
  std::string name;
  int node = -1;
  int mesh = -1;
  std::vector<int> materials;  // one per material of the part (-1: subset empty)
  bool colorsAnimated = false;
};

// The key that poses `node` in a frame, or null when it is hidden there.
const Key* KeyFor(const std::vector<Key>& frame, const PartNode& node);

// Builds the whole document; false with a message when it cannot be made.
bool BuildDocument(const Character& character, const ExportOptions& options, Document* out, std::string* error);

// The mesh of a part with one primitive per non-empty subset, in glTF's
// space; -1 when no subset has a face. `materials` gives each subset's
// material index.
int AddPartMesh(Document* doc, const Character& character, int part, const std::vector<int>& materials,
                const std::string& name, std::vector<int>* sharedAccessors);

// Images, textures and the sampler for every decoded texture; returns the
// glTF texture index of each Character::textures entry.
std::vector<int> AddTextures(Document* doc, const Character& character);

// The material of one subset of a node's part, with a key's colour offsets
// (null: none); `alphaSeen` tells whether the colour's alpha ever drops
// below 1 in what is exported.
Json MaterialFor(const Character& character, const PartMaterial& material, const Key* key, int texture, bool alphaSeen,
                 const std::string& name);
// The factors a material gets from a key's colour offsets, as the viewer
// sums them (diffuse to base colour, ambient lighting to emission).
std::array<float, 4> BaseColor(const PartMaterial& material, const Key* key);
std::array<float, 3> Emission(const PartMaterial& material, const Key* key);

// One animation per planned motion.
void AddAnimations(Document* doc, const Character& character, const ExportPlan& plan,
                   const std::vector<PartNode>& nodes);

// The level of the render state's ambient light the viewer draws the
// character with (0xFF3C3C3C).
constexpr float kAmbientLevel = 60.0f / 255.0f;

}  // namespace vok2gltf

#endif  // VOK2GLTF_GLTF_DOCUMENT_H
