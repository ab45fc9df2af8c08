// ID3DXBuffer: a reference-counted block of bytes.
#include <d3dx8mesh.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "guids.h"

namespace {

// Hands out a zero-filled block of heap bytes behind a COM interface with a reference count.
// D3DXCreateBuffer allocates the bytes, then the object that takes them over, already holding one
// reference for the caller. The Release that brings the count to zero frees both, so the pointer
// from GetBufferPointer lasts only as long as a reference is held.
class Buffer final : public ID3DXBuffer {
 public:
  Buffer(void* data, DWORD size) : data_(data), size_(size) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (vok::d3dx::SameGuid(riid, IID_IUnknown) || vok::d3dx::SameGuid(riid, IID_ID3DXBuffer)) {
      AddRef();
      *object = this;
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because the object may be deleted before the return.
    const ULONG left = --refs_;
    if (left == 0) {
      std::free(data_);
      delete this;
    }
    return left;
  }
  LPVOID GetBufferPointer() override { return data_; }
  DWORD GetBufferSize() override { return size_; }

 private:
  ULONG refs_ = 1;
  void* data_;
  DWORD size_;
};

}  // namespace

extern "C" HRESULT WINAPI D3DXCreateBuffer(DWORD numBytes, LPD3DXBUFFER* buffer) {
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  // A request for 0 bytes still allocates one, so null can only mean that memory ran out.
  void* data = std::calloc(numBytes ? numBytes : 1, 1);
  if (!data) return E_OUTOFMEMORY;
  Buffer* b = new (std::nothrow) Buffer(data, numBytes);
  if (!b) {
    std::free(data);
    return E_OUTOFMEMORY;
  }
  *buffer = b;
  return S_OK;
}
