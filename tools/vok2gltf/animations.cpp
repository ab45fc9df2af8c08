// Motions as animations: every node gets a translation, rotation and scale
// channel sampled once per 30 ms frame with STEP interpolation, since the
// viewer shows each frame's keys as they are until the next tick. A node
// that a frame does not pose has scale 0 there. Colour keys become channels
// on material factors through KHR_animation_pointer.
#include "gltf_document.h"
#include "space.h"

namespace vok2gltf {
namespace {

// Key times are f * 0.030 s, so frame 10 is at 0.3 s. Each is computed from its index, so rounding
// errors do not add up over a long motion.
constexpr double kFrameSeconds = 0.030;

// Stores the values as a new accessor and ties it to the shared time accessor with one sampler and
// one channel. The animation must already hold both arrays: adding a key to an ordered_json object
// can move its members, which would leave the samplers reference dangling. The values need one
// group of `components` floats per key time.
void AddChannel(Document* doc, Json* animation, int input, const std::vector<float>& values, const char* type,
                int components, Json target) {
  const int output = doc->AddFloatAccessor(values, type, components, 0, false);
  Json& samplers = (*animation)["samplers"];
  // The sampler goes in first, so that size() - 1 below is its index.
  samplers.push_back({{"input", input}, {"interpolation", "STEP"}, {"output", output}});
  (*animation)["channels"].push_back({{"sampler", samplers.size() - 1}, {"target", std::move(target)}});
}

void AddPointerChannel(Document* doc, Json* animation, int input, const std::vector<float>& values, const char* type,
                       int components, const std::string& pointer) {
  doc->UseExtension("KHR_animation_pointer");
  AddChannel(doc, animation, input, values, type, components,
             {{"path", "pointer"}, {"extensions", {{"KHR_animation_pointer", {{"pointer", pointer}}}}}});
}

}  // namespace

// Null covers three cases: a node with slot -1, a frame with too few keys, and a slot that names
// another part in this frame. If slot 2 names part 5 in frame 0 and part 7 in frame 1, the node
// for slot 2 and part 5 is shown only in frame 0. The pointer points into `frame` and lives no
// longer than its keys.
const Key* KeyFor(const std::vector<Key>& frame, const PartNode& node) {
  if (node.slot < 0 || node.slot >= static_cast<int>(frame.size())) return nullptr;
  const Key& key = frame[node.slot];
  return key.part == node.part ? &key : nullptr;
}

void AddAnimations(Document* doc, const Character& character, const ExportPlan& plan,
                   const std::vector<PartNode>& nodes) {
  const bool mirror = MirrorsSpace(character.rightHanded);
  for (int m : plan.motions) {
    const Motion& motion = character.motions[m];
    // An accessor needs at least one element, so a motion without frames gets no animation.
    // Animation indices can therefore differ from motion indices.
    if (motion.frames.empty()) continue;
    Json animation = {{"name", motion.name}, {"channels", Json::array()}, {"samplers", Json::array()}};
    std::vector<float> times;
    for (size_t f = 0; f < motion.frames.size(); ++f) times.push_back(static_cast<float>(f * kFrameSeconds));
    // All channels of the motion share this time accessor. It asks for bounds because glTF
    // requires min and max on a sampler's input.
    const int input = doc->AddFloatAccessor(times, "SCALAR", 1, 0, true);

    for (const PartNode& node : nodes) {
      std::vector<float> t, r, s;
      // A hidden frame keeps the last shown place and turn (the first shown
      // one before any), so that only the scale changes.
      Trs held;
      // A node that no frame of this motion shows keeps the default Trs, and its scale is written
      // as 0 throughout.
      for (const auto& frame : motion.frames) {
        if (const Key* key = KeyFor(frame, node)) {
          held = ConvertTransform(key->scale, key->rotation, key->translation, mirror);
          break;
        }
      }
      for (const auto& frame : motion.frames) {
        const Key* key = KeyFor(frame, node);
        if (key) held = ConvertTransform(key->scale, key->rotation, key->translation, mirror);
        for (double v : held.translation) t.push_back(static_cast<float>(v));
        for (double v : held.rotation) r.push_back(static_cast<float>(v));
        // Only the written scale becomes 0; `held` keeps its own. Every frame adds a value to all
        // three lists, which keeps them as long as the time list.
        for (double v : held.scale) s.push_back(key ? static_cast<float>(v) : 0.0f);
      }
      AddChannel(doc, &animation, input, t, "VEC3", 3, {{"node", node.node}, {"path", "translation"}});
      AddChannel(doc, &animation, input, r, "VEC4", 4, {{"node", node.node}, {"path", "rotation"}});
      AddChannel(doc, &animation, input, s, "VEC3", 3, {{"node", node.node}, {"path", "scale"}});

      if (!node.colorsAnimated) continue;
      const PartGeometry& part = character.parts[node.part];
      for (size_t i = 0; i < node.materials.size(); ++i) {
        // An empty subset has no material in the document to point at.
        if (node.materials[i] < 0) continue;
        std::vector<float> base, emission;
        const Key* last = nullptr;
        // Colours are held over hidden frames like the pose, starting from the first shown key. If
        // there is none, `last` stays null and the factors are those without offsets.
        for (const auto& frame : motion.frames)
          if ((last = KeyFor(frame, node))) break;
        for (const auto& frame : motion.frames) {
          if (const Key* key = KeyFor(frame, node)) last = key;
          for (float v : BaseColor(part.materials[i], last)) base.push_back(v);
          for (float v : Emission(part.materials[i], last)) emission.push_back(v);
        }
        const std::string material = "/materials/" + std::to_string(node.materials[i]);
        AddPointerChannel(doc, &animation, input, base, "VEC4", 4, material + "/pbrMetallicRoughness/baseColorFactor");
        AddPointerChannel(doc, &animation, input, emission, "VEC3", 3, material + "/emissiveFactor");
      }
    }
    doc->Append("animations", std::move(animation));
  }
}

}  // namespace vok2gltf
