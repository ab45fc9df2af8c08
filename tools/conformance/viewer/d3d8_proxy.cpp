// A d3d8.dll of our own for running the viewer on the platform: it loads the
// system's d3d8.dll, hands out wrappers of IDirect3D8 and IDirect3DDevice8
// that forward every call, and at each Present writes the presented part of
// the back buffer as frame-NNNNN.png (numbered from 0, as the launcher's
// --capture names frames) into the folder named by VOK_CAPTURE_DIR (the
// current folder when it is unset). The back buffer is read before the
// call is forwarded, since a discarded back buffer is undefined after it.
#include <windows.h>
#include <d3d8.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "scene.h"

namespace {

using CreateFunction = IDirect3D8*(WINAPI*)(UINT);

// The two wrappers refer to each other: a ProxyDevice keeps a pointer to the ProxyDirect3D that
// made it, and ProxyDirect3D::CreateDevice constructs a ProxyDevice. The name alone is enough for
// a pointer member. Turning that pointer into an IDirect3D8* needs the complete class, so
// ProxyDevice::GetDirect3D is defined below both.
class ProxyDirect3D;

// The presented rectangle of the back buffer, read through an image surface.
bool ReadPresented(IDirect3DDevice8* device, const RECT* source, conformance::Image& image) {
  // Both surface pointers start as null and are released on one common path at the end, so a step
  // that fails part way needs no exit of its own. The caller passes the real device, so these
  // calls do not go through the wrapper. Back buffer 0 is the one the coming Present shows.
  IDirect3DSurface8* back = nullptr;
  if (FAILED(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back)) || !back) return false;
  D3DSURFACE_DESC desc{};
  IDirect3DSurface8* copy = nullptr;
  // The order matters, since each step uses the result of the one before and the chain stops at
  // the first failure. Only the two 32-bit formats pass, because the row copy below counts four
  // bytes per pixel. A back buffer is normally not lockable, so its content goes to an image
  // surface that is. CopyRects does not convert formats, hence the copy is created with the back
  // buffer's own format and size; a null rectangle list copies the whole surface.
  bool ok = SUCCEEDED(back->GetDesc(&desc)) &&
            (desc.Format == D3DFMT_X8R8G8B8 || desc.Format == D3DFMT_A8R8G8B8) &&
            SUCCEEDED(device->CreateImageSurface(desc.Width, desc.Height, desc.Format, &copy)) && copy &&
            SUCCEEDED(device->CopyRects(back, nullptr, 0, copy, nullptr));
  // If GetDesc failed, desc is still all zero and so is this rectangle; nothing is read then,
  // because ok is false.
  RECT area = {0, 0, LONG(desc.Width), LONG(desc.Height)};
  // Clipping to the buffer keeps the row copies inside the locked memory. In a 640 x 480 buffer a
  // source of (600, 400)-(700, 500) becomes (600, 400)-(640, 480), an image of 40 x 80. A null
  // source leaves the whole buffer.
  if (source) IntersectRect(&area, &area, source);
  D3DLOCKED_RECT locked{};
  // A source that lies wholly outside the buffer leaves an empty rectangle, which counts as a
  // failure and not as an image of no size. The lock covers the whole surface, so pBits is the
  // pixel at (0, 0) and the area's offset is added by hand.
  if (ok && !IsRectEmpty(&area) && SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
    image.width = area.right - area.left;
    image.height = area.bottom - area.top;
    // The image is packed without gaps: pixel (x, y) is at y * width + x. The surface has its own
    // row length in Pitch, which may be more than width * 4, so rows are copied one at a time.
    image.pixels.resize(size_t(image.width) * size_t(image.height));
    for (int y = 0; y < image.height; ++y) {
      // With an area starting at left 10, top 20 and a pitch of 2560 bytes, the first row begins
      // at 20 * 2560 = 51200 and its first pixel 10 * 4 bytes further, at 51240.
      const BYTE* row = static_cast<const BYTE*>(locked.pBits) + size_t(area.top + y) * size_t(locked.Pitch);
      memcpy(&image.pixels[size_t(y) * size_t(image.width)], row + size_t(area.left) * 4, size_t(image.width) * 4);
      // The top byte is alpha in A8R8G8B8 and undefined in X8R8G8B8. Clearing it makes equal
      // colours compare equal whatever the format: 0xFF336699 and 0x00336699 both become
      // 0x00336699.
      for (int x = 0; x < image.width; ++x) image.pixels[size_t(y) * size_t(image.width) + x] &= 0x00FFFFFFu;
    }
    // Only a successful lock reaches this branch, so the unlock always has its lock, and it comes
    // before the surface is released.
    copy->UnlockRect();
  } else {
    // Covers a failed step above, an empty area and a failed lock alike. The image is then left as
    // the caller passed it.
    ok = false;
  }
  // The copy exists only if the chain got as far as CreateImageSurface. Both references must be
  // gone when the function returns: a back buffer still held would make a later Reset of the
  // device fail.
  if (copy) copy->Release();
  back->Release();
  return ok;
}

// The result can be put straight in front of a file name: it is either the folder with a backslash
// added, or empty, which makes the name relative to the current folder.
std::string CaptureDir() {
  char dir[MAX_PATH];
  const DWORD n = GetEnvironmentVariableA("VOK_CAPTURE_DIR", dir, sizeof dir);
  // GetEnvironmentVariableA returns 0 for an unset or empty variable. When the value does not fit,
  // it returns the size it would need, which is not below the buffer size, and the buffer must not
  // be used. Both cases give the empty string.
  return n > 0 && n < sizeof dir ? std::string(dir) + "\\" : std::string();
}

// IUnknown of a wrapper: it answers for its own interface and lives as long
// as the object it wraps. (A device holds the real IDirect3D8 too, so that
// wrapper may outlive the program's last reference; it goes with the real
// object.)
template <typename Interface, const IID& kIid>
class Wrapper : public Interface {
 public:
  // Takes over the reference that the create call returned, without an AddRef. The wrapper keeps
  // no count of its own; the real object's count serves both.
  explicit Wrapper(Interface* real) : real_(real) {}
  // Release deletes through this base class, so the destructor must be virtual for ProxyDevice's
  // string to be destroyed. The COM interfaces declare no destructor; this one is added after
  // their methods and leaves the method slots that the program calls where they were.
  virtual ~Wrapper() = default;

  // Asking for IUnknown or for the wrapped interface gives back the wrapper, so a program that
  // queries its own device still presents through Capture. Other interface ids get whatever the
  // real object answers, unwrapped.
  STDMETHOD(QueryInterface)(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, kIid)) {
      // The caller owns the pointer it receives, so it needs a reference; this one is counted on
      // the real object.
      this->AddRef();
      *object = this;
      return S_OK;
    }
    return real_->QueryInterface(riid, object);
  }
  // Forwarding the count means that references taken through the wrapper and those the runtime
  // holds on the real object add up in one place, and the program sees the numbers it would see
  // without the proxy.
  STDMETHOD_(ULONG, AddRef)() override { return real_->AddRef(); }
  STDMETHOD_(ULONG, Release)() override {
    const ULONG left = real_->Release();
    // At zero the real object is gone and real_ points to nothing usable, so the wrapper goes too.
    // The count is in a local because no member may be touched after the delete.
    if (left == 0) delete this;
    return left;
  }

 protected:
  // Never null in a wrapper made here: both places that construct one check the real pointer
  // first. The forwarding methods rely on this and do not test it.
  Interface* real_;
};

// The device wrapper. Present adds the capture and GetDirect3D swaps in the owner's wrapper; the
// other methods pass their arguments and results through unchanged. Each method of
// IDirect3DDevice8 must be overridden here, or the class stays abstract and CreateDevice cannot
// construct it. Resources such as textures, buffers and surfaces are not wrapped, so pointers the
// program hands back can go to the real device as they are.
class ProxyDevice final : public Wrapper<IDirect3DDevice8, IID_IDirect3DDevice8> {
 public:
  // The folder is read once per device; a later change of the environment variable does not move
  // the frames of a device that already exists.
  ProxyDevice(IDirect3DDevice8* real, ProxyDirect3D* owner) : Wrapper(real), owner_(owner), dir_(CaptureDir()) {}

  STDMETHOD(TestCooperativeLevel)() override { return real_->TestCooperativeLevel(); }
  STDMETHOD_(UINT, GetAvailableTextureMem)() override { return real_->GetAvailableTextureMem(); }
  STDMETHOD(ResourceManagerDiscardBytes)(DWORD bytes) override { return real_->ResourceManagerDiscardBytes(bytes); }
  // Not a plain forward, since that would hand the program the real IDirect3D8, and devices
  // created from it would not be captured.
  STDMETHOD(GetDirect3D)(IDirect3D8** d3d) override;
  STDMETHOD(GetDeviceCaps)(D3DCAPS8* caps) override { return real_->GetDeviceCaps(caps); }
  STDMETHOD(GetDisplayMode)(D3DDISPLAYMODE* mode) override { return real_->GetDisplayMode(mode); }
  STDMETHOD(GetCreationParameters)(D3DDEVICE_CREATION_PARAMETERS* p) override {
    return real_->GetCreationParameters(p);
  }
  STDMETHOD(SetCursorProperties)(UINT x, UINT y, IDirect3DSurface8* bitmap) override {
    return real_->SetCursorProperties(x, y, bitmap);
  }
  STDMETHOD_(void, SetCursorPosition)(UINT x, UINT y, DWORD flags) override { real_->SetCursorPosition(x, y, flags); }
  STDMETHOD_(BOOL, ShowCursor)(BOOL show) override { return real_->ShowCursor(show); }
  // The swap chain is returned unwrapped, so a Present called on the chain itself does not pass
  // through Capture.
  STDMETHOD(CreateAdditionalSwapChain)(D3DPRESENT_PARAMETERS* p, IDirect3DSwapChain8** chain) override {
    return real_->CreateAdditionalSwapChain(p, chain);
  }
  // Needs no preparation here: Capture releases its surfaces before it returns, so the proxy holds
  // nothing that could block a Reset. The frame number carries on across it.
  STDMETHOD(Reset)(D3DPRESENT_PARAMETERS* p) override { return real_->Reset(p); }
  STDMETHOD(Present)(const RECT* source, const RECT* dest, HWND window, const RGNDATA* dirty) override {
    // Takes only the source rectangle. The file therefore holds the pixels at back buffer size,
    // before any stretching to dest, and whatever window they go to. A failed capture does not
    // stop the Present.
    Capture(source);
    return real_->Present(source, dest, window, dirty);
  }
  STDMETHOD(GetBackBuffer)(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface) override {
    return real_->GetBackBuffer(index, type, surface);
  }
  STDMETHOD(GetRasterStatus)(D3DRASTER_STATUS* status) override { return real_->GetRasterStatus(status); }
  STDMETHOD_(void, SetGammaRamp)(DWORD flags, const D3DGAMMARAMP* ramp) override { real_->SetGammaRamp(flags, ramp); }
  STDMETHOD_(void, GetGammaRamp)(D3DGAMMARAMP* ramp) override { real_->GetGammaRamp(ramp); }
  STDMETHOD(CreateTexture)(UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                           IDirect3DTexture8** texture) override {
    return real_->CreateTexture(w, h, levels, usage, format, pool, texture);
  }
  STDMETHOD(CreateVolumeTexture)(UINT w, UINT h, UINT d, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                 IDirect3DVolumeTexture8** texture) override {
    return real_->CreateVolumeTexture(w, h, d, levels, usage, format, pool, texture);
  }
  STDMETHOD(CreateCubeTexture)(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                               IDirect3DCubeTexture8** texture) override {
    return real_->CreateCubeTexture(edge, levels, usage, format, pool, texture);
  }
  STDMETHOD(CreateVertexBuffer)(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                IDirect3DVertexBuffer8** buffer) override {
    return real_->CreateVertexBuffer(length, usage, fvf, pool, buffer);
  }
  STDMETHOD(CreateIndexBuffer)(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                               IDirect3DIndexBuffer8** buffer) override {
    return real_->CreateIndexBuffer(length, usage, format, pool, buffer);
  }
  STDMETHOD(CreateRenderTarget)(UINT w, UINT h, D3DFORMAT format, D3DMULTISAMPLE_TYPE samples, BOOL lockable,
                                IDirect3DSurface8** surface) override {
    return real_->CreateRenderTarget(w, h, format, samples, lockable, surface);
  }
  STDMETHOD(CreateDepthStencilSurface)(UINT w, UINT h, D3DFORMAT format, D3DMULTISAMPLE_TYPE samples,
                                       IDirect3DSurface8** surface) override {
    return real_->CreateDepthStencilSurface(w, h, format, samples, surface);
  }
  STDMETHOD(CreateImageSurface)(UINT w, UINT h, D3DFORMAT format, IDirect3DSurface8** surface) override {
    return real_->CreateImageSurface(w, h, format, surface);
  }
  STDMETHOD(CopyRects)(IDirect3DSurface8* source, const RECT* rects, UINT count, IDirect3DSurface8* dest,
                       const POINT* points) override {
    return real_->CopyRects(source, rects, count, dest, points);
  }
  STDMETHOD(UpdateTexture)(IDirect3DBaseTexture8* source, IDirect3DBaseTexture8* dest) override {
    return real_->UpdateTexture(source, dest);
  }
  STDMETHOD(GetFrontBuffer)(IDirect3DSurface8* dest) override { return real_->GetFrontBuffer(dest); }
  // The capture does not depend on the current target: ReadPresented asks for back buffer 0 by
  // index, so drawing to another surface before Present does not change which surface is saved.
  STDMETHOD(SetRenderTarget)(IDirect3DSurface8* target, IDirect3DSurface8* depth) override {
    return real_->SetRenderTarget(target, depth);
  }
  STDMETHOD(GetRenderTarget)(IDirect3DSurface8** target) override { return real_->GetRenderTarget(target); }
  STDMETHOD(GetDepthStencilSurface)(IDirect3DSurface8** depth) override { return real_->GetDepthStencilSurface(depth); }
  STDMETHOD(BeginScene)() override { return real_->BeginScene(); }
  STDMETHOD(EndScene)() override { return real_->EndScene(); }
  STDMETHOD(Clear)(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override {
    return real_->Clear(count, rects, flags, color, z, stencil);
  }
  STDMETHOD(SetTransform)(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* m) override {
    return real_->SetTransform(state, m);
  }
  STDMETHOD(GetTransform)(D3DTRANSFORMSTATETYPE state, D3DMATRIX* m) override { return real_->GetTransform(state, m); }
  STDMETHOD(MultiplyTransform)(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* m) override {
    return real_->MultiplyTransform(state, m);
  }
  STDMETHOD(SetViewport)(const D3DVIEWPORT8* v) override { return real_->SetViewport(v); }
  STDMETHOD(GetViewport)(D3DVIEWPORT8* v) override { return real_->GetViewport(v); }
  STDMETHOD(SetMaterial)(const D3DMATERIAL8* m) override { return real_->SetMaterial(m); }
  STDMETHOD(GetMaterial)(D3DMATERIAL8* m) override { return real_->GetMaterial(m); }
  STDMETHOD(SetLight)(DWORD index, const D3DLIGHT8* light) override { return real_->SetLight(index, light); }
  STDMETHOD(GetLight)(DWORD index, D3DLIGHT8* light) override { return real_->GetLight(index, light); }
  STDMETHOD(LightEnable)(DWORD index, BOOL enable) override { return real_->LightEnable(index, enable); }
  STDMETHOD(GetLightEnable)(DWORD index, BOOL* enable) override { return real_->GetLightEnable(index, enable); }
  STDMETHOD(SetClipPlane)(DWORD index, const float* plane) override { return real_->SetClipPlane(index, plane); }
  STDMETHOD(GetClipPlane)(DWORD index, float* plane) override { return real_->GetClipPlane(index, plane); }
  STDMETHOD(SetRenderState)(D3DRENDERSTATETYPE state, DWORD value) override {
    return real_->SetRenderState(state, value);
  }
  STDMETHOD(GetRenderState)(D3DRENDERSTATETYPE state, DWORD* value) override {
    return real_->GetRenderState(state, value);
  }
  // State blocks are DWORD tokens of the real device, not objects, so there is nothing to wrap and
  // the tokens pass through.
  STDMETHOD(BeginStateBlock)() override { return real_->BeginStateBlock(); }
  STDMETHOD(EndStateBlock)(DWORD* token) override { return real_->EndStateBlock(token); }
  STDMETHOD(ApplyStateBlock)(DWORD token) override { return real_->ApplyStateBlock(token); }
  STDMETHOD(CaptureStateBlock)(DWORD token) override { return real_->CaptureStateBlock(token); }
  STDMETHOD(DeleteStateBlock)(DWORD token) override { return real_->DeleteStateBlock(token); }
  STDMETHOD(CreateStateBlock)(D3DSTATEBLOCKTYPE type, DWORD* token) override {
    return real_->CreateStateBlock(type, token);
  }
  STDMETHOD(SetClipStatus)(const D3DCLIPSTATUS8* status) override { return real_->SetClipStatus(status); }
  STDMETHOD(GetClipStatus)(D3DCLIPSTATUS8* status) override { return real_->GetClipStatus(status); }
  STDMETHOD(GetTexture)(DWORD stage, IDirect3DBaseTexture8** texture) override {
    return real_->GetTexture(stage, texture);
  }
  STDMETHOD(SetTexture)(DWORD stage, IDirect3DBaseTexture8* texture) override {
    return real_->SetTexture(stage, texture);
  }
  STDMETHOD(GetTextureStageState)(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override {
    return real_->GetTextureStageState(stage, type, value);
  }
  STDMETHOD(SetTextureStageState)(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override {
    return real_->SetTextureStageState(stage, type, value);
  }
  STDMETHOD(ValidateDevice)(DWORD* passes) override { return real_->ValidateDevice(passes); }
  STDMETHOD(GetInfo)(DWORD id, void* info, DWORD size) override { return real_->GetInfo(id, info, size); }
  STDMETHOD(SetPaletteEntries)(UINT palette, const PALETTEENTRY* entries) override {
    return real_->SetPaletteEntries(palette, entries);
  }
  STDMETHOD(GetPaletteEntries)(UINT palette, PALETTEENTRY* entries) override {
    return real_->GetPaletteEntries(palette, entries);
  }
  STDMETHOD(SetCurrentTexturePalette)(UINT palette) override { return real_->SetCurrentTexturePalette(palette); }
  STDMETHOD(GetCurrentTexturePalette)(UINT* palette) override { return real_->GetCurrentTexturePalette(palette); }
  STDMETHOD(DrawPrimitive)(D3DPRIMITIVETYPE type, UINT start, UINT count) override {
    return real_->DrawPrimitive(type, start, count);
  }
  STDMETHOD(DrawIndexedPrimitive)(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertices, UINT startIndex,
                                  UINT count) override {
    return real_->DrawIndexedPrimitive(type, minIndex, vertices, startIndex, count);
  }
  STDMETHOD(DrawPrimitiveUP)(D3DPRIMITIVETYPE type, UINT count, const void* data, UINT stride) override {
    return real_->DrawPrimitiveUP(type, count, data, stride);
  }
  STDMETHOD(DrawIndexedPrimitiveUP)(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertices, UINT count,
                                    const void* indices, D3DFORMAT format, const void* data, UINT stride) override {
    return real_->DrawIndexedPrimitiveUP(type, minIndex, vertices, count, indices, format, data, stride);
  }
  STDMETHOD(ProcessVertices)(UINT start, UINT destIndex, UINT count, IDirect3DVertexBuffer8* dest,
                             DWORD flags) override {
    return real_->ProcessVertices(start, destIndex, count, dest, flags);
  }
  // Direct3D 8 names shaders by DWORD handles too. SetVertexShader also accepts a vertex format
  // code in place of a handle, so the value must be forwarded untouched.
  STDMETHOD(CreateVertexShader)(const DWORD* declaration, const DWORD* code, DWORD* shader, DWORD usage) override {
    return real_->CreateVertexShader(declaration, code, shader, usage);
  }
  STDMETHOD(SetVertexShader)(DWORD shader) override { return real_->SetVertexShader(shader); }
  STDMETHOD(GetVertexShader)(DWORD* shader) override { return real_->GetVertexShader(shader); }
  STDMETHOD(DeleteVertexShader)(DWORD shader) override { return real_->DeleteVertexShader(shader); }
  STDMETHOD(SetVertexShaderConstant)(DWORD reg, const void* data, DWORD count) override {
    return real_->SetVertexShaderConstant(reg, data, count);
  }
  STDMETHOD(GetVertexShaderConstant)(DWORD reg, void* data, DWORD count) override {
    return real_->GetVertexShaderConstant(reg, data, count);
  }
  STDMETHOD(GetVertexShaderDeclaration)(DWORD shader, void* data, DWORD* size) override {
    return real_->GetVertexShaderDeclaration(shader, data, size);
  }
  STDMETHOD(GetVertexShaderFunction)(DWORD shader, void* data, DWORD* size) override {
    return real_->GetVertexShaderFunction(shader, data, size);
  }
  STDMETHOD(SetStreamSource)(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) override {
    return real_->SetStreamSource(stream, buffer, stride);
  }
  STDMETHOD(GetStreamSource)(UINT stream, IDirect3DVertexBuffer8** buffer, UINT* stride) override {
    return real_->GetStreamSource(stream, buffer, stride);
  }
  STDMETHOD(SetIndices)(IDirect3DIndexBuffer8* buffer, UINT baseVertex) override {
    return real_->SetIndices(buffer, baseVertex);
  }
  STDMETHOD(GetIndices)(IDirect3DIndexBuffer8** buffer, UINT* baseVertex) override {
    return real_->GetIndices(buffer, baseVertex);
  }
  STDMETHOD(CreatePixelShader)(const DWORD* code, DWORD* shader) override {
    return real_->CreatePixelShader(code, shader);
  }
  STDMETHOD(SetPixelShader)(DWORD shader) override { return real_->SetPixelShader(shader); }
  STDMETHOD(GetPixelShader)(DWORD* shader) override { return real_->GetPixelShader(shader); }
  STDMETHOD(DeletePixelShader)(DWORD shader) override { return real_->DeletePixelShader(shader); }
  STDMETHOD(SetPixelShaderConstant)(DWORD reg, const void* data, DWORD count) override {
    return real_->SetPixelShaderConstant(reg, data, count);
  }
  STDMETHOD(GetPixelShaderConstant)(DWORD reg, void* data, DWORD count) override {
    return real_->GetPixelShaderConstant(reg, data, count);
  }
  STDMETHOD(GetPixelShaderFunction)(DWORD shader, void* data, DWORD* size) override {
    return real_->GetPixelShaderFunction(shader, data, size);
  }
  STDMETHOD(DrawRectPatch)(UINT handle, const float* segments, const D3DRECTPATCH_INFO* info) override {
    return real_->DrawRectPatch(handle, segments, info);
  }
  STDMETHOD(DrawTriPatch)(UINT handle, const float* segments, const D3DTRIPATCH_INFO* info) override {
    return real_->DrawTriPatch(handle, segments, info);
  }
  STDMETHOD(DeletePatch)(UINT handle) override { return real_->DeletePatch(handle); }

 private:
  // Reads the real back buffer and writes it as one numbered file. It returns nothing: a failure
  // is reported to the debugger output only, so the viewer runs on as it would without the proxy.
  void Capture(const RECT* source) {
    char name[32];
    // The number advances before the read is tried, so a frame that fails leaves a gap and later
    // files still match their Present: the thirteenth call writes frame-00012.png even if an
    // earlier one failed. Five digits is the least width, not a limit; ten digits give 20
    // characters, which fit the buffer.
    snprintf(name, sizeof name, "frame-%05lu.png", presents_++);
    conformance::Image image;
    // The write is tried only after a successful read, so an image that was not filled never
    // reaches a file.
    if (!ReadPresented(real_, source, image) || !conformance::WritePng(image, (dir_ + name).c_str()))
      OutputDebugStringA("d3d8 proxy: a presented frame could not be written\n");
  }

  // Holds no counted reference. GetDirect3D relies on the real device keeping the real IDirect3D8
  // alive, and on this being the wrapper of that same object.
  ProxyDirect3D* owner_;
  std::string dir_;
  unsigned long presents_ = 0;
};

// The wrapper of the object Direct3DCreate8 returns. Its queries about adapters and formats give
// the system's own answers, so the program picks the same modes as without the proxy; only
// CreateDevice changes its result, by wrapping the device.
class ProxyDirect3D final : public Wrapper<IDirect3D8, IID_IDirect3D8> {
 public:
  explicit ProxyDirect3D(IDirect3D8* real) : Wrapper(real) {}

  STDMETHOD(RegisterSoftwareDevice)(void* init) override { return real_->RegisterSoftwareDevice(init); }
  STDMETHOD_(UINT, GetAdapterCount)() override { return real_->GetAdapterCount(); }
  STDMETHOD(GetAdapterIdentifier)(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* id) override {
    return real_->GetAdapterIdentifier(adapter, flags, id);
  }
  STDMETHOD_(UINT, GetAdapterModeCount)(UINT adapter) override { return real_->GetAdapterModeCount(adapter); }
  STDMETHOD(EnumAdapterModes)(UINT adapter, UINT mode, D3DDISPLAYMODE* out) override {
    return real_->EnumAdapterModes(adapter, mode, out);
  }
  STDMETHOD(GetAdapterDisplayMode)(UINT adapter, D3DDISPLAYMODE* mode) override {
    return real_->GetAdapterDisplayMode(adapter, mode);
  }
  STDMETHOD(CheckDeviceType)(UINT adapter, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT back,
                             BOOL windowed) override {
    return real_->CheckDeviceType(adapter, type, display, back, windowed);
  }
  STDMETHOD(CheckDeviceFormat)(UINT adapter, D3DDEVTYPE type, D3DFORMAT display, DWORD usage,
                               D3DRESOURCETYPE resource, D3DFORMAT format) override {
    return real_->CheckDeviceFormat(adapter, type, display, usage, resource, format);
  }
  STDMETHOD(CheckDeviceMultiSampleType)(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL windowed,
                                        D3DMULTISAMPLE_TYPE samples) override {
    return real_->CheckDeviceMultiSampleType(adapter, type, format, windowed, samples);
  }
  STDMETHOD(CheckDepthStencilMatch)(UINT adapter, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT target,
                                    D3DFORMAT depth) override {
    return real_->CheckDepthStencilMatch(adapter, type, display, target, depth);
  }
  STDMETHOD(GetDeviceCaps)(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) override {
    return real_->GetDeviceCaps(adapter, type, caps);
  }
  STDMETHOD_(HMONITOR, GetAdapterMonitor)(UINT adapter) override { return real_->GetAdapterMonitor(adapter); }
  STDMETHOD(CreateDevice)(UINT adapter, D3DDEVTYPE type, HWND window, DWORD flags, D3DPRESENT_PARAMETERS* params,
                          IDirect3DDevice8** device) override {
    // Checked here because the real call is given the address of a local and so cannot notice a
    // null from the program.
    if (!device) return D3DERR_INVALIDCALL;
    IDirect3DDevice8* real = nullptr;
    // The real device goes into a local, and the program's pointer is only ever set to null or to
    // the wrapper.
    const HRESULT hr = real_->CreateDevice(adapter, type, window, flags, params, &real);
    *device = nullptr;
    // The HRESULT is passed on as it came, with the program's pointer already null, so the program
    // can react to the exact error, for instance by trying other parameters.
    if (FAILED(hr) || !real) return hr;
    *device = new ProxyDevice(real, this);
    // The program now owns the one reference CreateDevice returned, through the wrapper; its last
    // Release destroys both.
    return hr;
  }
};

// Defined here because ProxyDirect3D has to be complete before owner_ can be converted to the
// interface pointer.
HRESULT ProxyDevice::GetDirect3D(IDirect3D8** d3d) {
  // Tested before the real call, which would take a reference that nobody could give back.
  if (!d3d) return D3DERR_INVALIDCALL;
  IDirect3D8* real = nullptr;
  const HRESULT hr = real_->GetDirect3D(&real);
  *d3d = nullptr;
  // On failure no reference was taken, and the program gets null with the real error code.
  if (FAILED(hr)) return hr;
  // The real call took a reference on the real object; ours is the same one.
  *d3d = owner_;
  // The pointer in real is dropped without a Release: its reference now belongs to the program,
  // which gives it back by calling Release on the wrapper. An extra AddRef on owner_ would count
  // it twice.
  return hr;
}

}  // namespace

// The entry point the program calls in place of the system's. It finds the system library, calls
// the function of the same name there and wraps the result; from then on the wrappers pass
// themselves along through CreateDevice and GetDirect3D. Every failure gives null, which is also
// how the real function reports one.
extern "C" __declspec(dllexport) IDirect3D8* WINAPI Direct3DCreate8(UINT version) {
  char path[MAX_PATH];
  const UINT n = GetSystemDirectoryA(path, MAX_PATH);
  // The sizeof counts the terminating zero, so it is 10 for nine characters. With MAX_PATH at 260,
  // a directory of up to 250 characters fits: 250 + 9 + 1 = 260. If the directory itself did not
  // fit, n is the size needed, and the same test rejects it.
  if (n == 0 || n + sizeof "\\d3d8.dll" > MAX_PATH) return nullptr;
  // The full path is essential. This library is itself called d3d8.dll, so loading by the bare
  // name could return this module, and the function would then find and call itself.
  strcat(path, "\\d3d8.dll");
  // Loaded on the first call and kept for the life of the process, since the real objects run code
  // from it. A failed load is remembered as well: later calls return null without another try.
  static HMODULE system = LoadLibraryA(path);
  if (!system) return nullptr;
  // The type used here must match the real function, including WINAPI: on 32-bit x86 a wrong
  // calling convention would leave the stack unbalanced after the call.
  auto create = reinterpret_cast<CreateFunction>(reinterpret_cast<void*>(GetProcAddress(system, "Direct3DCreate8")));
  if (!create) return nullptr;
  IDirect3D8* real = create(version);
  // A null from the system, for example for an SDK version it does not accept, is passed on as
  // null and not wrapped, which keeps real_ valid in each wrapper.
  return real ? new ProxyDirect3D(real) : nullptr;
}
