// IDirect3DSurface8: the back buffer, the depth buffer, a texture level or
// an image surface in system memory.
#ifndef VOK_D3D8_SURFACE_H
#define VOK_D3D8_SURFACE_H

#include <d3d8.h>

#include <atomic>
#include <memory>
#include <string>

#include "image.h"

namespace vokd3d8 {

class Device;
class Texture;

class Surface final : public IDirect3DSurface8 {
 public:
  enum class Kind { kBackBuffer, kDepthStencil, kTextureLevel, kImage };

  // Surfaces of a container (device or texture) count their references on
  // it; image surfaces own their pixels and count their own.
  Surface(Device* device, Kind kind, Image* image, IUnknown* container, Texture* texture, UINT level);
  // An image surface, with one reference.
  static Surface* CreateImage(Device* device, std::unique_ptr<Image> image);

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetDevice(IDirect3DDevice8** device) override;
  HRESULT SetPrivateData(REFGUID refguid, const void* data, DWORD sizeOfData, DWORD flags) override;
  HRESULT GetPrivateData(REFGUID refguid, void* data, DWORD* sizeOfData) override;
  HRESULT FreePrivateData(REFGUID refguid) override;
  HRESULT GetContainer(REFIID riid, void** container) override;
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect() override;

  Image* image() { return image_; }
  Kind kind() const { return kind_; }
  Texture* texture() const { return texture_; }
  const std::string& name() const { return name_; }
  // The rows written since the lock, for a texture level's sampling copy.
  void Changed(UINT top, UINT bottom);

  // The work of LockRect and UnlockRect, without a trace line.
  HRESULT DoLockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags);
  HRESULT DoUnlockRect();

 private:

  Device* device_;
  Kind kind_;
  Image* image_;
  std::unique_ptr<Image> owned_;
  IUnknown* container_;
  Texture* texture_;
  UINT level_;
  std::atomic<ULONG> ref_{0};
  RECT lockedRect_{};
  std::string name_;
};

}  // namespace vokd3d8

#endif  // VOK_D3D8_SURFACE_H
