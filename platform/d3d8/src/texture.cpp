// Textures: the level chain, level locks through the level surfaces, and a
// lifetime that outlasts the last Release while a stage still holds it.
#include "texture.h"

#include <algorithm>

#include "device.h"
#include "trace.h"

namespace vokd3d8 {

// Builds a chain of images with one surface each and decides when the whole may go. Two counts
// keep a texture alive: ref_ for callers and level surfaces, bound_ for stages. ReleaseInternal
// and Unbind both end in MaybeDestroy, which deletes once both are zero. The device is referenced
// while ref_ is above zero, but not for a texture that is merely bound. Level locks go to the
// surfaces' untraced methods, so each call writes one trace line here.
Texture::Texture(Device* device, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : device_(device), usage_(usage), format_(format), pool_(pool), name_(trace::NewObjectName("texture")) {}

Texture::~Texture() {
  // A texture that Create gave up on was neither registered nor counted in the default pool, so
  // there is nothing to take back.
  if (!registered_) return;
  device_->Unregister(this);
  if (pool_ == D3DPOOL_DEFAULT) device_->DefaultPoolTextureDestroyed();
}

Texture* Texture::Create(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                         D3DPOOL pool) {
  UINT full = 1;
  // Counts levels down to 1x1, with each side stopping at 1. For 8x2 the sizes are 8x2, 4x1, 2x1
  // and 1x1, so full is 4.
  for (UINT w = width, h = height; w > 1 || h > 1; w = std::max(1u, w / 2), h = std::max(1u, h / 2)) ++full;
  // Zero asks for the full chain, and a larger request is cut to it: with full at 4, both 0 and 10
  // give 4, while 2 stays 2.
  if (levels == 0 || levels > full) levels = full;
  Texture* t = new Texture(device, usage, format, pool);
  UINT w = width, h = height;
  for (UINT i = 0; i < levels; ++i) {
    auto image = std::make_unique<Image>();
    if (!image->Allocate(format, w, h)) {
      delete t;  // not registered yet: nothing else to undo
      return nullptr;
    }
    t->levels_.push_back(std::move(image));
    // The surface keeps a raw pointer to the image. It survives growth of levels_, because the
    // vector moves the unique_ptrs and not the images they own.
    t->surfaces_.push_back(
        std::make_unique<Surface>(device, Surface::Kind::kTextureLevel, t->levels_.back().get(), t, t, i));
    w = std::max(1u, w / 2);
    h = std::max(1u, h / 2);
  }
  device->Register(t, Device::Kind::kTexture);
  t->registered_ = true;
  if (pool == D3DPOOL_DEFAULT) device->DefaultPoolTextureCreated();
  // Pairs with ref_ starting at 1, and is taken only after success so that the failure path has no
  // device reference to return.
  device->AddRefInternal();
  return t;
}

HRESULT Texture::QueryInterface(REFIID riid, void** object) {
  HRESULT hr = E_NOINTERFACE;
  if (!object) {
    hr = E_POINTER;
  } else if (riid == IID_IUnknown || riid == IID_IDirect3DResource8 || riid == IID_IDirect3DBaseTexture8 ||
             riid == IID_IDirect3DTexture8) {
    // The untraced form, so a query writes no extra AddRef line.
    AddRefInternal();
    *object = static_cast<IDirect3DTexture8*>(this);
    hr = S_OK;
  } else {
    *object = nullptr;
  }
  if (trace::On()) trace::Line(&name_, "QueryInterface").Arg("<iid>").Result(hr);
  return hr;
}

void Texture::AddRefInternal() {
  if (++ref_ == 1) device_->AddRefInternal();  // back from bound-only: holds the device again
}

void Texture::ReleaseInternal() {
  if (ref_ == 0) return;
  if (--ref_ == 0) {
    // The destructor still calls the device, so its reference is dropped after MaybeDestroy,
    // through a copy that outlives this object. It is dropped even if a stage keeps the texture
    // alive.
    Device* d = device_;
    MaybeDestroy();  // may delete this
    d->ReleaseInternal();
  }
}

ULONG Texture::AddRef() {
  AddRefInternal();
  const ULONG n = ref_;
  if (trace::On()) trace::Line(&name_, "AddRef").Count(n);
  return n;
}

ULONG Texture::Release() {
  if (ref_ == 0) return 0;
  // Worked out and traced beforehand, since ReleaseInternal may delete this object.
  const ULONG n = ref_ - 1;
  if (trace::On()) trace::Line(&name_, "Release").Count(n);
  ReleaseInternal();
  return n;
}

// Takes no device reference, so a texture held by a stage does not keep its own device alive.
void Texture::Bind() { ++bound_; }

// Must match an earlier Bind. The texture may be gone on return if no references remain.
void Texture::Unbind() {
  if (--bound_ == 0) MaybeDestroy();
}

void Texture::MaybeDestroy() {
  if (ref_ == 0 && bound_ == 0) {
    device_->Flush();  // queued draws may still sample it
    delete this;
  }
}

HRESULT Texture::GetDevice(IDirect3DDevice8** device) {
  const HRESULT hr = device ? D3D_OK : D3DERR_INVALIDCALL;
  if (device) {
    device_->AddRefInternal();
    *device = device_;
  }
  if (trace::On()) trace::Line(&name_, "GetDevice").Result(hr, device ? device_->name() : "");
  return hr;
}

HRESULT Texture::SetPrivateData(REFGUID, const void*, DWORD, DWORD) {
  if (trace::On()) trace::Line(&name_, "SetPrivateData").Result(E_NOTIMPL);
  return E_NOTIMPL;
}
HRESULT Texture::GetPrivateData(REFGUID, void*, DWORD*) {
  if (trace::On()) trace::Line(&name_, "GetPrivateData").Result(E_NOTIMPL);
  return E_NOTIMPL;
}
HRESULT Texture::FreePrivateData(REFGUID) {
  if (trace::On()) trace::Line(&name_, "FreePrivateData").Result(E_NOTIMPL);
  return E_NOTIMPL;
}

DWORD Texture::SetPriority(DWORD priority) {
  const DWORD old = priority_;
  // Other pools ignore the new value and keep reporting 0.
  if (pool_ == D3DPOOL_MANAGED) priority_ = priority;
  if (trace::On()) trace::Line(&name_, "SetPriority").Arg(names::Uint(priority)).Count(old);
  return old;
}

DWORD Texture::GetPriority() {
  if (trace::On()) trace::Line(&name_, "GetPriority").Count(priority_);
  return priority_;
}

void Texture::PreLoad() {
  if (trace::On()) trace::Line(&name_, "PreLoad").Void();
}

D3DRESOURCETYPE Texture::GetType() {
  if (trace::On()) trace::Line(&name_, "GetType").Value("D3DRTYPE_TEXTURE");
  return D3DRTYPE_TEXTURE;
}

DWORD Texture::SetLOD(DWORD lod) {
  const DWORD old = lod_;
  // Clamped to the smallest level: with 4 levels, a request of 9 stores 3. The call returns the
  // previous value, not the clamped one.
  if (pool_ == D3DPOOL_MANAGED) lod_ = std::min<DWORD>(lod, levelCount() - 1);
  if (trace::On()) trace::Line(&name_, "SetLOD").Arg(names::Uint(lod)).Count(old);
  return old;
}

DWORD Texture::GetLOD() {
  if (trace::On()) trace::Line(&name_, "GetLOD").Count(lod_);
  return lod_;
}

DWORD Texture::GetLevelCount() {
  const DWORD n = levelCount();
  if (trace::On()) trace::Line(&name_, "GetLevelCount").Count(n);
  return n;
}

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  HRESULT hr = (desc && level < levelCount()) ? D3D_OK : D3DERR_INVALIDCALL;
  if (hr == D3D_OK) {
    const Image& l = *levels_[level];
    *desc = {l.format, D3DRTYPE_SURFACE, usage_, pool_, static_cast<UINT>(l.ByteSize()), D3DMULTISAMPLE_NONE,
             l.width, l.height};
  }
  if (trace::On())
    trace::Line(&name_, "GetLevelDesc").Arg(names::Uint(level)).Result(hr, hr == D3D_OK ? names::SurfaceDesc(desc) : "");
  return hr;
}

HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface8** out) {
  HRESULT hr = (out && level < levelCount()) ? D3D_OK : D3DERR_INVALIDCALL;
  if (hr == D3D_OK) {
    // This also references the texture, so the surface stays valid after the caller releases the
    // texture itself.
    surfaces_[level]->AddRef();
    *out = surfaces_[level].get();
  } else if (out) {
    *out = nullptr;
  }
  if (trace::On())
    trace::Line(&name_, "GetSurfaceLevel").Arg(names::Uint(level)).Result(hr, hr == D3D_OK ? surfaces_[level]->name() : "");
  return hr;
}

HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  HRESULT hr = level < levelCount() ? D3D_OK : D3DERR_INVALIDCALL;
  if (hr == D3D_OK) {
    // A null locked is left for DoLockRect to refuse; only the level is checked here.
    hr = surfaces_[level]->DoLockRect(locked, rect, flags);
  }
  if (trace::On())
    trace::Line(&name_, "LockRect").Arg(names::Uint(level)).Arg(names::Rect(rect)).Arg(names::Hex(flags))
        .Result(hr, hr == D3D_OK ? "{Pitch=" + std::to_string(locked->Pitch) + "}" : "");
  return hr;
}

HRESULT Texture::UnlockRect(UINT level) {
  HRESULT hr = level < levelCount() ? D3D_OK : D3DERR_INVALIDCALL;
  if (hr == D3D_OK) {
    hr = surfaces_[level]->DoUnlockRect();
  }
  if (trace::On()) trace::Line(&name_, "UnlockRect").Arg(names::Uint(level)).Result(hr);
  return hr;
}

// Has no effect beyond the trace: the rows to refresh come from the rectangle of each lock.
HRESULT Texture::AddDirtyRect(const RECT* rect) {
  if (trace::On()) trace::Line(&name_, "AddDirtyRect").Arg(names::Rect(rect)).Result(D3D_OK);
  return D3D_OK;
}

}  // namespace vokd3d8
