// The benchmark files, made once per process with the project's writer.
#include "xfile_set.h"

#include <cstdint>

#include "xwriter.h"

namespace vok::d3dx::bench {

const char* const kEncodingNames[4] = {"text", "binary", "tzip", "bzip"};

const std::string& LargeFile(Encoding e) {
  static std::string files[4];
  std::string& f = files[e];
  if (f.empty()) {
    constexpr uint32_t kQuadsX = 1000, kQuadsY = 500;
    switch (e) {
      case kText: f = xw::GridText(kQuadsX, kQuadsY); break;
      case kBinary: f = xw::GridBinary(kQuadsX, kQuadsY); break;
      case kCompressedText: f = xw::MszipCompress(LargeFile(kText)); break;
      case kCompressedBinary: f = xw::MszipCompress(LargeFile(kBinary)); break;
    }
  }
  return f;
}

const std::vector<NamedFile>& SmallSet() {
  static std::vector<NamedFile> set;
  if (!set.empty()) return set;
  // The encodings in the proportions of a real collection; sizes from a
  // few kilobytes to about a megabyte of source, 8 MB of files in all.
  const Encoding order[] = {kText, kBinary, kText, kCompressedBinary, kText, kBinary, kText, kCompressedText};
  int counts[4] = {21, 11, 3, 6};
  for (int i = 0; set.size() < 41; ++i) {
    const Encoding e = order[i % 8];
    if (counts[e] == 0) continue;
    --counts[e];
    const uint32_t side = 8 + static_cast<uint32_t>((i * 37) % 53);
    const uint32_t n = e == kCompressedText || e == kCompressedBinary ? 2 * side : side;
    std::string bytes = e == kText || e == kCompressedText ? xw::GridText(n, n) : xw::GridBinary(n, n);
    if (e == kCompressedText || e == kCompressedBinary) bytes = xw::MszipCompress(bytes);
    set.push_back({"set" + std::to_string(set.size()) + "_" + kEncodingNames[e] + ".x", std::move(bytes)});
  }
  return set;
}

}  // namespace vok::d3dx::bench
