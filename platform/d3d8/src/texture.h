// IDirect3DTexture8: a chain of levels, each with its surface.
#ifndef VOK_D3D8_TEXTURE_H
#define VOK_D3D8_TEXTURE_H

#include <d3d8.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "image.h"
#include "surface.h"

namespace vokd3d8 {

// Ties the lifetime of a level chain to a single object: the texture owns the images and surfaces,
// and the surfaces point back without owning it. Construction goes through Create and destruction
// through MaybeDestroy, so both are private. Public calls are traced, while the internal reference
// calls serve the surfaces silently.
class Device;

class Texture final : public IDirect3DTexture8 {
 public:
  // Null when a level cannot be stored.
  static Texture* Create(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                         D3DPOOL pool);

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetDevice(IDirect3DDevice8** device) override;
  HRESULT SetPrivateData(REFGUID refguid, const void* data, DWORD sizeOfData, DWORD flags) override;
  HRESULT GetPrivateData(REFGUID refguid, void* data, DWORD* sizeOfData) override;
  HRESULT FreePrivateData(REFGUID refguid) override;
  DWORD SetPriority(DWORD priorityNew) override;
  DWORD GetPriority() override;
  void PreLoad() override;
  D3DRESOURCETYPE GetType() override;
  DWORD SetLOD(DWORD lodNew) override;
  DWORD GetLOD() override;
  DWORD GetLevelCount() override;
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surfaceLevel) override;
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect(UINT level) override;
  HRESULT AddDirtyRect(const RECT* dirtyRect) override;

  // Held by the device while bound to a stage: keeps the object alive after
  // the last public Release.
  void Bind();
  void Unbind();
  // References its surfaces take, counted like the caller's but not traced.
  void AddRefInternal();
  // May delete the texture, so callers must not touch it afterwards unless they hold another
  // reference or a binding.
  void ReleaseInternal();

  UINT levelCount() const { return static_cast<UINT>(levels_.size()); }
  // Does not check i, which must be below levelCount().
  const Image& level(UINT i) const { return *levels_[i]; }
  D3DPOOL pool() const { return pool_; }
  DWORD usage() const { return usage_; }
  const std::string& name() const { return name_; }
  // Compares addresses without dereferencing s.
  bool OwnsSurface(const IDirect3DSurface8* s) const {
    for (const auto& level : surfaces_)
      if (level.get() == s) return true;
    return false;
  }

 private:
  Texture(Device* device, DWORD usage, D3DFORMAT format, D3DPOOL pool);
  ~Texture();
  void MaybeDestroy();

  Device* device_;
  DWORD usage_;
  D3DFORMAT format_;
  D3DPOOL pool_;
  // Set once Create has registered the texture; tells the destructor whether to undo that.
  bool registered_ = false;
  DWORD lod_ = 0;
  DWORD priority_ = 0;
  std::vector<std::unique_ptr<Image>> levels_;
  // Declared after levels_, so the surfaces are destroyed before the images they point to.
  std::vector<std::unique_ptr<Surface>> surfaces_;
  // Starts at 1 for the reference Create hands to its caller.
  std::atomic<ULONG> ref_{1};
  std::atomic<ULONG> bound_{0};
  std::string name_;
};

}  // namespace vokd3d8

#endif  // VOK_D3D8_TEXTURE_H
