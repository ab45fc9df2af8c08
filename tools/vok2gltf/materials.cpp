// The fixed-function material as metallic-roughness: the lit diffuse colour
// and its texture are the base colour, the part lit by the scene's ambient
// light is the emission, nothing is metallic or shiny (the viewer draws
// without specular light), and alpha blends where the viewer's alpha drops
// below 1. Textures are embedded as PNG with the device's default sampling.
#include <algorithm>

#include "gltf_document.h"
#include "texture_image.h"

namespace vok2gltf {
namespace {

constexpr int kNearest = 9728;
constexpr int kRepeat = 10497;

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace

std::vector<int> AddTextures(Document* doc, const Character& character) {
  std::vector<int> indices;
  if (character.textures.empty()) return indices;
  // The device's sampling states, which the viewer keeps: point filtering,
  // no mipmaps, wrapped addressing.
  const int sampler = doc->Append(
      "samplers", {{"magFilter", kNearest}, {"minFilter", kNearest}, {"wrapS", kRepeat}, {"wrapT", kRepeat}});
  for (const TextureImage& image : character.textures) {
    std::vector<uint8_t> png;
    if (!EncodePng(image, &png)) {
      indices.push_back(-1);
      continue;
    }
    const int view = doc->AddView(png.data(), png.size(), 0);
    const int img = doc->Append("images", {{"name", image.file}, {"bufferView", view}, {"mimeType", "image/png"}});
    indices.push_back(doc->Append("textures", {{"sampler", sampler}, {"source", img}}));
  }
  return indices;
}

std::array<float, 4> BaseColor(const PartMaterial& material, const Key* key) {
  const Color4 d = material.diffuse;
  const Color4 o = key ? key->diffuseOffset : Color4{};
  return {Clamp01(d.r + o.r), Clamp01(d.g + o.g), Clamp01(d.b + o.b), Clamp01(d.a + o.a)};
}

std::array<float, 3> Emission(const PartMaterial& material, const Key* key) {
  const Color4 a = material.ambient;
  const Color4 o = key ? key->ambientOffset : Color4{};
  return {Clamp01(kAmbientLevel * (a.r + o.r)), Clamp01(kAmbientLevel * (a.g + o.g)),
          Clamp01(kAmbientLevel * (a.b + o.b))};
}

Json MaterialFor(const Character& character, const PartMaterial& material, const Key* key, int texture, bool alphaSeen,
                 const std::string& name) {
  const auto base = BaseColor(material, key);
  const auto emission = Emission(material, key);
  Json pbr = {{"baseColorFactor", base}, {"metallicFactor", 0.0}, {"roughnessFactor", 1.0}};
  Json out = {{"name", name}};
  if (texture >= 0) pbr["baseColorTexture"] = {{"index", texture}};
  out["pbrMetallicRoughness"] = std::move(pbr);
  out["emissiveFactor"] = emission;
  // The scene's ambient light is modulated by the texture as the diffuse
  // light is.
  if (texture >= 0) out["emissiveTexture"] = {{"index", texture}};
  const bool textureAlpha = material.texture >= 0 && character.textures[material.texture].alpha;
  if (alphaSeen || textureAlpha) out["alphaMode"] = "BLEND";
  out["doubleSided"] = character.cullMode == 0;
  return out;
}

}  // namespace vok2gltf
