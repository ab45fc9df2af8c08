// The scene: a root node with the character's object transform, and under
// it one node per key slot and part, each with its part's mesh and its own
// materials (so that its colour keys tint only it).
#include <algorithm>
#include <set>

#include "gltf_document.h"
#include "space.h"

namespace vok2gltf {
namespace {

// Builds the glTF scene from a loaded character. MakePlan chooses the motions and the rest pose,
// PlanNodes turns the keys they use into nodes, and BuildDocument fills in materials, meshes and
// transforms before handing the nodes to AddAnimations. The PartNode list is the shared state:
// colour flag, materials, mesh and node index are written to it step by step, and later steps
// depend on earlier ones. A still export has no motions in its plan, which also switches colour
// animation off.
ExportPlan MakePlan(const Character& character, const ExportOptions& options) {
  ExportPlan plan;
  if (options.still) {
    plan.poseMotion = options.stillMotion;
    plan.poseFrame = options.stillFrame;
    return plan;
  }
  if (options.motion >= 0) {
    plan.motions = {options.motion};
    plan.poseMotion = options.motion;
  } else {
    for (size_t m = 0; m < character.motions.size(); ++m) plan.motions.push_back(static_cast<int>(m));
    if (!character.motions.empty()) plan.poseMotion = DefaultMotion(character);
  }
  return plan;
}

// Both kinds of separator count, and a dot in a folder name is ignored: "a.b/arm" gives "arm", and
// "leg.v1.dat" gives "leg.v1".
std::string Stem(const std::string& file) {
  size_t start = file.find_last_of("\\/");
  start = start == std::string::npos ? 0 : start + 1;
  const size_t dot = file.rfind('.');
  return file.substr(start, dot == std::string::npos || dot < start ? std::string::npos : dot - start);
}

// Keys that name no existing part are left out by this test, which keeps the indexing by part in
// PlanNodes in range.
bool Valid(const Key& key, const Character& character) {
  return key.part >= 0 && key.part < static_cast<int>(character.parts.size());
}

// The (slot, part) pairs of every frame exported, parts without one last.
std::vector<PartNode> PlanNodes(const Character& character, const ExportPlan& plan) {
  // The set removes repeats and orders the nodes by slot, then part, so their order does not
  // depend on that of the frames.
  std::set<std::pair<int, int>> pairs;
  auto take = [&](const std::vector<Key>& frame) {
    for (size_t k = 0; k < frame.size(); ++k)
      if (Valid(frame[k], character)) pairs.insert({static_cast<int>(k), frame[k].part});
  };
  for (int m : plan.motions)
    for (const auto& frame : character.motions[m].frames) take(frame);
  if (plan.poseMotion >= 0 && plan.poseFrame < static_cast<int>(character.motions[plan.poseMotion].frames.size()))
    take(character.motions[plan.poseMotion].frames[plan.poseFrame]);

  std::vector<int> uses(character.parts.size(), 0);
  for (const auto& [slot, part] : pairs) ++uses[part];
  std::vector<PartNode> nodes;
  for (const auto& [slot, part] : pairs) {
    PartNode node;
    node.slot = slot;
    node.part = part;
    node.name = Stem(character.parts[part].file);
    // A part used in slots 0 and 3 gets two nodes, told apart as "arm (key 0)" and "arm (key 3)".
    if (uses[part] > 1) node.name += " (key " + std::to_string(slot) + ")";
    nodes.push_back(node);
  }
  for (size_t p = 0; p < character.parts.size(); ++p) {
    if (!uses[p]) {
      PartNode node;
      node.part = static_cast<int>(p);
      node.name = Stem(character.parts[p].file);
      nodes.push_back(node);
    }
  }
  return nodes;
}

// Written in single precision, as the viewer's values are, and without
// negative zeros.
template <size_t N>
Json Floats(const std::array<double, N>& values) {
  Json out = Json::array();
  // Adding 0.0f turns -0 into +0 and changes no other number.
  for (double v : values) out.push_back(static_cast<float>(v) + 0.0f);
  return out;
}

Json NodeTrs(const Trs& trs, Json node) {
  node["translation"] = Floats(trs.translation);
  node["rotation"] = Floats(trs.rotation);
  node["scale"] = Floats(trs.scale);
  return node;
}

bool ColorsChange(const Key& key) {
  const Color4 a = key.ambientOffset, d = key.diffuseOffset;
  return a.r != 0 || a.g != 0 || a.b != 0 || a.a != 0 || d.r != 0 || d.g != 0 || d.b != 0 || d.a != 0;
}

}  // namespace

bool BuildDocument(const Character& character, const ExportOptions& options, Document* out, std::string* error) {
  Document& doc = *out;
  const ExportPlan plan = MakePlan(character, options);
  // A missing frame is an error only for a still export; otherwise the pose falls back to kNoKeys
  // below.
  if (plan.poseMotion >= 0 && plan.poseFrame >= static_cast<int>(character.motions[plan.poseMotion].frames.size()) &&
      options.still) {
    *error = "motion \"" + character.motions[plan.poseMotion].name + "\" has " +
             std::to_string(character.motions[plan.poseMotion].frames.size()) + " frames, no frame " +
             std::to_string(plan.poseFrame);
    return false;
  }
  const bool mirror = MirrorsSpace(character.rightHanded);
  doc.json["asset"] = {{"version", "2.0"},
                       {"generator", options.generator},
                       {"extras",
                        {{"units", "the character's own units, one to a glTF metre, unscaled"},
                         {"sourceHandedness", character.rightHanded ? "right" : "left, mirrored along z"},
                         {"frameSeconds", 0.03}}}};
  static const std::vector<Key> kNoKeys;
  const std::vector<Key>& pose =
      plan.poseMotion >= 0 && plan.poseFrame < static_cast<int>(character.motions[plan.poseMotion].frames.size())
          ? character.motions[plan.poseMotion].frames[plan.poseFrame]
          : kNoKeys;

  std::vector<PartNode> nodes = PlanNodes(character, plan);
  const std::vector<int> textures = AddTextures(&doc, character);

  // Which nodes change colour, and whether any alpha they show is below 1.
  std::vector<std::vector<bool>> alphaSeen(nodes.size());
  for (size_t n = 0; n < nodes.size(); ++n) {
    PartNode& node = nodes[n];
    const auto& mats = character.parts[node.part].materials;
    alphaSeen[n].assign(mats.size(), false);
    auto look = [&](const Key* key) {
      for (size_t i = 0; i < mats.size(); ++i)
        if (BaseColor(mats[i], key)[3] < 1.0f) alphaSeen[n][i] = true;
      if (key && ColorsChange(*key)) node.colorsAnimated = options.colorKeys && !plan.motions.empty();
    };
    // The pose's key may be null, and then the material's own alpha is still looked at.
    look(KeyFor(pose, node));
    for (int m : plan.motions) {
      for (const auto& frame : character.motions[m].frames) {
        if (const Key* key = KeyFor(frame, node)) look(key);
      }
    }
  }

  // Kept across nodes: the first node of a part fills the part's entry with accessors and later
  // ones reuse them, so vertex data is stored once.
  std::vector<std::vector<int>> shared(character.parts.size());
  Json children = Json::array();
  for (size_t n = 0; n < nodes.size(); ++n) {
    PartNode& node = nodes[n];
    const PartGeometry& part = character.parts[node.part];
    const Key* key = KeyFor(pose, node);
    // Entries stay aligned with the subsets; an empty subset gets no primitive and keeps -1.
    node.materials.assign(part.materials.size(), -1);
    for (size_t i = 0; i < part.materials.size(); ++i) {
      if (part.subsets[i].empty()) continue;
      // -1 stands both for no texture and for one that could not be encoded.
      const int texture = part.materials[i].texture >= 0 ? textures[part.materials[i].texture] : -1;
      node.materials[i] = doc.Append("materials", MaterialFor(character, part.materials[i], key, texture,
                                                              alphaSeen[n][i], node.name + " " + std::to_string(i)));
    }
    // Needs node.materials filled in; gives -1 for a part without triangles, whose node is then
    // written without a mesh.
    node.mesh = AddPartMesh(&doc, character, node.part, node.materials, node.name, &shared[node.part]);
    Json json = {{"name", node.name}};
    if (node.mesh >= 0) json["mesh"] = node.mesh;
    Trs trs;
    if (key) {
      trs = ConvertTransform(key->scale, key->rotation, key->translation, mirror);
    } else {
      // A part that the pose does not use is hidden by a scale of zero, while its node stays in
      // the scene.
      trs.scale = {0, 0, 0};
    }
    json["extras"] = {{"part", node.part}, {"keySlot", node.slot}};
    node.node = doc.Append("nodes", NodeTrs(trs, std::move(json)));
    children.push_back(node.node);
  }
  const ObjectTransform& object = character.object;
  Json rootNode = {{"name", "character"}};
  // glTF does not allow an empty children array.
  if (!children.empty()) rootNode["children"] = std::move(children);
  const int root = doc.Append(
      "nodes", NodeTrs(ConvertTransform(object.scale, object.rotation, object.position, mirror), std::move(rootNode)));
  doc.json["scene"] = 0;
  doc.json["scenes"] = Json::array({{{"name", "character"}, {"nodes", {root}}}});
  // Runs last, when each node's index, materials and colour flag are known.
  AddAnimations(&doc, character, plan, nodes);
  return true;
}

}  // namespace vok2gltf
