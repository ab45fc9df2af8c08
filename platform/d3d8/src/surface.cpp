// Surfaces: description, locking with the platform's rules (one lock at a
// time, rectangles inside the surface, DXT rectangles on block edges).
#include "surface.h"

#include "device.h"
#include "formats.h"
#include "texture.h"
#include "trace.h"

namespace vokd3d8 {

namespace {
const char* KindName(Surface::Kind) { return "surface"; }
}  // namespace

// Keeps image as a plain pointer and takes no reference on anything. The count starts at zero, so
// whoever constructs a surface decides who holds the first reference.
Surface::Surface(Device* device, Kind kind, Image* image, IUnknown* container, Texture* texture, UINT level)
    : device_(device), kind_(kind), image_(image), container_(container), texture_(texture), level_(level),
      name_(trace::NewObjectName(KindName(kind))) {}

// The constructor gets the raw pointer before the unique_ptr moves into owned_, so image_ and
// owned_ name the same pixels and deleting the surface frees them.
Surface* Surface::CreateImage(Device* device, std::unique_ptr<Image> image) {
  Surface* s = new Surface(device, Kind::kImage, image.get(), nullptr, nullptr, 0);
  s->owned_ = std::move(image);
  s->ref_ = 1;
  // An image surface keeps its device alive for its own whole life; the last Release gives this
  // reference back.
  device->AddRefInternal();
  device->Register(s, Device::Kind::kImageSurface);
  return s;
}

HRESULT Surface::QueryInterface(REFIID riid, void** object) {
  HRESULT hr = E_NOINTERFACE;
  if (!object) {
    hr = E_POINTER;
  } else if (riid == IID_IUnknown || riid == IID_IDirect3DSurface8) {
    // AddRef writes its own trace line, which therefore comes before the one for QueryInterface.
    AddRef();
    *object = this;
    hr = S_OK;
  } else {
    *object = nullptr;
  }
  if (trace::On()) trace::Line(&name_, "QueryInterface").Arg("<iid>").Result(hr);
  return hr;
}

// Surfaces of a container count their references on it (the device for the
// back and depth buffers, the texture for its levels) and live as long as it
// does; their own count is only what the caller sees. Image surfaces own
// themselves.
ULONG Surface::AddRef() {
  // The texture is tested first and the device only for surfaces with another container. An image
  // surface passes both tests by and changes just its own count.
  if (texture_) texture_->AddRefInternal();
  else if (container_) device_->AddRefInternal();
  const ULONG n = ++ref_;
  if (trace::On()) trace::Line(&name_, "AddRef").Count(n);
  return n;
}

ULONG Surface::Release() {
  // ref_ is unsigned, so without this check a decrement at zero would wrap to the largest ULONG
  // and the container would lose a reference that was not taken here.
  if (ref_ == 0) return 0;  // more releases than references: ignored
  const ULONG n = --ref_;
  if (trace::On()) trace::Line(&name_, "Release").Count(n);
  // The container's last reference may take this surface with it, so the count is already in n,
  // the trace line is written, and no member is touched after the call.
  if (texture_) {
    texture_->ReleaseInternal();
  } else if (container_) {
    device_->ReleaseInternal();
  } else if (n == 0) {
    // The device pointer is copied because the member is gone after delete. The surface leaves the
    // device's register while it still exists, and the device reference goes last because it may
    // be the one keeping the device alive.
    Device* d = device_;
    d->Unregister(this);
    delete this;
    d->ReleaseInternal();
  }
  return n;
}

HRESULT Surface::GetDevice(IDirect3DDevice8** device) {
  const HRESULT hr = device ? D3D_OK : D3DERR_INVALIDCALL;
  if (device) {
    device_->AddRefInternal();
    *device = device_;
  }
  if (trace::On()) trace::Line(&name_, "GetDevice").Result(hr, device ? device_->name() : "");
  return hr;
}

HRESULT Surface::SetPrivateData(REFGUID, const void*, DWORD, DWORD) {
  if (trace::On()) trace::Line(&name_, "SetPrivateData").Result(E_NOTIMPL);
  return E_NOTIMPL;
}
HRESULT Surface::GetPrivateData(REFGUID, void*, DWORD*) {
  if (trace::On()) trace::Line(&name_, "GetPrivateData").Result(E_NOTIMPL);
  return E_NOTIMPL;
}
HRESULT Surface::FreePrivateData(REFGUID) {
  if (trace::On()) trace::Line(&name_, "FreePrivateData").Result(E_NOTIMPL);
  return E_NOTIMPL;
}

// A texture level answers with its texture and every other surface with the device, image surfaces
// included. IUnknown matches either; asking a level for the device interface yields null and
// E_NOINTERFACE.
HRESULT Surface::GetContainer(REFIID riid, void** container) {
  HRESULT hr = D3D_OK;
  if (!container) {
    hr = D3DERR_INVALIDCALL;
  } else if (texture_ && (riid == IID_IDirect3DTexture8 || riid == IID_IDirect3DBaseTexture8 ||
                          riid == IID_IDirect3DResource8 || riid == IID_IUnknown)) {
    texture_->AddRef();
    *container = static_cast<IDirect3DTexture8*>(texture_);
  } else if (!texture_ && (riid == IID_IDirect3DDevice8 || riid == IID_IUnknown)) {
    device_->AddRefInternal();
    *container = static_cast<IDirect3DDevice8*>(device_);
  } else {
    *container = nullptr;
    hr = E_NOINTERFACE;
  }
  if (trace::On()) trace::Line(&name_, "GetContainer").Arg("<iid>").Result(hr);
  return hr;
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* desc) {
  const HRESULT hr = desc ? D3D_OK : D3DERR_INVALIDCALL;
  if (desc) {
    desc->Format = image_->format;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Usage = kind_ == Kind::kBackBuffer     ? D3DUSAGE_RENDERTARGET
                  : kind_ == Kind::kDepthStencil ? D3DUSAGE_DEPTHSTENCIL
                  : texture_                     ? texture_->usage()
                                                 : 0;
    // Levels report their texture's pool, image surfaces system memory, and the back and depth
    // buffers the default pool.
    desc->Pool = texture_ ? texture_->pool() : kind_ == Kind::kImage ? D3DPOOL_SYSTEMMEM : D3DPOOL_DEFAULT;
    desc->Size = static_cast<UINT>(image_->ByteSize());
    desc->MultiSampleType = D3DMULTISAMPLE_NONE;
    desc->Width = image_->width;
    desc->Height = image_->height;
  }
  if (trace::On()) trace::Line(&name_, "GetDesc").Result(hr, desc ? names::SurfaceDesc(desc) : "");
  return hr;
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  // The pitch is read for the trace only after success, since locked may be null or unfilled
  // otherwise.
  const HRESULT hr = DoLockRect(locked, rect, flags);
  if (trace::On())
    trace::Line(&name_, "LockRect").Arg(names::Rect(rect)).Arg(names::Hex(flags))
        .Result(hr, hr == D3D_OK ? "{Pitch=" + std::to_string(locked->Pitch) + "}" : "");
  return hr;
}

// Every check comes before the first write, so a refused lock leaves both the caller's structure
// and the image's lock state as they were.
HRESULT Surface::DoLockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD) {
  if (!locked) return D3DERR_INVALIDCALL;
  device_->Flush();  // queued draws may read or write these pixels
  // The depth buffer (D16) is not lockable.
  if (kind_ == Kind::kDepthStencil || image_->locked || image_->storage.empty()) return D3DERR_INVALIDCALL;
  if (kind_ == Kind::kBackBuffer && !device_->BackBufferLockable()) return D3DERR_INVALIDCALL;
  RECT r = rect ? *rect : RECT{0, 0, static_cast<LONG>(image_->width), static_cast<LONG>(image_->height)};
  // Right and bottom are exclusive: on a 64x64 image {0, 0, 64, 64} passes, while {8, 8, 8, 16} is
  // empty and fails, as do inverted rectangles.
  if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom ||
      r.right > static_cast<LONG>(image_->width) || r.bottom > static_cast<LONG>(image_->height))
    return D3DERR_INVALIDCALL;
  const bool dxt = IsDxt(image_->format);
  // The OR has its low two bits clear only when both edges are multiples of 4: left 8 and top 4
  // give 12 and pass, left 8 and top 6 give 14 and fail. Right and bottom are not tested for
  // alignment.
  if (dxt && ((r.left | r.top) & 3)) return D3DERR_INVALIDCALL;
  const FormatInfo info = DescribeFormat(image_->format);
  // For DXT the pitch spans a row of 4x4 blocks and info.bytes one block, so left 8, top 4 lies
  // one pitch plus two blocks in. Otherwise both count single rows and pixels.
  size_t offset;
  if (dxt)
    offset = static_cast<size_t>(r.top / 4) * image_->pitch + static_cast<size_t>(r.left / 4) * info.bytes;
  else
    offset = static_cast<size_t>(r.top) * image_->pitch + static_cast<size_t>(r.left) * info.bytes;
  locked->pBits = image_->Bytes() + offset;
  locked->Pitch = static_cast<INT>(image_->pitch);
  image_->locked = true;
  // UnlockRect receives no rectangle, so the locked one is kept to tell it which rows may have
  // changed.
  lockedRect_ = r;
  // The caller may write through pBits from here on; the unlock reports the back buffer once more
  // through Changed.
  if (kind_ == Kind::kBackBuffer) device_->BackBufferWritten();
  return D3D_OK;
}

HRESULT Surface::UnlockRect() {
  const HRESULT hr = DoUnlockRect();
  if (trace::On()) trace::Line(&name_, "UnlockRect").Result(hr);
  return hr;
}

HRESULT Surface::DoUnlockRect() {
  if (!image_->locked) return D3DERR_INVALIDCALL;
  image_->locked = false;
  // The casts cannot wrap, because DoLockRect accepted only 0 <= top < bottom. Bottom is passed on
  // as the row after the last one.
  Changed(static_cast<UINT>(lockedRect_.top), static_cast<UINT>(lockedRect_.bottom));
  return D3D_OK;
}

// Only texture levels and the back buffer have something to bring up to date; for depth and image
// surfaces this does nothing.
void Surface::Changed(UINT top, UINT bottom) {
  if (kind_ == Kind::kTextureLevel) image_->Refresh(top, bottom);
  if (kind_ == Kind::kBackBuffer) device_->BackBufferWritten();
}

}  // namespace vokd3d8
