// Shared pieces of the D3DX tests: a scratch folder, loading .x text from
// the test itself onto the in-memory device, and reading the result back.
#ifndef VOK_TESTS_D3DX8_FIXTURES_H
#define VOK_TESTS_D3DX8_FIXTURES_H

#include <d3dx8.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "memory_device.h"

namespace vok::d3dx::test {

// A fresh folder, removed with everything in it at the end.
class ScratchDir {
 public:
  ScratchDir() {
    char pattern[] = "/tmp/d3dx8-test-XXXXXX";
    // mkdtemp fills in the X characters in place, so it needs a writable array, and path_ copies
    // the result before that array goes away.
    path_ = mkdtemp(pattern);
  }
  ~ScratchDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  const std::string& path() const { return path_; }
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string full = path_ + "/" + name;
    // The stream is a temporary: it is flushed and closed at the end of this statement, before a
    // caller can open the path.
    std::ofstream(full, std::ios::binary) << bytes;
    return full;
  }

 private:
  std::string path_;
};

// A vertex in one fixed layout, whatever the mesh's format; elements the format lacks stay zero.
// Its nine 4-byte members leave no padding, so two of these can be compared with memcmp.
struct Vertex {
  float pos[3] = {0, 0, 0};
  float normal[3] = {0, 0, 0};
  uint32_t color = 0;
  float uv[2] = {0, 0};
};

// One load of a .x file onto a fresh in-memory device.
struct Loaded {
  MemoryDevice* device = CreateMemoryDevice();
  ID3DXMesh* mesh = nullptr;
  ID3DXBuffer* materials = nullptr;
  DWORD materialCount = 0;
  HRESULT hr = E_FAIL;

  Loaded() = default;
  Loaded(const Loaded&) = delete;
  Loaded& operator=(const Loaded&) = delete;
  // The order matters: the mesh holds buffers on the device, so it goes before the count is
  // checked, and the device goes last because the count is read from it.
  ~Loaded() {
    if (materials) materials->Release();
    if (mesh) mesh->Release();
    EXPECT_EQ(device->liveResources, 0) << "buffers or textures leaked";
    device->Release();
  }

  // Needs a successful load and i below materialCount; the buffer is read as a plain array.
  const D3DXMATERIAL& Material(DWORD i) const { return static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer())[i]; }

  // Walks the elements in FVF order, moving the offset past each one present. With normals and
  // texture coordinates but no colour, the normal is at 12, the coordinates at 24 and the stride
  // is 32.
  std::vector<Vertex> Vertices() const {
    std::vector<Vertex> out;
    const DWORD fvf = mesh->GetFVF();
    const UINT stride = D3DXGetFVFVertexSize(fvf);
    BYTE* v = nullptr;
    EXPECT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, &v), S_OK);
    for (DWORD i = 0; i < mesh->GetNumVertices(); ++i) {
      const BYTE* p = v + static_cast<size_t>(i) * stride;
      Vertex x;
      std::memcpy(x.pos, p, 12);
      UINT o = 12;
      if (fvf & D3DFVF_NORMAL) { std::memcpy(x.normal, p + o, 12); o += 12; }
      if (fvf & D3DFVF_DIFFUSE) { std::memcpy(&x.color, p + o, 4); o += 4; }
      if (fvf & D3DFVF_TEX1) std::memcpy(x.uv, p + o, 8);
      out.push_back(x);
    }
    mesh->UnlockVertexBuffer();
    return out;
  }

  std::vector<uint32_t> Indices() const {
    std::vector<uint32_t> out;
    BYTE* ix = nullptr;
    EXPECT_EQ(mesh->LockIndexBuffer(D3DLOCK_READONLY, &ix), S_OK);
    // The index width comes from the mesh's options, not from what the test asked for, because a
    // load can add D3DXMESH_32BIT.
    const bool wide = (mesh->GetOptions() & D3DXMESH_32BIT) != 0;
    for (DWORD i = 0; i < 3 * mesh->GetNumFaces(); ++i) {
      if (wide) {
        uint32_t v;
        std::memcpy(&v, ix + 4 * i, 4);
        out.push_back(v);
      } else {
        uint16_t v;
        std::memcpy(&v, ix + 2 * i, 2);
        out.push_back(v);
      }
    }
    mesh->UnlockIndexBuffer();
    return out;
  }

  std::vector<DWORD> Attributes() const {
    DWORD* a = nullptr;
    EXPECT_EQ(mesh->LockAttributeBuffer(D3DLOCK_READONLY, &a), S_OK);
    // One DWORD per face, copied out before the unlock ends access to the pointer.
    std::vector<DWORD> out(a, a + mesh->GetNumFaces());
    mesh->UnlockAttributeBuffer();
    return out;
  }
};

// Writes `bytes` to a file and loads it with D3DXLoadMeshFromX.
inline void LoadBytes(Loaded* l, const std::string& bytes, DWORD options = D3DXMESH_MANAGED) {
  // The folder goes away on return, so the mesh must be complete by then. The outcome is left in
  // l->hr for the test to check.
  ScratchDir dir;
  std::string path = dir.Write("mesh.x", bytes);
  l->hr = D3DXLoadMeshFromX(path.data(), options, l->device, nullptr, &l->materials, &l->materialCount, &l->mesh);
}

}  // namespace vok::d3dx::test

#endif  // VOK_TESTS_D3DX8_FIXTURES_H
