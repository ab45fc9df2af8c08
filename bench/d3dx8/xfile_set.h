// Generated .x files for the loading benchmarks: the large grids of each
// encoding, and a set of 41 small files of mixed encodings (8 MB in all)
// of the kind a character or scene loads one after another.
#ifndef VOK_BENCH_D3DX8_XFILE_SET_H
#define VOK_BENCH_D3DX8_XFILE_SET_H

#include <string>
#include <vector>

namespace vok::d3dx::bench {

enum Encoding { kText, kBinary, kCompressedText, kCompressedBinary };
extern const char* const kEncodingNames[4];

// 1000 x 500 quads: a million triangles, half a million vertices.
const std::string& LargeFile(Encoding e);

struct NamedFile {
  std::string name;
  std::string bytes;
};
// 21 text, 11 binary, 6 compressed binary and 3 compressed text files of
// varied sizes.
const std::vector<NamedFile>& SmallSet();

}  // namespace vok::d3dx::bench

#endif  // VOK_BENCH_D3DX8_XFILE_SET_H
