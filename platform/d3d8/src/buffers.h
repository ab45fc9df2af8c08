// IDirect3DVertexBuffer8 and IDirect3DIndexBuffer8: bytes in system memory.
#ifndef VOK_D3D8_BUFFERS_H
#define VOK_D3D8_BUFFERS_H

#include <d3d8.h>

#include <atomic>
#include <string>

#include "zeroed_words.h"

namespace vokd3d8 {

class Device;

// What both buffer kinds share: storage, locking, lifetime.
class BufferStore {
 public:
  // kind is the prefix of the trace name, "vb" or "ib", so the first vertex buffer is called
  // "vb#1".
  BufferStore(Device* device, UINT length, DWORD usage, D3DPOOL pool, const char* kind);
  // On a bad range *data is set to null and the call fails; a null data fails without further
  // effect.
  HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags);
  HRESULT Unlock();
  // Reads the current bytes whether or not a lock is open.
  const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(words_.data()); }
  UINT size() const { return length_; }
  Device* device() const { return device_; }
  DWORD usage() const { return usage_; }
  D3DPOOL pool() const { return pool_; }
  const std::string& name() const { return name_; }

  // References held by callers. While it is above 0 the buffer holds one device reference in
  // total, however high the count goes.
  std::atomic<ULONG> ref{1};
  // Bindings, counted apart from ref so that they show neither in the values AddRef and Release
  // return nor in the device's references. The buffer is destroyed once both counts are 0.
  std::atomic<ULONG> bound{0};

 private:
  // A plain pointer: the store itself takes no reference, the buffer classes and their helpers
  // manage that.
  Device* device_;
  // Zero until written: no pass over the bytes here, only the page faults of
  // the caller's first writes, one per 2 MiB for buffers from 1 MiB up.
  ZeroedWords words_;
  UINT length_;
  DWORD usage_;
  D3DPOOL pool_;
  // Successful Locks not yet matched by an Unlock.
  int locks_ = 0;
  std::string name_;
};

// Thin COM shell around a BufferStore. It adds the FVF code and tells the device before its bytes
// may change or vanish. It deletes itself, so it must be created with new.
class VertexBuffer final : public IDirect3DVertexBuffer8 {
 public:
  VertexBuffer(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);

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
  HRESULT Lock(UINT offsetToLock, UINT sizeToLock, BYTE** data, DWORD flags) override;
  HRESULT Unlock() override;
  HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

  // Each Bind needs one Unbind; the last Unbind deletes the buffer if no caller holds it.
  void Bind();
  void Unbind();
  const BufferStore& store() const { return store_; }
  const std::string& name() const { return store_.name(); }

 private:
  // Deletes this object when ref and bound are both 0, otherwise does nothing.
  void MaybeDestroy();
  BufferStore store_;
  // Kept as given at creation and reported by GetDesc.
  DWORD fvf_;
};

// Shares its lifetime and locking rules with VertexBuffer through BufferStore, with an index
// format in place of the FVF code.
class IndexBuffer final : public IDirect3DIndexBuffer8 {
 public:
  IndexBuffer(Device* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);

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
  HRESULT Lock(UINT offsetToLock, UINT sizeToLock, BYTE** data, DWORD flags) override;
  HRESULT Unlock() override;
  HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;

  void Bind();
  // The pointer may be dangling after this call unless the caller holds a reference.
  void Unbind();
  const BufferStore& store() const { return store_; }
  D3DFORMAT format() const { return format_; }
  const std::string& name() const { return store_.name(); }

 private:
  void MaybeDestroy();
  BufferStore store_;
  D3DFORMAT format_;
};

}  // namespace vokd3d8

#endif  // VOK_D3D8_BUFFERS_H
