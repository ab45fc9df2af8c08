// xinfo FILE.x: prints what the mesh loader made of a file.
#include <d3dx8.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: xinfo FILE.x\n");
    return 2;
  }
  ID3DXMesh* mesh = nullptr;
  const HRESULT hr = D3DXLoadMeshFromX(argv[1], D3DXMESH_MANAGED, nullptr, nullptr, nullptr, nullptr, &mesh);
  if (FAILED(hr)) {
    std::fprintf(stderr, "xinfo: %s does not load (0x%08x)\n", argv[1], static_cast<unsigned>(hr));
    return 1;
  }
  mesh->Release();
  return 0;
}
