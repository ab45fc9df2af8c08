// d3d8.h - Direct3D 8, as this project provides it.
//
// The interfaces are abstract classes whose methods are declared in the
// platform's order, so that their tables of methods have the platform's
// layout. Every object counts references: AddRef and Release.
//
// Direct3DCreate8(D3D_SDK_VERSION) gives the IDirect3D8 object; its
// CreateDevice makes an IDirect3DDevice8 for a window. This implementation
// draws in software (the reference device, D3DDEVTYPE_REF).
#ifndef VOK_PLATFORM_D3D8_H
#define VOK_PLATFORM_D3D8_H

#include <windows.h>

#include "d3d8caps.h"
#include "d3d8types.h"

// 8.0 in hex, major version in the high byte, so preprocessor tests can compare it as a number.
#define DIRECT3D_VERSION 0x0800
// Goes to Direct3DCreate8 as sdkVersion, which tells the library which header the caller was built
// against.
#define D3D_SDK_VERSION 220

#define D3DADAPTER_DEFAULT 0
#define D3DCURSOR_IMMEDIATE_UPDATE 0x00000001L
#define D3DENUM_NO_WHQL_LEVEL 0x00000002L
#define D3DSGR_NO_CALIBRATION 0x00000000L
#define D3DSGR_CALIBRATE 0x00000001L
#define D3DSPD_IUNKNOWN 0x00000001L

// Single bits, to be OR-ed into behaviorFlags of CreateDevice. The software, hardware and mixed
// vertex processing bits are alternatives: a device is created with one of the three.
#define D3DCREATE_FPU_PRESERVE 0x00000002L
#define D3DCREATE_MULTITHREADED 0x00000004L
#define D3DCREATE_PUREDEVICE 0x00000010L
#define D3DCREATE_SOFTWARE_VERTEXPROCESSING 0x00000020L
#define D3DCREATE_HARDWARE_VERTEXPROCESSING 0x00000040L
#define D3DCREATE_MIXED_VERTEXPROCESSING 0x00000080L

// Status codes
#define _FACD3D 0x876
// Severity 1 sets the top bit, so FAILED() is true for these codes. The facility sits in bits 16
// and up, the code in the low 16 bits: 2156 is 0x86C, so D3DERR_INVALIDCALL becomes 0x8876086C.
#define MAKE_D3DHRESULT(code) MAKE_HRESULT(1, _FACD3D, code)
#define D3D_OK S_OK
#define D3DERR_WRONGTEXTUREFORMAT MAKE_D3DHRESULT(2072)
#define D3DERR_UNSUPPORTEDCOLOROPERATION MAKE_D3DHRESULT(2073)
#define D3DERR_UNSUPPORTEDCOLORARG MAKE_D3DHRESULT(2074)
#define D3DERR_UNSUPPORTEDALPHAOPERATION MAKE_D3DHRESULT(2075)
#define D3DERR_UNSUPPORTEDALPHAARG MAKE_D3DHRESULT(2076)
#define D3DERR_TOOMANYOPERATIONS MAKE_D3DHRESULT(2077)
#define D3DERR_CONFLICTINGTEXTUREFILTER MAKE_D3DHRESULT(2078)
#define D3DERR_UNSUPPORTEDFACTORVALUE MAKE_D3DHRESULT(2079)
#define D3DERR_CONFLICTINGRENDERSTATE MAKE_D3DHRESULT(2081)
#define D3DERR_UNSUPPORTEDTEXTUREFILTER MAKE_D3DHRESULT(2082)
#define D3DERR_CONFLICTINGTEXTUREPALETTE MAKE_D3DHRESULT(2086)
#define D3DERR_DRIVERINTERNALERROR MAKE_D3DHRESULT(2087)
#define D3DERR_NOTFOUND MAKE_D3DHRESULT(2150)
#define D3DERR_MOREDATA MAKE_D3DHRESULT(2151)
// Lost means that the device cannot be restored yet; D3DERR_DEVICENOTRESET below means that Reset
// may now be tried. Callers need the two apart to know whether to wait or to act.
#define D3DERR_DEVICELOST MAKE_D3DHRESULT(2152)
#define D3DERR_DEVICENOTRESET MAKE_D3DHRESULT(2153)
#define D3DERR_NOTAVAILABLE MAKE_D3DHRESULT(2154)
// 380 is 0x17C, which gives 0x8876017C. It lies far from the 2072 to 2157 run, so a range test on
// the codes would miss it.
#define D3DERR_OUTOFVIDEOMEMORY MAKE_D3DHRESULT(380)
#define D3DERR_INVALIDDEVICE MAKE_D3DHRESULT(2155)
#define D3DERR_INVALIDCALL MAKE_D3DHRESULT(2156)
#define D3DERR_DRIVERINVALIDCALL MAKE_D3DHRESULT(2157)

// Declared ahead because the interfaces name one another in both directions: CreateDevice of
// IDirect3D8 takes an IDirect3DDevice8**, and GetDirect3D of the device takes an IDirect3D8**.
struct IDirect3D8;
struct IDirect3DDevice8;
struct IDirect3DResource8;
struct IDirect3DBaseTexture8;
struct IDirect3DTexture8;
struct IDirect3DVolumeTexture8;
struct IDirect3DCubeTexture8;
struct IDirect3DVertexBuffer8;
struct IDirect3DIndexBuffer8;
struct IDirect3DSurface8;
struct IDirect3DVolume8;
struct IDirect3DSwapChain8;

// These name pointers, so const LPDIRECT3D8 makes the pointer constant, not the object behind it.
typedef struct IDirect3D8* LPDIRECT3D8, *PDIRECT3D8;
typedef struct IDirect3DDevice8* LPDIRECT3DDEVICE8, *PDIRECT3DDEVICE8;
typedef struct IDirect3DResource8* LPDIRECT3DRESOURCE8, *PDIRECT3DRESOURCE8;
typedef struct IDirect3DBaseTexture8* LPDIRECT3DBASETEXTURE8, *PDIRECT3DBASETEXTURE8;
typedef struct IDirect3DTexture8* LPDIRECT3DTEXTURE8, *PDIRECT3DTEXTURE8;
typedef struct IDirect3DVolumeTexture8* LPDIRECT3DVOLUMETEXTURE8, *PDIRECT3DVOLUMETEXTURE8;
typedef struct IDirect3DCubeTexture8* LPDIRECT3DCUBETEXTURE8, *PDIRECT3DCUBETEXTURE8;
typedef struct IDirect3DVertexBuffer8* LPDIRECT3DVERTEXBUFFER8, *PDIRECT3DVERTEXBUFFER8;
typedef struct IDirect3DIndexBuffer8* LPDIRECT3DINDEXBUFFER8, *PDIRECT3DINDEXBUFFER8;
typedef struct IDirect3DSurface8* LPDIRECT3DSURFACE8, *PDIRECT3DSURFACE8;
typedef struct IDirect3DVolume8* LPDIRECT3DVOLUME8, *PDIRECT3DVOLUME8;
typedef struct IDirect3DSwapChain8* LPDIRECT3DSWAPCHAIN8, *PDIRECT3DSWAPCHAIN8;

// A const at namespace scope has internal linkage by default; extern gives these one shared
// definition, which the program must link. They are the identifiers passed to QueryInterface and
// GetContainer.
extern "C" const IID IID_IDirect3D8;
extern "C" const IID IID_IDirect3DDevice8;
extern "C" const IID IID_IDirect3DResource8;
extern "C" const IID IID_IDirect3DBaseTexture8;
extern "C" const IID IID_IDirect3DTexture8;
extern "C" const IID IID_IDirect3DCubeTexture8;
extern "C" const IID IID_IDirect3DVolumeTexture8;
extern "C" const IID IID_IDirect3DVertexBuffer8;
extern "C" const IID IID_IDirect3DIndexBuffer8;
extern "C" const IID IID_IDirect3DSurface8;
extern "C" const IID IID_IDirect3DVolume8;
extern "C" const IID IID_IDirect3DSwapChain8;

// ---------------------------------------------------------------------------
// IDirect3D8
// ---------------------------------------------------------------------------
struct IDirect3D8 : public IUnknown {
  // The three methods of IUnknown take slots 0 to 2, so this is slot 3 and CreateDevice is slot
  // 15. Adding, removing or moving a method shifts the later ones and breaks callers compiled
  // against the platform's layout.
  virtual HRESULT RegisterSoftwareDevice(void* initializeFunction) = 0;
  virtual UINT GetAdapterCount() = 0;
  virtual HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* identifier) = 0;
  // Gives the bound for EnumAdapterModes, whose mode index runs from 0 to this count minus 1.
  virtual UINT GetAdapterModeCount(UINT adapter) = 0;
  virtual HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode) = 0;
  virtual HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) = 0;
  virtual HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE checkType, D3DFORMAT displayFormat,
                                  D3DFORMAT backBufferFormat, BOOL windowed) = 0;
  // adapterFormat is the format of the display mode, while checkFormat is that of the resource;
  // usage and rType say how the resource would be used.
  virtual HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, DWORD usage,
                                    D3DRESOURCETYPE rType, D3DFORMAT checkFormat) = 0;
  virtual HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT surfaceFormat,
                                             BOOL windowed, D3DMULTISAMPLE_TYPE multiSampleType) = 0;
  // Colour and depth formats can each be supported and still not work together, so this is asked
  // after both have passed CheckDeviceFormat.
  virtual HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                         D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) = 0;
  virtual HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS8* caps) = 0;
  virtual HMONITOR GetAdapterMonitor(UINT adapter) = 0;
  // The parameters are not const because the call may write back the values it settled on, such as
  // the size of a back buffer left at zero for a window. The device comes back with a reference
  // that the caller must Release.
  virtual HRESULT CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
                               D3DPRESENT_PARAMETERS* presentationParameters,
                               IDirect3DDevice8** returnedDeviceInterface) = 0;
};

// ---------------------------------------------------------------------------
// IDirect3DDevice8
// ---------------------------------------------------------------------------
struct IDirect3DDevice8 : public IUnknown {
  // Meant to be polled after a loss: wait while it gives D3DERR_DEVICELOST, call Reset once it
  // gives D3DERR_DEVICENOTRESET, and draw again on D3D_OK.
  virtual HRESULT TestCooperativeLevel() = 0;
  virtual UINT GetAvailableTextureMem() = 0;
  virtual HRESULT ResourceManagerDiscardBytes(DWORD bytes) = 0;
  // Adds a reference to the returned object, so the caller owes it a Release.
  virtual HRESULT GetDirect3D(IDirect3D8** d3d8) = 0;
  virtual HRESULT GetDeviceCaps(D3DCAPS8* caps) = 0;
  virtual HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) = 0;
  virtual HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) = 0;
  virtual HRESULT SetCursorProperties(UINT xHotSpot, UINT yHotSpot, IDirect3DSurface8* cursorBitmap) = 0;
  virtual void SetCursorPosition(UINT x, UINT y, DWORD flags) = 0;
  // Returns the previous visibility, not a success code.
  virtual BOOL ShowCursor(BOOL show) = 0;
  virtual HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* presentationParameters,
                                            IDirect3DSwapChain8** swapChain) = 0;
  // By the platform's rules, resources in D3DPOOL_DEFAULT, additional swap chains and state blocks
  // must be released first, or the call fails. Device state goes back to defaults, so the caller
  // has to set it again.
  virtual HRESULT Reset(D3DPRESENT_PARAMETERS* presentationParameters) = 0;
  // A null rectangle stands for the whole source or the whole client area, and a null window for
  // the one given at creation.
  virtual HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                          const RGNDATA* dirtyRegion) = 0;
  // Adds a reference to the surface; one that is still held when Reset is called makes it fail.
  virtual HRESULT GetBackBuffer(UINT backBuffer, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** backBufferSurface) = 0;
  virtual HRESULT GetRasterStatus(D3DRASTER_STATUS* rasterStatus) = 0;
  virtual void SetGammaRamp(DWORD flags, const D3DGAMMARAMP* ramp) = 0;
  virtual void GetGammaRamp(D3DGAMMARAMP* ramp) = 0;
  // Passing 0 for levels asks for the full chain down to 1x1: a 64x64 texture gets 64, 32, 16, 8,
  // 4, 2 and 1, which is 7 levels.
  virtual HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                IDirect3DTexture8** texture) = 0;
  virtual HRESULT CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
                                      D3DFORMAT format, D3DPOOL pool, IDirect3DVolumeTexture8** volumeTexture) = 0;
  virtual HRESULT CreateCubeTexture(UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DCubeTexture8** cubeTexture) = 0;
  // length counts bytes, not vertices: 100 vertices of 32 bytes need 3200.
  virtual HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                     IDirect3DVertexBuffer8** vertexBuffer) = 0;
  // length is in bytes here too: 36 indices take 72 with D3DFMT_INDEX16 and 144 with
  // D3DFMT_INDEX32.
  virtual HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DIndexBuffer8** indexBuffer) = 0;
  virtual HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                     BOOL lockable, IDirect3DSurface8** surface) = 0;
  virtual HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                            D3DMULTISAMPLE_TYPE multiSample, IDirect3DSurface8** surface) = 0;
  virtual HRESULT CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) = 0;
  // The two arrays run in parallel, rectCount entries long. There is no stretching or format
  // conversion: rectangle {0 0 16 16} with point (32, 8) lands on {32 8 48 24}. Null sourceRects
  // copies the whole surface.
  virtual HRESULT CopyRects(IDirect3DSurface8* sourceSurface, const RECT* sourceRects, UINT rectCount,
                            IDirect3DSurface8* destinationSurface, const POINT* destPoints) = 0;
  // Copies from a system memory texture to one in the default pool, limited to the regions marked
  // dirty. Writes that bypass the dirty marking need AddDirtyRect or AddDirtyBox first.
  virtual HRESULT UpdateTexture(IDirect3DBaseTexture8* sourceTexture, IDirect3DBaseTexture8* destinationTexture) = 0;
  // Takes a single pointer, unlike GetBackBuffer: the caller supplies the surface and the image is
  // copied into it.
  virtual HRESULT GetFrontBuffer(IDirect3DSurface8* destSurface) = 0;
  // The two null cases differ: a null renderTarget keeps the current colour surface, whereas a
  // null newZStencil leaves the device without a depth buffer. Setting a target also resets the
  // viewport to cover it, so SetViewport belongs after this call.
  virtual HRESULT SetRenderTarget(IDirect3DSurface8* renderTarget, IDirect3DSurface8* newZStencil) = 0;
  virtual HRESULT GetRenderTarget(IDirect3DSurface8** renderTarget) = 0;
  virtual HRESULT GetDepthStencilSurface(IDirect3DSurface8** zStencilSurface) = 0;
  // Drawing calls belong between this and EndScene, and the pairs do not nest; Present comes after
  // EndScene.
  virtual HRESULT BeginScene() = 0;
  virtual HRESULT EndScene() = 0;
  // With count 0 and null rects the whole viewport is cleared; rectangles are clipped to the
  // viewport. flags picks colour, depth and stencil separately, and a value whose flag is absent
  // goes unused.
  virtual HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) = 0;
  virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) = 0;
  virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) = 0;
  // The given matrix goes on the left of the current one. Vectors are rows here, so its effect is
  // applied before that of the transform already set.
  virtual HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) = 0;
  virtual HRESULT SetViewport(const D3DVIEWPORT8* viewport) = 0;
  virtual HRESULT GetViewport(D3DVIEWPORT8* viewport) = 0;
  virtual HRESULT SetMaterial(const D3DMATERIAL8* material) = 0;
  virtual HRESULT GetMaterial(D3DMATERIAL8* material) = 0;
  // Sets the properties but does not switch the light on; LightEnable does that. Indices need not
  // be contiguous; the limit in MaxActiveLights concerns enabled lights.
  virtual HRESULT SetLight(DWORD index, const D3DLIGHT8* light) = 0;
  virtual HRESULT GetLight(DWORD index, D3DLIGHT8* light) = 0;
  virtual HRESULT LightEnable(DWORD index, BOOL enable) = 0;
  virtual HRESULT GetLightEnable(DWORD index, BOOL* enable) = 0;
  // Four floats a, b, c, d; points with ax + by + cz + dw >= 0 are kept, so (0, 1, 0, 0) keeps y
  // >= 0. The plane has no effect until its bit is set in D3DRS_CLIPPLANEENABLE.
  virtual HRESULT SetClipPlane(DWORD index, const float* plane) = 0;
  virtual HRESULT GetClipPlane(DWORD index, float* plane) = 0;
  // Float states travel as their bit pattern in the DWORD: 1.0f is passed as 0x3F800000, and a
  // plain numeric cast would pass 1 instead.
  virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
  virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) = 0;
  // Until EndStateBlock, state-setting calls are recorded into the block instead of changing the
  // device; the token returned there is what ApplyStateBlock replays.
  virtual HRESULT BeginStateBlock() = 0;
  virtual HRESULT EndStateBlock(DWORD* token) = 0;
  virtual HRESULT ApplyStateBlock(DWORD token) = 0;
  // Refreshes the values of the states that the block already holds; it does not add states to it.
  virtual HRESULT CaptureStateBlock(DWORD token) = 0;
  virtual HRESULT DeleteStateBlock(DWORD token) = 0;
  virtual HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE type, DWORD* token) = 0;
  virtual HRESULT SetClipStatus(const D3DCLIPSTATUS8* clipStatus) = 0;
  virtual HRESULT GetClipStatus(D3DCLIPSTATUS8* clipStatus) = 0;
  virtual HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) = 0;
  // Null unbinds the stage. A bound texture is referenced by the device, so it outlives the
  // caller's last Release until it is replaced or unbound.
  virtual HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) = 0;
  virtual HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) = 0;
  // Holds filtering and addressing modes as well as blending operations, so these belong to the
  // stage and stay when another texture is bound.
  virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) = 0;
  virtual HRESULT ValidateDevice(DWORD* numPasses) = 0;
  virtual HRESULT GetInfo(DWORD devInfoId, void* devInfoStruct, DWORD devInfoStructSize) = 0;
  // The array has no length argument: the platform expects 256 entries.
  virtual HRESULT SetPaletteEntries(UINT paletteNumber, const PALETTEENTRY* entries) = 0;
  virtual HRESULT GetPaletteEntries(UINT paletteNumber, PALETTEENTRY* entries) = 0;
  virtual HRESULT SetCurrentTexturePalette(UINT paletteNumber) = 0;
  virtual HRESULT GetCurrentTexturePalette(UINT* paletteNumber) = 0;
  // Counts primitives, not vertices: 12 triangles use 36 vertices as a list but 14 as a strip.
  virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE primitiveType, UINT startVertex, UINT primitiveCount) = 0;
  // minIndex and numVertices bound the vertices used, before the base from SetIndices is added.
  // With base 100, startIndex 6 and 2 listed triangles, index entries 6 to 11 are read, and an
  // entry of 3 fetches vertex 103.
  virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE primitiveType, UINT minIndex, UINT numVertices,
                                       UINT startIndex, UINT primitiveCount) = 0;
  // Reads vertices straight from caller memory and leaves stream 0 unset afterwards, so
  // SetStreamSource must be called again before the next DrawPrimitive. The indexed variant clears
  // the index buffer too.
  virtual HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT primitiveCount,
                                  const void* vertexStreamZeroData, UINT vertexStreamZeroStride) = 0;
  virtual HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT minVertexIndex, UINT numVertexIndices,
                                         UINT primitiveCount, const void* indexData, D3DFORMAT indexDataFormat,
                                         const void* vertexStreamZeroData, UINT vertexStreamZeroStride) = 0;
  virtual HRESULT ProcessVertices(UINT srcStartIndex, UINT destIndex, UINT vertexCount,
                                  IDirect3DVertexBuffer8* destBuffer, DWORD flags) = 0;
  // A null function gives a handle for the fixed pipeline that reads its vertices through the
  // declaration.
  virtual HRESULT CreateVertexShader(const DWORD* declaration, const DWORD* function, DWORD* handle,
                                     DWORD usage) = 0;
  // Accepts either a handle from CreateVertexShader or a flexible vertex format code.
  virtual HRESULT SetVertexShader(DWORD handle) = 0;
  virtual HRESULT GetVertexShader(DWORD* handle) = 0;
  virtual HRESULT DeleteVertexShader(DWORD handle) = 0;
  // Counts registers of four floats: constantCount 4 reads 16 floats, 64 bytes, enough for one
  // matrix.
  virtual HRESULT SetVertexShaderConstant(DWORD reg, const void* constantData, DWORD constantCount) = 0;
  virtual HRESULT GetVertexShaderConstant(DWORD reg, void* constantData, DWORD constantCount) = 0;
  // sizeOfData works both ways: buffer size in, data size out. Passing null data asks for the size
  // alone.
  virtual HRESULT GetVertexShaderDeclaration(DWORD handle, void* data, DWORD* sizeOfData) = 0;
  virtual HRESULT GetVertexShaderFunction(DWORD handle, void* data, DWORD* sizeOfData) = 0;
  virtual HRESULT SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8* streamData, UINT stride) = 0;
  virtual HRESULT GetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8** streamData, UINT* stride) = 0;
  // The base vertex is set here, not in the draw call, so drawing another mesh from a shared
  // vertex buffer needs a new SetIndices.
  virtual HRESULT SetIndices(IDirect3DIndexBuffer8* indexData, UINT baseVertexIndex) = 0;
  virtual HRESULT GetIndices(IDirect3DIndexBuffer8** indexData, UINT* baseVertexIndex) = 0;
  virtual HRESULT CreatePixelShader(const DWORD* function, DWORD* handle) = 0;
  // Handle 0 returns to the texture stage operations.
  virtual HRESULT SetPixelShader(DWORD handle) = 0;
  virtual HRESULT GetPixelShader(DWORD* handle) = 0;
  virtual HRESULT DeletePixelShader(DWORD handle) = 0;
  virtual HRESULT SetPixelShaderConstant(DWORD reg, const void* constantData, DWORD constantCount) = 0;
  virtual HRESULT GetPixelShaderConstant(DWORD reg, void* constantData, DWORD constantCount) = 0;
  virtual HRESULT GetPixelShaderFunction(DWORD handle, void* data, DWORD* sizeOfData) = 0;
  // numSegs points to four floats, one per edge, against three for DrawTriPatch. A nonzero handle
  // lets the tessellation be kept for later draws, until DeletePatch.
  virtual HRESULT DrawRectPatch(UINT handle, const float* numSegs, const D3DRECTPATCH_INFO* rectPatchInfo) = 0;
  virtual HRESULT DrawTriPatch(UINT handle, const float* numSegs, const D3DTRIPATCH_INFO* triPatchInfo) = 0;
  virtual HRESULT DeletePatch(UINT handle) = 0;
};

// ---------------------------------------------------------------------------
// Resources
// ---------------------------------------------------------------------------
struct IDirect3DResource8 : public IUnknown {
  virtual HRESULT GetDevice(IDirect3DDevice8** device) = 0;
  // With D3DSPD_IUNKNOWN, data is itself an interface pointer and sizeOfData the size of a
  // pointer; the resource then holds a reference until the entry is freed or replaced.
  virtual HRESULT SetPrivateData(REFGUID refguid, const void* data, DWORD sizeOfData, DWORD flags) = 0;
  virtual HRESULT GetPrivateData(REFGUID refguid, void* data, DWORD* sizeOfData) = 0;
  virtual HRESULT FreePrivateData(REFGUID refguid) = 0;
  virtual DWORD SetPriority(DWORD priorityNew) = 0;
  virtual DWORD GetPriority() = 0;
  virtual void PreLoad() = 0;
  // Tells which derived interface stands behind a base pointer, such as one from GetTexture,
  // before it is cast.
  virtual D3DRESOURCETYPE GetType() = 0;
};

struct IDirect3DBaseTexture8 : public IDirect3DResource8 {
  // Names the most detailed level to use, 0 being the largest, and returns the previous setting.
  // It matters for managed textures.
  virtual DWORD SetLOD(DWORD lodNew) = 0;
  virtual DWORD GetLOD() = 0;
  virtual DWORD GetLevelCount() = 0;
};

struct IDirect3DTexture8 : public IDirect3DBaseTexture8 {
  virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;
  virtual HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surfaceLevel) = 0;
  // The pointer returned is for the rectangle's top left corner, or the level's when rect is null.
  // Step between rows by Pitch, not by width: for 4-byte texels, (x, y) is at y * Pitch + x * 4.
  virtual HRESULT LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) = 0;
  virtual HRESULT UnlockRect(UINT level) = 0;
  virtual HRESULT AddDirtyRect(const RECT* dirtyRect) = 0;
};

struct IDirect3DVolumeTexture8 : public IDirect3DBaseTexture8 {
  virtual HRESULT GetLevelDesc(UINT level, D3DVOLUME_DESC* desc) = 0;
  virtual HRESULT GetVolumeLevel(UINT level, IDirect3DVolume8** volumeLevel) = 0;
  // Two strides apply: texel (x, y, z) is at z * SlicePitch + y * RowPitch + x * texel size.
  virtual HRESULT LockBox(UINT level, D3DLOCKED_BOX* lockedVolume, const D3DBOX* box, DWORD flags) = 0;
  virtual HRESULT UnlockBox(UINT level) = 0;
  virtual HRESULT AddDirtyBox(const D3DBOX* dirtyBox) = 0;
};

struct IDirect3DCubeTexture8 : public IDirect3DBaseTexture8 {
  virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;
  virtual HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES faceType, UINT level, IDirect3DSurface8** cubeMapSurface) = 0;
  virtual HRESULT LockRect(D3DCUBEMAP_FACES faceType, UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect,
                           DWORD flags) = 0;
  virtual HRESULT UnlockRect(D3DCUBEMAP_FACES faceType, UINT level) = 0;
  virtual HRESULT AddDirtyRect(D3DCUBEMAP_FACES faceType, const RECT* dirtyRect) = 0;
};

struct IDirect3DVertexBuffer8 : public IDirect3DResource8 {
  // Offset and size are in bytes; 0 for both locks the whole buffer. Unlock must come before the
  // buffer is drawn from.
  virtual HRESULT Lock(UINT offsetToLock, UINT sizeToLock, BYTE** data, DWORD flags) = 0;
  virtual HRESULT Unlock() = 0;
  virtual HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) = 0;
};

struct IDirect3DIndexBuffer8 : public IDirect3DResource8 {
  virtual HRESULT Lock(UINT offsetToLock, UINT sizeToLock, BYTE** data, DWORD flags) = 0;
  virtual HRESULT Unlock() = 0;
  virtual HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) = 0;
};

// A surface derives from IUnknown, not from IDirect3DResource8.
struct IDirect3DSurface8 : public IUnknown {
  // Slots 3 to 6 match those of IDirect3DResource8, but slot 7 is GetContainer here and
  // SetPriority there, so casting a surface to a resource would call the wrong method.
  virtual HRESULT GetDevice(IDirect3DDevice8** device) = 0;
  virtual HRESULT SetPrivateData(REFGUID refguid, const void* data, DWORD sizeOfData, DWORD flags) = 0;
  virtual HRESULT GetPrivateData(REFGUID refguid, void* data, DWORD* sizeOfData) = 0;
  virtual HRESULT FreePrivateData(REFGUID refguid) = 0;
  // The container is the owning texture, or the device for a standalone surface; riid picks the
  // interface wanted, and the result carries a reference.
  virtual HRESULT GetContainer(REFIID riid, void** container) = 0;
  virtual HRESULT GetDesc(D3DSURFACE_DESC* desc) = 0;
  virtual HRESULT LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) = 0;
  virtual HRESULT UnlockRect() = 0;
};

struct IDirect3DVolume8 : public IUnknown {
  virtual HRESULT GetDevice(IDirect3DDevice8** device) = 0;
  virtual HRESULT SetPrivateData(REFGUID refguid, const void* data, DWORD sizeOfData, DWORD flags) = 0;
  virtual HRESULT GetPrivateData(REFGUID refguid, void* data, DWORD* sizeOfData) = 0;
  virtual HRESULT FreePrivateData(REFGUID refguid) = 0;
  virtual HRESULT GetContainer(REFIID riid, void** container) = 0;
  virtual HRESULT GetDesc(D3DVOLUME_DESC* desc) = 0;
  virtual HRESULT LockBox(D3DLOCKED_BOX* lockedVolume, const D3DBOX* box, DWORD flags) = 0;
  virtual HRESULT UnlockBox() = 0;
};

struct IDirect3DSwapChain8 : public IUnknown {
  // Shows this chain's own back buffers; the device's Present handles the chain it was created
  // with.
  virtual HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                          const RGNDATA* dirtyRegion) = 0;
  virtual HRESULT GetBackBuffer(UINT backBuffer, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** backBufferSurface) = 0;
};

// The entry of the library.
extern "C" IDirect3D8* WINAPI Direct3DCreate8(UINT sdkVersion);

#endif  // VOK_PLATFORM_D3D8_H
