// A small Direct3D 8 device that keeps buffers and textures in memory and
// records draw calls: what the D3DX tests, tools, fuzz targets and
// benchmarks load onto. Buffer, texture, stream, index, vertex shader (FVF)
// and draw methods work; every other method returns D3DERR_INVALIDCALL.
#ifndef VOK_D3DX8_MEMORY_DEVICE_H
#define VOK_D3DX8_MEMORY_DEVICE_H

#include <d3d8.h>

#include <cstdint>
#include <set>
#include <span>
#include <vector>

namespace vok::d3dx {

struct RecordedDraw {
  D3DPRIMITIVETYPE type;
  UINT minIndex, numVertices, startIndex, primitiveCount;
  DWORD fvf;
  IDirect3DVertexBuffer8* stream;
  UINT stride;
  IDirect3DIndexBuffer8* indices;
};

class MemoryDevice;

// Creates a device with one reference. Texture formats it takes: the 32- and
// 16-bit RGB ones; DXT ones only when `acceptDxt`.
MemoryDevice* CreateMemoryDevice(bool acceptDxt = false);

class MemoryDevice : public IDirect3DDevice8 {
 public:
  std::vector<RecordedDraw> draws;
  std::set<D3DFORMAT> textureFormats;
  int liveResources = 0;  // buffers and textures not yet released
  IDirect3DVertexBuffer8* stream = nullptr;
  UINT stride = 0;
  IDirect3DIndexBuffer8* indices = nullptr;
  DWORD vertexShader = 0;
  // Fails CreateVertexBuffer / CreateIndexBuffer / CreateTexture once this
  // many more have succeeded (negative: never).
  int failCreateAfter = -1;
  virtual ~MemoryDevice() = default;
};

// The bytes behind a buffer or texture level made by a MemoryDevice.
std::span<const uint8_t> MemoryBufferBytes(IDirect3DVertexBuffer8* buffer);
std::span<const uint8_t> MemoryBufferBytes(IDirect3DIndexBuffer8* buffer);

}  // namespace vok::d3dx

#endif  // VOK_D3DX8_MEMORY_DEVICE_H
