// The document's binary buffer: aligned buffer views and their accessors.
#include <algorithm>
#include <cstring>
#include <limits>

#include "gltf_document.h"

namespace vok2gltf {

// Padding goes in before the data and is not part of any view: with 10 bytes in the buffer, 2
// zeros are added and the view starts at 12.
int Document::AddView(const void* data, size_t size, int target) {
  while (bin.size() % 4) bin.push_back(0);
  const size_t offset = bin.size();
  bin.resize(offset + size);
  // An empty vector may give a null pointer, which memcpy does not allow even for size 0.
  if (size) std::memcpy(bin.data() + offset, data, size);
  Json view = {{"buffer", 0}, {"byteOffset", offset}, {"byteLength", size}};
  // Target 0 means none and leaves the property out, as for animation data.
  if (target) view["target"] = target;
  return Append("bufferViews", std::move(view));
}

// The number of values must be a multiple of `components`, which must agree with `type`: 12 floats
// as VEC3 give a count of 4.
int Document::AddFloatAccessor(const std::vector<float>& values, const char* type, int components, int target,
                               bool bounds) {
  const int view = AddView(values.data(), values.size() * sizeof(float), target);
  Json accessor = {
      {"bufferView", view}, {"componentType", kFloat}, {"count", values.size() / components}, {"type", type}};
  if (bounds) {
    std::vector<float> lo(components, std::numeric_limits<float>::max());
    std::vector<float> hi(components, std::numeric_limits<float>::lowest());
    // Values are interleaved, so i % components picks the component: in a VEC3 list, value 4 is a
    // y.
    for (size_t i = 0; i < values.size(); ++i) {
      lo[i % components] = std::min(lo[i % components], values[i]);
      hi[i % components] = std::max(hi[i % components], values[i]);
    }
    accessor["min"] = lo;
    accessor["max"] = hi;
  }
  return Append("accessors", std::move(accessor));
}

// The caller must ask for wide when an index exceeds 16 bits; otherwise only its low 16 bits are
// kept and 65536 becomes 0.
int Document::AddIndexAccessor(const std::vector<uint32_t>& indices, bool wide) {
  int view;
  if (wide) {
    view = AddView(indices.data(), indices.size() * 4, kElementArrayBuffer);
  } else {
    std::vector<uint16_t> narrow(indices.begin(), indices.end());
    view = AddView(narrow.data(), narrow.size() * 2, kElementArrayBuffer);
  }
  return Append("accessors", {{"bufferView", view},
                              {"componentType", wide ? kUnsignedInt : kUnsignedShort},
                              {"count", indices.size()},
                              {"type", "SCALAR"}});
}

int Document::Append(const char* array, Json value) {
  // The lookup creates a missing name as null, which the next line turns into an array.
  Json& list = json[array];
  if (!list.is_array()) list = Json::array();
  list.push_back(std::move(value));
  return static_cast<int>(list.size() - 1);
}

void Document::UseExtension(const std::string& name) {
  Json& used = json["extensionsUsed"];
  if (!used.is_array()) used = Json::array();
  if (std::find(used.begin(), used.end(), name) == used.end()) used.push_back(name);
}

}  // namespace vok2gltf
