// libFuzzer target for the .x loader in one encoding (XFUZZ_ENCODING: 0 text,
// 1 binary, 2 compressed): the input is a whole file whose format field is
// forced to that encoding. What loads is also put on the in-memory device,
// cloned, given normals and drawn.
#include <d3dx8.h>

#include <cstring>
#include <vector>

#include "memory_device.h"
#include "xfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> file(data, data + size);
  if (file.size() >= 16) {
#if XFUZZ_ENCODING == 0
    std::memcpy(&file[8], "txt ", 4);
#elif XFUZZ_ENCODING == 1
    std::memcpy(&file[8], "bin ", 4);
#else
    if (std::memcmp(&file[8], "tzip", 4) != 0) std::memcpy(&file[8], "bzip", 4);
#endif
  }
  vok::d3dx::XMeshData mesh;
  // Compressed inputs of odd length are inflated on a worker thread while
  // the reader follows, as large files are.
  const size_t threadedFrom = (size & 1) ? 0 : vok::d3dx::kThreadedInflateFrom;
  if (FAILED(vok::d3dx::ParseXFile(file.data(), file.size(), &mesh, nullptr, threadedFrom))) return 0;
  if (mesh.vertexCount > 100000) return 0;
  vok::d3dx::MemoryDevice* device = vok::d3dx::CreateMemoryDevice();
  ID3DXMesh* loaded = nullptr;
  ID3DXBuffer* materials = nullptr;
  DWORD count = 0;
  if (SUCCEEDED(vok::d3dx::CreateMeshFromData(mesh, D3DXMESH_MANAGED, device, &loaded, &materials, &count))) {
    ID3DXMesh* clone = nullptr;
    if (SUCCEEDED(loaded->CloneMeshFVF(loaded->GetOptions(), 0x112, device, &clone))) {
      D3DXComputeNormals(clone, nullptr);
      for (DWORD i = 0; i < count && i < 64; ++i) clone->DrawSubset(i);
      clone->Release();
    }
    materials->Release();
    loaded->Release();
  }
  device->Release();
  return 0;
}
