// libFuzzer target for one image decoder (IMAGE_FUZZ_KIND: 0 BMP, 1 DDS,
// 2 PNG, 3 JPEG). Small images that decode also become textures with their
// mipmap chains on the in-memory device.
#include <d3dx8.h>

#include "image.h"
#include "memory_device.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vok::d3dx::Image image;
#if IMAGE_FUZZ_KIND == 0
  const HRESULT hr = vok::d3dx::DecodeBmp(data, size, &image);
#elif IMAGE_FUZZ_KIND == 1
  const HRESULT hr = vok::d3dx::DecodeDds(data, size, &image);
#elif IMAGE_FUZZ_KIND == 2
  const HRESULT hr = vok::d3dx::DecodePng(data, size, &image);
#else
  const HRESULT hr = vok::d3dx::DecodeJpeg(data, size, &image);
#endif
  if (FAILED(hr) || static_cast<uint64_t>(image.width) * image.height > 256 * 256) return 0;
  vok::d3dx::MemoryDevice* device = vok::d3dx::CreateMemoryDevice();
  IDirect3DTexture8* texture = nullptr;
  if (SUCCEEDED(D3DXCreateTextureFromFileInMemory(device, data, static_cast<UINT>(size), &texture))) texture->Release();
  device->Release();
  return 0;
}
