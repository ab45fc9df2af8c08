// The in-memory recording device.
#include "memory_device.h"

#include <cstring>
#include <new>

#include "raw_vector.h"

namespace vok::d3dx {
namespace {

// Implements a Direct3D 8 device whose buffers and textures are plain byte arrays, so that code
// under test can create, lock, fill and draw, and its results can then be read back. The device
// checks arguments first, then its failure countdown, and only then builds a resource. Resources
// share a reference counting base, which also keeps the device's liveResources in step. Set calls
// store their values in the public fields of MemoryDevice, and DrawIndexedPrimitive copies those
// fields into a new entry of draws. State must therefore be set before the draw that is meant to
// show it.
#define NO HRESULT(D3DERR_INVALIDCALL)

// Shared base of buffers and textures: reference counting, plus plain answers for the resource
// methods that need no storage. The device is held by a bare pointer with no reference taken, and
// the destructor writes through it, so the device must outlive its resources.
template <class Base>
class Resource : public Base {
 public:
  explicit Resource(MemoryDevice* device) : device_(device) { ++device_->liveResources; }
  virtual ~Resource() { --device_->liveResources; }
  // Refuses each interface asked for, IUnknown included, and clears the out pointer so that the
  // caller is not left with a stale one.
  HRESULT QueryInterface(REFIID, void** object) override {
    if (object) *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  // The count is copied to a local because refs_ is gone once the object deletes itself.
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  // Hands out a counted reference: the caller must Release the device afterwards, or it is never
  // deleted.
  HRESULT GetDevice(IDirect3DDevice8** device) override {
    if (!device) return NO;
    device_->AddRef();
    *device = device_;
    return S_OK;
  }
  HRESULT SetPrivateData(REFGUID, const void*, DWORD, DWORD) override { return NO; }
  HRESULT GetPrivateData(REFGUID, void*, DWORD*) override { return NO; }
  HRESULT FreePrivateData(REFGUID) override { return NO; }
  DWORD SetPriority(DWORD) override { return 0; }
  DWORD GetPriority() override { return 0; }
  void PreLoad() override {}

 protected:
  MemoryDevice* device_;
  // Starts at 1, the reference that belongs to whoever called the Create method.
  ULONG refs_ = 1;
};

// Vertex and index buffers in one template: kType selects at compile time which description fields
// exist and what fvfOrFormat_ means.
template <class Base, D3DRESOURCETYPE kType, class Desc>
class Buffer final : public Resource<Base> {
 public:
  Buffer(MemoryDevice* device, UINT length, DWORD usage, DWORD fvfOrFormat, D3DPOOL pool)
      : Resource<Base>(device), bytes(length, 0), usage_(usage), fvfOrFormat_(fvfOrFormat), pool_(pool) {}
  D3DRESOURCETYPE GetType() override { return kType; }
  // Gives a pointer straight into bytes, so writes land at once and Unlock has nothing to copy
  // back. The lock flags are ignored, so a read-only lock is not enforced.
  HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD) override {
    // The offset is tested first so that the subtraction cannot wrap. In a 100-byte buffer, offset
    // 90 with size 10 passes and size 11 fails. Size 0 skips the length test and stands for
    // everything from the offset on.
    if (!data || offset > bytes.size() || (size && size > bytes.size() - offset)) return NO;
    *data = bytes.data() + offset;
    return S_OK;
  }
  HRESULT Unlock() override { return S_OK; }
  HRESULT GetDesc(Desc* desc) override {
    if (!desc) return NO;
    // Clears the fields not set below, so they read as zero and not as whatever the caller had
    // there.
    std::memset(desc, 0, sizeof(*desc));
    desc->Type = kType;
    desc->Usage = usage_;
    desc->Pool = pool_;
    desc->Size = static_cast<UINT>(bytes.size());
    // This has to be if constexpr: the index buffer description has no FVF member, so that branch
    // must not be compiled for it.
    if constexpr (kType == D3DRTYPE_VERTEXBUFFER) {
      desc->Format = D3DFMT_VERTEXDATA;
      desc->FVF = fvfOrFormat_;
    } else {
      desc->Format = static_cast<D3DFORMAT>(fvfOrFormat_);
    }
    return S_OK;
  }
  RawVector<uint8_t> bytes;  // a large mesh's buffers on large pages, as the loader's arrays

 private:
  // fvfOrFormat_ holds the FVF code of a vertex buffer or the D3DFORMAT of an index buffer;
  // GetDesc casts it back.
  DWORD usage_, fvfOrFormat_;
  D3DPOOL pool_;
};

using VertexBuffer = Buffer<IDirect3DVertexBuffer8, D3DRTYPE_VERTEXBUFFER, D3DVERTEXBUFFER_DESC>;
using IndexBuffer = Buffer<IDirect3DIndexBuffer8, D3DRTYPE_INDEXBUFFER, D3DINDEXBUFFER_DESC>;

// Tells CreateTexture to measure a level in 4x4 blocks and not in pixels.
bool IsDxt(D3DFORMAT f) {
  return f == D3DFMT_DXT1 || f == D3DFMT_DXT2 || f == D3DFMT_DXT3 || f == D3DFMT_DXT4 || f == D3DFMT_DXT5;
}

// Gives 0 for a format it does not know. A format added to textureFormats needs a case here or in
// IsDxt, or its levels get a pitch of 0 and no bytes.
UINT BytesPerPixel(D3DFORMAT f) {
  switch (f) {
    case D3DFMT_A8R8G8B8: case D3DFMT_X8R8G8B8: return 4;
    case D3DFMT_R5G6B5: case D3DFMT_X1R5G5B5: case D3DFMT_A1R5G5B5: case D3DFMT_A4R4G4B4: return 2;
    default: return 0;
  }
}

// A mip chain with one tightly packed byte array per level. The constructor leaves it empty;
// CreateTexture adds the levels before the caller sees the texture, so locked pointers are not
// moved by a growing array.
class Texture final : public Resource<IDirect3DTexture8> {
 public:
  struct Level {
    // For DXT formats pitch is the bytes in a row of blocks, while width and height stay in
    // pixels.
    UINT width, height, pitch;
    std::vector<uint8_t> bytes;
  };
  Texture(MemoryDevice* device, D3DFORMAT format, D3DPOOL pool, DWORD usage)
      : Resource(device), format_(format), pool_(pool), usage_(usage) {}
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
  DWORD SetLOD(DWORD) override { return 0; }
  DWORD GetLOD() override { return 0; }
  DWORD GetLevelCount() override { return static_cast<DWORD>(levels.size()); }
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override {
    if (!desc || level >= levels.size()) return NO;
    std::memset(desc, 0, sizeof(*desc));
    desc->Format = format_;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Usage = usage_;
    desc->Pool = pool_;
    desc->Size = static_cast<UINT>(levels[level].bytes.size());
    desc->Width = levels[level].width;
    desc->Height = levels[level].height;
    return S_OK;
  }
  // There are no surface objects here, so texels are reached through LockRect on the texture
  // itself.
  HRESULT GetSurfaceLevel(UINT, IDirect3DSurface8** surface) override {
    if (surface) *surface = nullptr;
    return NO;
  }
  // Locks a whole level or nothing: a non-null rect is refused, even one that covers the full
  // level. The flags are ignored.
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD) override {
    if (!locked || level >= levels.size() || rect) return NO;
    locked->Pitch = static_cast<INT>(levels[level].pitch);
    locked->pBits = levels[level].bytes.data();
    return S_OK;
  }
  HRESULT UnlockRect(UINT level) override { return level < levels.size() ? S_OK : NO; }
  // Accepted and dropped: there is no second copy of the texels to bring up to date.
  HRESULT AddDirtyRect(const RECT*) override { return S_OK; }

  std::vector<Level> levels;

 private:
  D3DFORMAT format_;
  D3DPOOL pool_;
  DWORD usage_;
};

class Device final : public MemoryDevice {
 public:
  HRESULT QueryInterface(REFIID, void** object) override {
    if (object) *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  // Countdown for simulated memory failure. With failCreateAfter at 2, two creations pass and the
  // third fails; the field then stays at 0, so later ones fail too until it is set again. Callers
  // check their arguments first, so a refused call does not use up a count.
  bool MayCreate() {
    if (failCreateAfter < 0) return true;
    if (failCreateAfter == 0) return false;
    --failCreateAfter;
    return true;
  }

  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                        IDirect3DTexture8** texture) override {
    if (!texture) return NO;
    *texture = nullptr;
    if (!width || !height || width > 16384 || height > 16384 || !textureFormats.count(format)) return NO;
    if (!MayCreate()) return E_OUTOFMEMORY;
    // Counts the full chain down to 1x1 from the longer side: 256x64 halves eight times from 256,
    // giving 9 levels.
    UINT full = 1;
    for (UINT s = width > height ? width : height; s > 1; s >>= 1) ++full;
    // Zero asks for the full chain, and a count beyond it is lowered to fit, not refused.
    if (levels == 0 || levels > full) levels = full;
    Texture* t = new (std::nothrow) Texture(this, format, pool, usage);
    if (!t) return E_OUTOFMEMORY;
    UINT w = width, h = height;
    for (UINT i = 0; i < levels; ++i) {
      Texture::Level l;
      l.width = w;
      l.height = h;
      UINT rows = h;
      if (IsDxt(format)) {
        const UINT blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
        // Rounds up to whole blocks, as a small level still takes one. A 16x16 DXT1 level has a
        // pitch of 4 * 8 = 32 and 4 rows, 128 bytes; a 2x2 level has one block of 8 bytes.
        l.pitch = ((w + 3) / 4) * blockBytes;
        rows = (h + 3) / 4;
      } else {
        l.pitch = w * BytesPerPixel(format);
      }
      // Widened to size_t before multiplying, so the product is not formed in 32 bits.
      l.bytes.assign(static_cast<size_t>(l.pitch) * rows, 0);
      t->levels.push_back(std::move(l));
      // Each side stops at 1 while the other goes on halving: 8x2, 4x1, 2x1, 1x1.
      w = w > 1 ? w / 2 : 1;
      h = h > 1 ? h / 2 : 1;
    }
    *texture = t;
    return S_OK;
  }

  // The out pointer is cleared before the remaining checks, so a refused call leaves null there. A
  // length of zero is refused.
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                             IDirect3DVertexBuffer8** buffer) override {
    if (!buffer) return NO;
    *buffer = nullptr;
    if (!length) return NO;
    if (!MayCreate()) return E_OUTOFMEMORY;
    *buffer = new (std::nothrow) VertexBuffer(this, length, usage, fvf, pool);
    return *buffer ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DIndexBuffer8** buffer) override {
    if (!buffer) return NO;
    *buffer = nullptr;
    // The format is checked here because the buffer just stores it; nothing later looks at the
    // width of an index.
    if (!length || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) return NO;
    if (!MayCreate()) return E_OUTOFMEMORY;
    *buffer = new (std::nothrow) IndexBuffer(this, length, usage, format, pool);
    return *buffer ? S_OK : E_OUTOFMEMORY;
  }

  // Stream 0 is the one stream there is. No reference is taken, so the buffer must stay alive
  // while it is bound; null unbinds it.
  HRESULT SetStreamSource(UINT number, IDirect3DVertexBuffer8* data, UINT s) override {
    if (number != 0) return NO;
    stream = data;
    stride = s;
    return S_OK;
  }
  HRESULT GetStreamSource(UINT number, IDirect3DVertexBuffer8** data, UINT* s) override {
    if (number != 0 || !data || !s) return NO;
    *data = stream;
    // The returned pointer carries a reference for the caller to release, although binding took
    // none.
    if (stream) stream->AddRef();
    *s = stride;
    return S_OK;
  }
  // The base vertex index is not kept: GetIndices reports 0 and a recorded draw has no field for
  // it.
  HRESULT SetIndices(IDirect3DIndexBuffer8* data, UINT) override {
    indices = data;
    return S_OK;
  }
  HRESULT GetIndices(IDirect3DIndexBuffer8** data, UINT* base) override {
    if (!data || !base) return NO;
    *data = indices;
    if (indices) indices->AddRef();
    *base = 0;
    return S_OK;
  }
  // Stores the value unchecked; it becomes the fvf field of the draws recorded after it.
  HRESULT SetVertexShader(DWORD handle) override {
    vertexShader = handle;
    return S_OK;
  }
  HRESULT GetVertexShader(DWORD* handle) override {
    if (!handle) return NO;
    *handle = vertexShader;
    return S_OK;
  }
  // Records the call and renders nothing. Index range and primitive type are not checked; a
  // missing stream, missing indices or a zero count is refused and leaves no record.
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT startIndex,
                               UINT primitiveCount) override {
    if (!stream || !indices || !primitiveCount) return NO;
    // The values follow the field order of RecordedDraw, so both must change together. State is
    // copied, so later Set calls do not alter this entry, but the buffers are kept as bare
    // pointers: they must still be alive when the draw is examined, and show their contents of
    // that moment.
    draws.push_back({type, minIndex, numVertices, startIndex, primitiveCount, vertexShader, stream, stride, indices});
    return S_OK;
  }

  // Everything else is not offered by this device.
  HRESULT TestCooperativeLevel() override { return NO; }
  UINT GetAvailableTextureMem() override { return 0; }
  HRESULT ResourceManagerDiscardBytes(DWORD) override { return NO; }
  HRESULT GetDirect3D(IDirect3D8** d3d) override { if (d3d) *d3d = nullptr; return NO; }
  // From here to the end of the list, refused methods leave their out parameters untouched, so
  // callers must test the result before reading them.
  HRESULT GetDeviceCaps(D3DCAPS8*) override { return NO; }
  HRESULT GetDisplayMode(D3DDISPLAYMODE*) override { return NO; }
  HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS*) override { return NO; }
  HRESULT SetCursorProperties(UINT, UINT, IDirect3DSurface8*) override { return NO; }
  void SetCursorPosition(UINT, UINT, DWORD) override {}
  BOOL ShowCursor(BOOL) override { return FALSE; }
  HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS*, IDirect3DSwapChain8**) override { return NO; }
  HRESULT Reset(D3DPRESENT_PARAMETERS*) override { return NO; }
  HRESULT Present(const RECT*, const RECT*, HWND, const RGNDATA*) override { return NO; }
  HRESULT GetBackBuffer(UINT, D3DBACKBUFFER_TYPE, IDirect3DSurface8**) override { return NO; }
  HRESULT GetRasterStatus(D3DRASTER_STATUS*) override { return NO; }
  void SetGammaRamp(DWORD, const D3DGAMMARAMP*) override {}
  void GetGammaRamp(D3DGAMMARAMP*) override {}
  HRESULT CreateVolumeTexture(UINT, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DVolumeTexture8**) override { return NO; }
  HRESULT CreateCubeTexture(UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DCubeTexture8**) override { return NO; }
  HRESULT CreateRenderTarget(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, BOOL, IDirect3DSurface8**) override { return NO; }
  HRESULT CreateDepthStencilSurface(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, IDirect3DSurface8**) override { return NO; }
  HRESULT CreateImageSurface(UINT, UINT, D3DFORMAT, IDirect3DSurface8**) override { return NO; }
  HRESULT CopyRects(IDirect3DSurface8*, const RECT*, UINT, IDirect3DSurface8*, const POINT*) override { return NO; }
  HRESULT UpdateTexture(IDirect3DBaseTexture8*, IDirect3DBaseTexture8*) override { return NO; }
  HRESULT GetFrontBuffer(IDirect3DSurface8*) override { return NO; }
  HRESULT SetRenderTarget(IDirect3DSurface8*, IDirect3DSurface8*) override { return NO; }
  HRESULT GetRenderTarget(IDirect3DSurface8**) override { return NO; }
  HRESULT GetDepthStencilSurface(IDirect3DSurface8**) override { return NO; }
  HRESULT BeginScene() override { return NO; }
  HRESULT EndScene() override { return NO; }
  HRESULT Clear(DWORD, const D3DRECT*, DWORD, D3DCOLOR, float, DWORD) override { return NO; }
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*) override { return NO; }
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE, D3DMATRIX*) override { return NO; }
  HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*) override { return NO; }
  HRESULT SetViewport(const D3DVIEWPORT8*) override { return NO; }
  HRESULT GetViewport(D3DVIEWPORT8*) override { return NO; }
  HRESULT SetMaterial(const D3DMATERIAL8*) override { return NO; }
  HRESULT GetMaterial(D3DMATERIAL8*) override { return NO; }
  HRESULT SetLight(DWORD, const D3DLIGHT8*) override { return NO; }
  HRESULT GetLight(DWORD, D3DLIGHT8*) override { return NO; }
  HRESULT LightEnable(DWORD, BOOL) override { return NO; }
  HRESULT GetLightEnable(DWORD, BOOL*) override { return NO; }
  HRESULT SetClipPlane(DWORD, const float*) override { return NO; }
  HRESULT GetClipPlane(DWORD, float*) override { return NO; }
  HRESULT SetRenderState(D3DRENDERSTATETYPE, DWORD) override { return NO; }
  HRESULT GetRenderState(D3DRENDERSTATETYPE, DWORD*) override { return NO; }
  HRESULT BeginStateBlock() override { return NO; }
  HRESULT EndStateBlock(DWORD*) override { return NO; }
  HRESULT ApplyStateBlock(DWORD) override { return NO; }
  HRESULT CaptureStateBlock(DWORD) override { return NO; }
  HRESULT DeleteStateBlock(DWORD) override { return NO; }
  HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE, DWORD*) override { return NO; }
  HRESULT SetClipStatus(const D3DCLIPSTATUS8*) override { return NO; }
  HRESULT GetClipStatus(D3DCLIPSTATUS8*) override { return NO; }
  HRESULT GetTexture(DWORD, IDirect3DBaseTexture8**) override { return NO; }
  HRESULT SetTexture(DWORD, IDirect3DBaseTexture8*) override { return NO; }
  HRESULT GetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD*) override { return NO; }
  HRESULT SetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD) override { return NO; }
  HRESULT ValidateDevice(DWORD*) override { return NO; }
  HRESULT GetInfo(DWORD, void*, DWORD) override { return NO; }
  HRESULT SetPaletteEntries(UINT, const PALETTEENTRY*) override { return NO; }
  HRESULT GetPaletteEntries(UINT, PALETTEENTRY*) override { return NO; }
  HRESULT SetCurrentTexturePalette(UINT) override { return NO; }
  HRESULT GetCurrentTexturePalette(UINT*) override { return NO; }
  // Refused without a record, so draws holds indexed draws alone.
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE, UINT, UINT) override { return NO; }
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE, UINT, const void*, UINT) override { return NO; }
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE, UINT, UINT, UINT, const void*, D3DFORMAT, const void*, UINT) override { return NO; }
  HRESULT ProcessVertices(UINT, UINT, UINT, IDirect3DVertexBuffer8*, DWORD) override { return NO; }
  HRESULT CreateVertexShader(const DWORD*, const DWORD*, DWORD*, DWORD) override { return NO; }
  HRESULT DeleteVertexShader(DWORD) override { return NO; }
  HRESULT SetVertexShaderConstant(DWORD, const void*, DWORD) override { return NO; }
  HRESULT GetVertexShaderConstant(DWORD, void*, DWORD) override { return NO; }
  HRESULT GetVertexShaderDeclaration(DWORD, void*, DWORD*) override { return NO; }
  HRESULT GetVertexShaderFunction(DWORD, void*, DWORD*) override { return NO; }
  HRESULT CreatePixelShader(const DWORD*, DWORD*) override { return NO; }
  HRESULT SetPixelShader(DWORD) override { return NO; }
  HRESULT GetPixelShader(DWORD*) override { return NO; }
  HRESULT DeletePixelShader(DWORD) override { return NO; }
  HRESULT SetPixelShaderConstant(DWORD, const void*, DWORD) override { return NO; }
  HRESULT GetPixelShaderConstant(DWORD, void*, DWORD) override { return NO; }
  HRESULT GetPixelShaderFunction(DWORD, void*, DWORD*) override { return NO; }
  HRESULT DrawRectPatch(UINT, const float*, const D3DRECTPATCH_INFO*) override { return NO; }
  HRESULT DrawTriPatch(UINT, const float*, const D3DTRIPATCH_INFO*) override { return NO; }
  HRESULT DeletePatch(UINT) override { return NO; }

 private:
  // The creator's reference. Resources add none of their own, so they do not keep the device
  // alive.
  ULONG refs_ = 1;
};

}  // namespace

// The format set is public and read on each CreateTexture, so a caller can change it later. DXT2
// and DXT4 stay refused even with acceptDxt, unless inserted by hand.
MemoryDevice* CreateMemoryDevice(bool acceptDxt) {
  Device* d = new Device();
  d->textureFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5,
                       D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4};
  if (acceptDxt) d->textureFormats.insert({D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5});
  return d;
}

// The cast is unchecked, so the buffer must have been made by this device. The span views the live
// storage without a reference: it shows later writes and ends with the buffer.
std::span<const uint8_t> MemoryBufferBytes(IDirect3DVertexBuffer8* buffer) {
  return static_cast<VertexBuffer*>(buffer)->bytes;
}
std::span<const uint8_t> MemoryBufferBytes(IDirect3DIndexBuffer8* buffer) {
  return static_cast<IndexBuffer*>(buffer)->bytes;
}

}  // namespace vok::d3dx
