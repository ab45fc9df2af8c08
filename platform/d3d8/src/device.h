// IDirect3DDevice8: the reference device. The methods check their
// arguments, record the call in the trace, and hand the work to the device
// state, the frame buffer and the pipeline stages.
#ifndef VOK_D3D8_DEVICE_H
#define VOK_D3D8_DEVICE_H

#include <d3d8.h>

#include <atomic>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "band_workers.h"
#include "device_state.h"
#include "frame_buffer.h"
#include "pipeline.h"
#include "primitive_assembly.h"
#include "rasterizer.h"
#include "surface.h"
#include "vertex_processing.h"

namespace vokd3d8 {

class BufferStore;
// Implements a Direct3D 8 device that draws in software: a draw call turns vertices into set-up
// triangles and leaves them in a queue instead of touching pixels at once. Each queued triangle
// carries an index into a second list of pixel states, filled in when the draw was made, so later
// render-state changes do not alter it. Those states point at texture memory rather than copying
// it, which is why the queue has to be drawn before a texture changes or goes away. Drawing the
// queue empties both lists together. Draws are refused unless the in-scene flag is set.
class Direct3D;

class Device final : public IDirect3DDevice8 {
 public:
  // Creates the device for validated parameters; params gets the values used
  // (back-buffer size from the window, count 1). Null on failure.
  static Device* Create(Direct3D* d3d, HWND focus, DWORD behavior, D3DDEVTYPE type, D3DPRESENT_PARAMETERS* params,
                        HRESULT* result);

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT TestCooperativeLevel() override;
  UINT GetAvailableTextureMem() override;
  HRESULT ResourceManagerDiscardBytes(DWORD bytes) override;
  HRESULT GetDirect3D(IDirect3D8** d3d8) override;
  HRESULT GetDeviceCaps(D3DCAPS8* caps) override;
  HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override;
  HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) override;
  HRESULT SetCursorProperties(UINT xHotSpot, UINT yHotSpot, IDirect3DSurface8* cursorBitmap) override;
  void SetCursorPosition(UINT x, UINT y, DWORD flags) override;
  BOOL ShowCursor(BOOL show) override;
  HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* presentationParameters,
                                    IDirect3DSwapChain8** swapChain) override;
  HRESULT Reset(D3DPRESENT_PARAMETERS* presentationParameters) override;
  HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                  const RGNDATA* dirtyRegion) override;
  HRESULT GetBackBuffer(UINT backBuffer, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** backBufferSurface) override;
  HRESULT GetRasterStatus(D3DRASTER_STATUS* rasterStatus) override;
  void SetGammaRamp(DWORD flags, const D3DGAMMARAMP* ramp) override;
  void GetGammaRamp(D3DGAMMARAMP* ramp) override;
  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                        IDirect3DTexture8** texture) override;
  HRESULT CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage, D3DFORMAT format,
                              D3DPOOL pool, IDirect3DVolumeTexture8** volumeTexture) override;
  HRESULT CreateCubeTexture(UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DCubeTexture8** cubeTexture) override;
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                             IDirect3DVertexBuffer8** vertexBuffer) override;
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DIndexBuffer8** indexBuffer) override;
  HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                             BOOL lockable, IDirect3DSurface8** surface) override;
  HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                    IDirect3DSurface8** surface) override;
  HRESULT CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) override;
  HRESULT CopyRects(IDirect3DSurface8* sourceSurface, const RECT* sourceRects, UINT rectCount,
                    IDirect3DSurface8* destinationSurface, const POINT* destPoints) override;
  HRESULT UpdateTexture(IDirect3DBaseTexture8* sourceTexture, IDirect3DBaseTexture8* destinationTexture) override;
  HRESULT GetFrontBuffer(IDirect3DSurface8* destSurface) override;
  HRESULT SetRenderTarget(IDirect3DSurface8* renderTarget, IDirect3DSurface8* newZStencil) override;
  HRESULT GetRenderTarget(IDirect3DSurface8** renderTarget) override;
  HRESULT GetDepthStencilSurface(IDirect3DSurface8** zStencilSurface) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
  HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT SetViewport(const D3DVIEWPORT8* viewport) override;
  HRESULT GetViewport(D3DVIEWPORT8* viewport) override;
  HRESULT SetMaterial(const D3DMATERIAL8* material) override;
  HRESULT GetMaterial(D3DMATERIAL8* material) override;
  HRESULT SetLight(DWORD index, const D3DLIGHT8* light) override;
  HRESULT GetLight(DWORD index, D3DLIGHT8* light) override;
  HRESULT LightEnable(DWORD index, BOOL enable) override;
  HRESULT GetLightEnable(DWORD index, BOOL* enable) override;
  HRESULT SetClipPlane(DWORD index, const float* plane) override;
  HRESULT GetClipPlane(DWORD index, float* plane) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
  HRESULT BeginStateBlock() override;
  HRESULT EndStateBlock(DWORD* token) override;
  HRESULT ApplyStateBlock(DWORD token) override;
  HRESULT CaptureStateBlock(DWORD token) override;
  HRESULT DeleteStateBlock(DWORD token) override;
  HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE type, DWORD* token) override;
  HRESULT SetClipStatus(const D3DCLIPSTATUS8* clipStatus) override;
  HRESULT GetClipStatus(D3DCLIPSTATUS8* clipStatus) override;
  HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) override;
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override;
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
  HRESULT ValidateDevice(DWORD* numPasses) override;
  HRESULT GetInfo(DWORD devInfoId, void* devInfoStruct, DWORD devInfoStructSize) override;
  HRESULT SetPaletteEntries(UINT paletteNumber, const PALETTEENTRY* entries) override;
  HRESULT GetPaletteEntries(UINT paletteNumber, PALETTEENTRY* entries) override;
  HRESULT SetCurrentTexturePalette(UINT paletteNumber) override;
  HRESULT GetCurrentTexturePalette(UINT* paletteNumber) override;
  // Reads stream 0 only. Draw gets a pointer already moved to startVertex, so inside it the first
  // vertex of the call has number 0.
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE primitiveType, UINT startVertex, UINT primitiveCount) override;
  // Indices count from the base vertex given with the index buffer: the vertex pointer is moved by
  // that many strides before Draw sees it. minIndex and numVertices go only to the trace, because
  // the range of vertices is found from the indices themselves.
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE primitiveType, UINT minIndex, UINT numVertices, UINT startIndex,
                               UINT primitiveCount) override;
  // The vertices are transformed before the call returns and the queue keeps no pointer to them,
  // so the caller may reuse its memory straight away.
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT primitiveCount, const void* vertexStreamZeroData,
                          UINT vertexStreamZeroStride) override;
  // Vertex 0 is the start of the vertex data, not minVertexIndex. The sum of minVertexIndex and
  // numVertexIndices is the limit that every index must stay below.
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT minVertexIndex, UINT numVertexIndices,
                                 UINT primitiveCount, const void* indexData, D3DFORMAT indexDataFormat,
                                 const void* vertexStreamZeroData, UINT vertexStreamZeroStride) override;
  HRESULT ProcessVertices(UINT srcStartIndex, UINT destIndex, UINT vertexCount, IDirect3DVertexBuffer8* destBuffer,
                          DWORD flags) override;
  HRESULT CreateVertexShader(const DWORD* declaration, const DWORD* function, DWORD* handle, DWORD usage) override;
  HRESULT SetVertexShader(DWORD handle) override;
  HRESULT GetVertexShader(DWORD* handle) override;
  HRESULT DeleteVertexShader(DWORD handle) override;
  HRESULT SetVertexShaderConstant(DWORD reg, const void* constantData, DWORD constantCount) override;
  HRESULT GetVertexShaderConstant(DWORD reg, void* constantData, DWORD constantCount) override;
  HRESULT GetVertexShaderDeclaration(DWORD handle, void* data, DWORD* sizeOfData) override;
  HRESULT GetVertexShaderFunction(DWORD handle, void* data, DWORD* sizeOfData) override;
  HRESULT SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8* streamData, UINT stride) override;
  HRESULT GetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8** streamData, UINT* stride) override;
  HRESULT SetIndices(IDirect3DIndexBuffer8* indexData, UINT baseVertexIndex) override;
  HRESULT GetIndices(IDirect3DIndexBuffer8** indexData, UINT* baseVertexIndex) override;
  HRESULT CreatePixelShader(const DWORD* function, DWORD* handle) override;
  HRESULT SetPixelShader(DWORD handle) override;
  HRESULT GetPixelShader(DWORD* handle) override;
  HRESULT DeletePixelShader(DWORD handle) override;
  HRESULT SetPixelShaderConstant(DWORD reg, const void* constantData, DWORD constantCount) override;
  HRESULT GetPixelShaderConstant(DWORD reg, void* constantData, DWORD constantCount) override;
  HRESULT GetPixelShaderFunction(DWORD handle, void* data, DWORD* sizeOfData) override;
  HRESULT DrawRectPatch(UINT handle, const float* numSegs, const D3DRECTPATCH_INFO* rectPatchInfo) override;
  HRESULT DrawTriPatch(UINT handle, const float* numSegs, const D3DTRIPATCH_INFO* triPatchInfo) override;
  HRESULT DeletePatch(UINT handle) override;

  // Called by resources when they come and go (only D3DPOOL_DEFAULT textures
  // block Reset).
  void DefaultPoolTextureCreated() { ++defaultPoolTextures_; }
  void DefaultPoolTextureDestroyed() { --defaultPoolTextures_; }
  // Draws every queued triangle. Triangles wait so that the bands share a
  // whole frame's work; everything that reads or changes the pixels, the
  // textures or the buffers they use calls this first. Clears that wait are
  // done with the draws, or alone when no draw is queued.
  void Flush() {
    if (DrawsQueued()) {
      RasterizeQueued();
    } else if (!waitingClears_.empty()) {
      FillWaitingClears();
    }
  }

  // A vertex buffer is about to be written or to go: the waiting vertices
  // read from it are processed first.
  void VertexBufferChanging(const BufferStore& store);

  // References resources take on the device, not traced as calls.
  void AddRefInternal() { ++ref_; }
  void ReleaseInternal();

  // Every resource the device made registers itself, so that pointers passed
  // in can be checked before use.
  enum class Kind { kTexture, kVertexBuffer, kIndexBuffer, kImageSurface };
  void Register(const void* object, Kind kind) { resources_[object] = kind; }
  void Unregister(const void* object) { resources_.erase(object); }
  bool Owns(const void* object, Kind kind) const {
    auto it = object ? resources_.find(object) : resources_.end();
    return it != resources_.end() && it->second == kind;
  }
  const std::string& name() const { return name_; }
  // The back buffer can be locked only when the parameters asked for it.
  // A lock of the back buffer or a copy into it may change any of its pixels.
  void BackBufferWritten() { frame_.ColourWrittenElsewhere(); }
  bool BackBufferLockable() const { return (params_.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0; }

 private:
  Device(Direct3D* d3d, HWND focus, DWORD behavior, D3DDEVTYPE type);
  ~Device();
  bool CreateBuffers(const D3DPRESENT_PARAMETERS& params);
  void UnbindAll();
  bool IsSurface(IDirect3DSurface8* s) const;

  HRESULT DoReset(D3DPRESENT_PARAMETERS* params);
  HRESULT DoPresent(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride);
  HRESULT DoClear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z);
  HRESULT DoCopyRects(IDirect3DSurface8* src, const RECT* rects, UINT count, IDirect3DSurface8* dst,
                      const POINT* points);
  HRESULT DoSetTexture(DWORD stage, IDirect3DBaseTexture8* texture);
  HRESULT DoSetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride);
  HRESULT DoSetIndices(IDirect3DIndexBuffer8* buffer, UINT base);

  // Draws count vertices' worth of primitives. indices (16 or 32 bit) may be
  // null for non-indexed draws; vertices has vertexCount vertices.
  // source is the vertex buffer the vertices are in, or null for the
  // caller's memory.
  HRESULT Draw(D3DPRIMITIVETYPE type, UINT primitiveCount, const BufferStore* source, const uint8_t* vertices,
               UINT vertexCount, UINT stride, const void* indices, bool indices32, UINT indexCount);
  void PreparePixelState(const FvfLayout& layout, PixelState& ps) const;
  bool DrawsQueued() const { return !setupOutputs_[0].triangles.empty() || !queuedDraws_.empty(); }
  void RasterizeQueued();
  // Processes the vertices that wait, shared by the threads when shared.
  void ProcessWaitingVertices(bool shared);
  // Whether a clear now waits for the draws that follow it (device_draw.cpp).
  bool ClearsWait() const;
  void FillWaitingClears();
  // Sets up one chunk of the triangles that waited into setupOutputs_[1 +
  // chunk] and, when binCount > 0, sorts it into that many row bins.
  void SetupChunk(size_t chunk, int binCount);
  struct SetupOutput;
  // A list's boxes: their area and union.
  static void MeasureOutput(SetupOutput& out);
  // Sorts a list's triangles into binCount bins of 2^kBinShift rows.
  static void BinOutput(SetupOutput& out, int binCount);

  Direct3D* d3d_;
  // Starts at 1, the reference held by whoever created the device. References from resources are
  // added to the same count.
  std::atomic<ULONG> ref_{1};
  std::string name_;
  D3DDEVICE_CREATION_PARAMETERS creation_;
  D3DPRESENT_PARAMETERS params_{};
  // Asked for its target when the queue is drawn, not when a draw is queued, so waiting triangles
  // land in whatever it holds at that moment.
  FrameBuffer frame_;
  std::unique_ptr<Surface> backSurface_;
  std::unique_ptr<Surface> depthSurface_;
  DeviceState state_{};
  // While this is false, Draw returns D3DERR_INVALIDCALL before it looks at any other argument.
  bool inScene_ = false;
  bool lost_ = false;  // a Reset failed with D3DERR_DEVICELOST
  // Keyed by raw address and owning nothing. Lookups match only if the pointer passed in has the
  // same value as the one registered, so both sides must use the same base of an object with
  // several.
  std::unordered_map<const void*, Kind> resources_;
  std::atomic<int> defaultPoolTextures_{0};
  // Run has to finish all its bands before it returns: Draw reads their results on the next lines,
  // and the bands work on references to its local variables.
  BandWorkers workers_;

  // Scratch storage of a draw, kept between draws so frames do not allocate.
  VertexSetup vertexSetup_;
  std::vector<uint32_t> indices_;  // the current draw's indices, read once
  // The queue: the vertices of every draw whose setup waits (the first
  // queuedVertices_), and their triangles, in order.
  std::vector<AssembledTriangle> assembled_;
  std::vector<ClipVertex> clipVertices_;
  std::vector<SetupVertex> setupVertices_;
  size_t queuedVertices_ = 0;
  std::vector<uint32_t> screenIndex_;
  std::vector<std::vector<Triangle>> bandTriangles_;  // each band's share of one draw's setup
  std::vector<PixelState> pixelStates_;
  // What setup of a waiting draw needs of the state at the time of the draw;
  // its triangles begin at assembled_[firstTriangle].
  struct QueuedDraw {
    uint32_t firstTriangle;
    uint32_t state;  // its PixelState
    int cull;
    float guardBand;
    D3DVIEWPORT8 viewport;
  };
  std::vector<QueuedDraw> queuedDraws_;
  // The vertices of waiting draws that come from vertex buffers: processed
  // when the queue is drawn, in pieces any free thread takes.
  struct WaitingVertices {
    const BufferStore* source;
    const uint8_t* first;  // the draw's first vertex
    UINT stride, count;
    size_t base;     // where they go in clipVertices_ and setupVertices_
    uint32_t setup;  // their draw's waitingSetups_ entry
    D3DVIEWPORT8 viewport;
  };
  std::vector<WaitingVertices> waitingVertices_;
  // Entries are reused, not freed, so that their lights keep their room.
  std::vector<VertexSetup> waitingSetups_;
  size_t waitingSetupCount_ = 0;
  std::vector<size_t> pieceStart_;
  // A list of set-up triangles, their boxes' area and union, and, when bins
  // are used, each bin's triangles (binned[binStart[b], binStart[b + 1])).
  struct SetupOutput {
    std::vector<Triangle> triangles;
    uint64_t area = 0;
    double rows = 0;  // the sum of each box's area times its middle row, twice
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::vector<uint32_t> binStart, binned, binFill;
  };
  // [0]: the triangles draws set up at once; [1 + c]: chunk c of those that
  // waited. Waiting for the draw of the queue, in that order.
  std::vector<SetupOutput> setupOutputs_;
  size_t setUpAtOnce_ = 0;  // triangles of the queue its draws set up at once
  size_t lastQueue_ = 0;    // triangles the last queue drawn had
  // The calling thread, which draws the bins from the top, takes the
  // queue's vertex pieces and setup chunks from the end when the last
  // queue's later triangles lay higher on the screen than its earlier
  // ones: then it mostly draws what it set up, from its own cache.
  bool setupFromEnd_ = false;
  std::vector<uint32_t> busyBins_;  // the bins with triangles or clears to do, top to bottom
  // Clears that came while frames were shared, in order, before every queued
  // draw: each bin fills its own rows of them just before it draws, so the
  // thread that draws rows has them in its cache.
  std::vector<FrameBuffer::ClearFill> waitingClears_;
  std::vector<uint32_t> presentPixels_;
  // The previous present's window and rectangles, and the serial the window
  // system gave it: a present of the same unscaled block sends only what
  // changed since.
  HWND presentWindow_ = nullptr;
  RECT presentSrc_{}, presentDst_{};
  PresentBlock presentBlock_{};
  bool presentScaled_ = true;
  unsigned long long presentSerial_ = 0;
};

}  // namespace vokd3d8

#endif  // VOK_D3D8_DEVICE_H
