// assetgen OUTDIR: writes the sample character folder (VokSmpl.vok, parts/
// with the meshes and textures) into OUTDIR. The committed assets/ folder is
// its output; tests check that it still is, byte for byte.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "SampleCharacter.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: assetgen OUTDIR\n");
    return 2;
  }
  const std::filesystem::path root = argv[1];
  for (const assetgen::OutputFile& file : assetgen::SampleFiles()) {
    const std::filesystem::path path = root / file.path;
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(file.bytes.data(), static_cast<std::streamsize>(file.bytes.size()));
    if (!out) {
      std::fprintf(stderr, "assetgen: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
