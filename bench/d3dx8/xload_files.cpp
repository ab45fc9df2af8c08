// For timing whole processes: `d3dx8_xload_files write DIR` writes the
// benchmark files (grid.{text,binary,tzip,bzip}.x and the set of 41 small
// files) into DIR; `d3dx8_xload_files load FILE...` loads each file once
// with D3DXLoadMeshFromX onto the in-memory device; `d3dx8_xload_files peak
// FILE...` does the same and then prints the process's peak resident memory
// in KiB (VmHWM), which a parent's rusage does not give after exec.
#include <d3dx8.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "memory_device.h"
#include "xfile_set.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: d3dx8_xload_files write DIR | load FILE... | peak FILE...\n");
  return 2;
}

// A failed open leaves the stream in a failed state, so the one test at the end reports an
// unopened path as well as a failed insertion.
bool Write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vok::d3dx;
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::printf("usage: d3dx8_xload_files write DIR | load FILE... | peak FILE...\n");
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "write") == 0) {
    const std::string dir = argv[2];
    for (int e = 0; e < 4; ++e) {
      const std::string path = dir + "/grid." + bench::kEncodingNames[e] + ".x";
      if (!Write(path, bench::LargeFile(static_cast<bench::Encoding>(e)))) {
        std::fprintf(stderr, "d3dx8_xload_files: cannot write %s\n", path.c_str());
        return 1;
      }
    }
    for (const bench::NamedFile& f : bench::SmallSet()) {
      if (!Write(dir + "/" + f.name, f.bytes)) {
        std::fprintf(stderr, "d3dx8_xload_files: cannot write %s/%s\n", dir.c_str(), f.name.c_str());
        return 1;
      }
    }
    return 0;
  }
  const bool peak = argc >= 2 && std::strcmp(argv[1], "peak") == 0;
  if (argc < 3 || (!peak && std::strcmp(argv[1], "load") != 0)) return Usage();
  MemoryDevice* device = CreateMemoryDevice();
  int failed = 0;
  for (int i = 2; i < argc; ++i) {
    ID3DXMesh* mesh = nullptr;
    ID3DXBuffer* materials = nullptr;
    DWORD count = 0;
    const HRESULT hr = D3DXLoadMeshFromX(argv[i], D3DXMESH_MANAGED, device, nullptr, &materials, &count, &mesh);
    if (FAILED(hr)) {
      std::fprintf(stderr, "d3dx8_xload_files: %s does not load (0x%08x)\n", argv[i], static_cast<unsigned>(hr));
      ++failed;
      continue;
    }
    materials->Release();
    mesh->Release();
  }
  device->Release();
  if (peak) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
      if (line.compare(0, 6, "VmHWM:") == 0) std::printf("%s\n", line.c_str() + 6);
  }
  return failed ? 1 : 0;
}
