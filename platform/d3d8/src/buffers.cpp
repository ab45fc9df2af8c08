// Vertex and index buffers: system-memory bytes, locked by range.
#include "buffers.h"

#include <type_traits>

#include "device.h"
#include "trace.h"

namespace vokd3d8 {

// The count of caller references in the store starts at 1, and the buffer that owns the store
// takes the matching device reference in its own constructor, not here.
BufferStore::BufferStore(Device* device, UINT length, DWORD usage, D3DPOOL pool, const char* kind)
    : device_(device), length_(length), usage_(usage), pool_(pool), name_(trace::NewObjectName(kind)) {
  // Length is rounded up to whole four-byte words, so 5 bytes take (5 + 3) / 4 = 2 words. Widening
  // to size_t first keeps the + 3 from wrapping for lengths near the top of UINT where size_t is
  // 64 bits.
  words_.Assign((size_t{length} + 3) / 4, true);
}

// Hands out a pointer straight into the storage, so writes through it land at once and Unlock
// copies nothing back. The size only takes part in the range check: with length 100 and offset 96,
// size 4 passes and size 5 fails because 5 > 100 - 96. Testing the offset first keeps that
// unsigned subtraction from wrapping. The flags are ignored.
HRESULT BufferStore::Lock(UINT offset, UINT size, BYTE** data, DWORD) {
  if (!data) return D3DERR_INVALIDCALL;
  // Offset and size 0 lock everything; a range must lie inside the buffer.
  if (offset > length_ || (size != 0 && size > length_ - offset)) {
    *data = nullptr;
    return D3DERR_INVALIDCALL;
  }
  *data = reinterpret_cast<BYTE*>(words_.data()) + offset;
  // Locks nest: each successful one needs its own Unlock, and the failing paths above leave the
  // count alone.
  ++locks_;
  return D3D_OK;
}

HRESULT BufferStore::Unlock() {
  // An Unlock without an open Lock fails here, which keeps the count from going negative.
  if (locks_ == 0) return D3DERR_INVALIDCALL;
  --locks_;
  return D3D_OK;
}

namespace {

template <typename Buffer>
ULONG AddRefBuffer(Buffer* self, BufferStore& store) {
  // A buffer whose callers have all let go can live on through a binding with ref at 0. Going from
  // 0 back to 1 takes the device reference again, since ReleaseBuffer gave it up on the way down.
  if (++store.ref == 1) store.device()->AddRefInternal();
  const ULONG n = store.ref;
  if (trace::On()) trace::Line(&store.name(), "AddRef").Count(n);
  (void)self;
  return n;
}

// Returns the new count; destroys the buffer when neither the caller nor a
// binding holds it.
template <typename Buffer>
ULONG ReleaseBuffer(Buffer* self, BufferStore& store) {
  // Reached for a buffer that only a binding keeps alive; returning early stops the unsigned count
  // from wrapping.
  if (store.ref == 0) return 0;
  const ULONG n = --store.ref;
  // Traced before the destruction below, because the name lives inside the store.
  if (trace::On()) trace::Line(&store.name(), "Release").Count(n);
  if (n == 0) {
    // Copied out first, because deleting self destroys the store as well.
    Device* d = store.device();
    // While still bound, the buffer stays and the last Unbind destroys it through MaybeDestroy.
    if (store.bound == 0) {
      // The device must hear of this while the bytes still exist, as waiting draws may read them.
      // Resolved at compile time, so index buffers skip it.
      if constexpr (std::is_same_v<Buffer, VertexBuffer>) d->VertexBufferChanging(store);
      d->Unregister(self);
      delete self;
    }
    // Runs whether or not the buffer was deleted, since the device reference belongs to the
    // callers' count and not to the bindings. It comes last, after the final use of the device.
    d->ReleaseInternal();
  }
  return n;
}

template <typename Buffer>
HRESULT QueryBuffer(Buffer* self, BufferStore& store, REFIID riid, const IID& own, void** object) {
  HRESULT hr = E_NOINTERFACE;
  if (!object) {
    hr = E_POINTER;
  } else if (riid == IID_IUnknown || riid == IID_IDirect3DResource8 || riid == own) {
    // Counts like AddRefBuffer, including the device reference on 0 to 1, but without writing an
    // AddRef line to the trace.
    if (++store.ref == 1) store.device()->AddRefInternal();
    *object = self;
    hr = S_OK;
  } else {
    *object = nullptr;
  }
  if (trace::On()) trace::Line(&store.name(), "QueryInterface").Arg("<iid>").Result(hr);
  return hr;
}

HRESULT GetBufferDevice(BufferStore& store, IDirect3DDevice8** device) {
  const HRESULT hr = device ? D3D_OK : D3DERR_INVALIDCALL;
  if (device) {
    // The caller receives a device reference of its own and has to release it.
    store.device()->AddRefInternal();
    *device = store.device();
  }
  if (trace::On()) trace::Line(&store.name(), "GetDevice").Result(hr, device ? store.device()->name() : "");
  return hr;
}

// Shared answer for the private data methods: the call is traced by name, its arguments are
// ignored and nothing is stored.
HRESULT NotImplemented(BufferStore& store, const char* method) {
  if (trace::On()) trace::Line(&store.name(), method).Result(E_NOTIMPL);
  return E_NOTIMPL;
}

HRESULT LockBuffer(BufferStore& store, UINT offset, UINT size, BYTE** data, DWORD flags) {
  // Locks before tracing so that the line can carry the result; failed locks are traced too.
  const HRESULT hr = store.Lock(offset, size, data, flags);
  if (trace::On())
    trace::Line(&store.name(), "Lock").Arg(names::Uint(offset)).Arg(names::Uint(size)).Arg(names::Hex(flags)).Result(hr);
  return hr;
}

HRESULT UnlockBuffer(BufferStore& store) {
  const HRESULT hr = store.Unlock();
  if (trace::On()) trace::Line(&store.name(), "Unlock").Result(hr);
  return hr;
}

}  // namespace

// ---------------------------------------------------------------------------

VertexBuffer::VertexBuffer(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
    : store_(device, length, usage, pool, "vb"), fvf_(fvf) {
  device->Register(this, Device::Kind::kVertexBuffer);
  // Pairs with the initial ref of 1; ReleaseBuffer gives it back when ref reaches 0.
  device->AddRefInternal();
}

HRESULT VertexBuffer::QueryInterface(REFIID riid, void** object) {
  return QueryBuffer(this, store_, riid, IID_IDirect3DVertexBuffer8, object);
}
ULONG VertexBuffer::AddRef() { return AddRefBuffer(this, store_); }
ULONG VertexBuffer::Release() { return ReleaseBuffer(this, store_); }
HRESULT VertexBuffer::GetDevice(IDirect3DDevice8** device) { return GetBufferDevice(store_, device); }
HRESULT VertexBuffer::SetPrivateData(REFGUID, const void*, DWORD, DWORD) {
  return NotImplemented(store_, "SetPrivateData");
}
HRESULT VertexBuffer::GetPrivateData(REFGUID, void*, DWORD*) { return NotImplemented(store_, "GetPrivateData"); }
HRESULT VertexBuffer::FreePrivateData(REFGUID) { return NotImplemented(store_, "FreePrivateData"); }
// Priorities are not kept: the argument is only traced, and the previous priority is reported as
// 0.
DWORD VertexBuffer::SetPriority(DWORD priority) {
  if (trace::On()) trace::Line(&store_.name(), "SetPriority").Arg(names::Uint(priority)).Count(0);
  return 0;
}
DWORD VertexBuffer::GetPriority() {
  if (trace::On()) trace::Line(&store_.name(), "GetPriority").Count(0);
  return 0;
}
void VertexBuffer::PreLoad() {
  if (trace::On()) trace::Line(&store_.name(), "PreLoad").Void();
}
D3DRESOURCETYPE VertexBuffer::GetType() {
  if (trace::On()) trace::Line(&store_.name(), "GetType").Value("D3DRTYPE_VERTEXBUFFER");
  return D3DRTYPE_VERTEXBUFFER;
}
HRESULT VertexBuffer::Lock(UINT offset, UINT size, BYTE** data, DWORD flags) {
  store_.device()->VertexBufferChanging(store_);  // waiting draws read the bytes as they are now
  return LockBuffer(store_, offset, size, data, flags);
}
HRESULT VertexBuffer::Unlock() { return UnlockBuffer(store_); }
HRESULT VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
  const HRESULT hr = desc ? D3D_OK : D3DERR_INVALIDCALL;
  // The initialiser follows the member order of D3DVERTEXBUFFER_DESC: format, type, usage, pool,
  // size, FVF.
  if (desc) *desc = {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, store_.usage(), store_.pool(), store_.size(), fvf_};
  if (trace::On()) trace::Line(&store_.name(), "GetDesc").Result(hr);
  return hr;
}
void VertexBuffer::Bind() { ++store_.bound; }
void VertexBuffer::Unbind() {
  // May delete this object, so nothing may touch a member after the call.
  if (--store_.bound == 0) MaybeDestroy();
}
void VertexBuffer::MaybeDestroy() {
  // Both counts must be 0: a caller's reference or another binding keeps the buffer. No
  // ReleaseInternal is due here, because ReleaseBuffer already did it when ref fell to 0.
  if (store_.ref == 0 && store_.bound == 0) {
    // Same order as in ReleaseBuffer: announce the change while the bytes exist, unregister, then
    // delete.
    store_.device()->VertexBufferChanging(store_);
    store_.device()->Unregister(this);
    delete this;
  }
}

// ---------------------------------------------------------------------------

IndexBuffer::IndexBuffer(Device* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : store_(device, length, usage, pool, "ib"), format_(format) {
  // Registered under its own kind; MaybeDestroy or ReleaseBuffer unregisters it just before
  // deletion.
  device->Register(this, Device::Kind::kIndexBuffer);
  device->AddRefInternal();
}

HRESULT IndexBuffer::QueryInterface(REFIID riid, void** object) {
  return QueryBuffer(this, store_, riid, IID_IDirect3DIndexBuffer8, object);
}
ULONG IndexBuffer::AddRef() { return AddRefBuffer(this, store_); }
ULONG IndexBuffer::Release() { return ReleaseBuffer(this, store_); }
HRESULT IndexBuffer::GetDevice(IDirect3DDevice8** device) { return GetBufferDevice(store_, device); }
HRESULT IndexBuffer::SetPrivateData(REFGUID, const void*, DWORD, DWORD) {
  return NotImplemented(store_, "SetPrivateData");
}
HRESULT IndexBuffer::GetPrivateData(REFGUID, void*, DWORD*) { return NotImplemented(store_, "GetPrivateData"); }
HRESULT IndexBuffer::FreePrivateData(REFGUID) { return NotImplemented(store_, "FreePrivateData"); }
DWORD IndexBuffer::SetPriority(DWORD priority) {
  if (trace::On()) trace::Line(&store_.name(), "SetPriority").Arg(names::Uint(priority)).Count(0);
  return 0;
}
DWORD IndexBuffer::GetPriority() {
  if (trace::On()) trace::Line(&store_.name(), "GetPriority").Count(0);
  return 0;
}
void IndexBuffer::PreLoad() {
  if (trace::On()) trace::Line(&store_.name(), "PreLoad").Void();
}
D3DRESOURCETYPE IndexBuffer::GetType() {
  if (trace::On()) trace::Line(&store_.name(), "GetType").Value("D3DRTYPE_INDEXBUFFER");
  return D3DRTYPE_INDEXBUFFER;
}
HRESULT IndexBuffer::Lock(UINT offset, UINT size, BYTE** data, DWORD flags) {
  return LockBuffer(store_, offset, size, data, flags);
}
HRESULT IndexBuffer::Unlock() { return UnlockBuffer(store_); }
HRESULT IndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc) {
  const HRESULT hr = desc ? D3D_OK : D3DERR_INVALIDCALL;
  // Reports the index format given at creation, where a vertex buffer reports the fixed
  // D3DFMT_VERTEXDATA.
  if (desc) *desc = {format_, D3DRTYPE_INDEXBUFFER, store_.usage(), store_.pool(), store_.size()};
  if (trace::On()) trace::Line(&store_.name(), "GetDesc").Result(hr);
  return hr;
}
void IndexBuffer::Bind() { ++store_.bound; }
void IndexBuffer::Unbind() {
  // As with vertex buffers, the object may be gone when this returns.
  if (--store_.bound == 0) MaybeDestroy();
}
void IndexBuffer::MaybeDestroy() {
  if (store_.ref == 0 && store_.bound == 0) {
    store_.device()->Unregister(this);
    delete this;
  }
}

}  // namespace vokd3d8
