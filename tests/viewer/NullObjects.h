// Generated once from the platform headers: objects whose every method does
// nothing and fails, for tests to derive from and override what they watch.
#ifndef VOK_TESTS_NULLOBJECTS_H
#define VOK_TESTS_NULLOBJECTS_H

#include <d3d8.h>
#include <d3dx8.h>

// Gives tests concrete Direct3D 8 objects that need no graphics driver: calls that return HRESULT
// fail, calls that return a count or handle give zero, and void calls do nothing. The four classes
// are independent of each other and keep no state but a reference count. A test derives from one
// and overrides the calls it cares about, and the rest keep failing quietly. No method writes
// through its pointer arguments, so a caller sees its own output variables unchanged after a call.
class NullDirect3D : public IDirect3D8 {
 public:
  // Fails without setting the output pointer to null, so calling code has to test the result and
  // not the pointer.
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++refs; }
  // Reaching zero does not delete the object. Its lifetime is that of the ordinary C++ variable,
  // so a test can keep it on the stack or as a fixture member and still hand it to code that
  // releases it.
  ULONG Release() override { return --refs; }
  HRESULT RegisterSoftwareDevice(void*) override { return D3DERR_INVALIDCALL; }
  // Empty braces make a zero of the return type. With zero adapters, a loop over the adapters runs
  // no passes and never reaches the failing calls below.
  UINT GetAdapterCount() override { return {}; }
  HRESULT GetAdapterIdentifier(UINT, DWORD, D3DADAPTER_IDENTIFIER8*) override { return D3DERR_INVALIDCALL; }
  // Zero modes for any adapter number, which agrees with EnumAdapterModes refusing every index.
  UINT GetAdapterModeCount(UINT) override { return {}; }
  HRESULT EnumAdapterModes(UINT, UINT, D3DDISPLAYMODE*) override { return D3DERR_INVALIDCALL; }
  HRESULT GetAdapterDisplayMode(UINT, D3DDISPLAYMODE*) override { return D3DERR_INVALIDCALL; }
  HRESULT CheckDeviceType(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, BOOL) override { return D3DERR_INVALIDCALL; }
  HRESULT CheckDeviceFormat(UINT, D3DDEVTYPE, D3DFORMAT, DWORD, D3DRESOURCETYPE, D3DFORMAT) override { return D3DERR_INVALIDCALL; }
  HRESULT CheckDeviceMultiSampleType(UINT, D3DDEVTYPE, D3DFORMAT, BOOL, D3DMULTISAMPLE_TYPE) override { return D3DERR_INVALIDCALL; }
  HRESULT CheckDepthStencilMatch(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, D3DFORMAT) override { return D3DERR_INVALIDCALL; }
  HRESULT GetDeviceCaps(UINT, D3DDEVTYPE, D3DCAPS8*) override { return D3DERR_INVALIDCALL; }
  // The same empty braces give a null handle here, since HMONITOR is a pointer type.
  HMONITOR GetAdapterMonitor(UINT) override { return {}; }
  // No device ever comes from this object. A test that needs one makes it separately and hands it
  // to the code under test, as the frame tests do with theApp.device.
  HRESULT CreateDevice(UINT, D3DDEVTYPE, HWND, DWORD, D3DPRESENT_PARAMETERS*, IDirect3DDevice8**) override { return D3DERR_INVALIDCALL; }
  // Starts at one, as for a COM object just handed to its first owner. AddRef then returns 2 and
  // the matching Release returns 1. It is public, so a test can read it to see whether the calls
  // balanced. The type is unsigned, so a Release at zero wraps to the largest value instead of
  // going negative.
  ULONG refs = 1;
};

// The base of RecordingDevice and LoggedDevice. A call that a derived class does not override
// still lands here and fails without leaving any trace in a log. When the drawing code starts to
// use another device method, the recorder therefore needs an override for it, or the call is
// refused and the expected log lines do not show it.
class NullDevice : public IDirect3DDevice8 {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  // This is neither D3D_OK nor one of the lost-device codes, so code that waits for
  // D3DERR_DEVICENOTRESET before it calls Reset will not see that state unless a test overrides
  // this method.
  HRESULT TestCooperativeLevel() override { return D3DERR_INVALIDCALL; }
  UINT GetAvailableTextureMem() override { return {}; }
  HRESULT ResourceManagerDiscardBytes(DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT GetDirect3D(IDirect3D8**) override { return D3DERR_INVALIDCALL; }
  HRESULT GetDeviceCaps(D3DCAPS8*) override { return D3DERR_INVALIDCALL; }
  HRESULT GetDisplayMode(D3DDISPLAYMODE*) override { return D3DERR_INVALIDCALL; }
  HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS*) override { return D3DERR_INVALIDCALL; }
  HRESULT SetCursorProperties(UINT, UINT, IDirect3DSurface8*) override { return D3DERR_INVALIDCALL; }
  // Returns void, so the caller cannot learn that nothing happened. The same holds for the two
  // gamma ramp methods.
  void SetCursorPosition(UINT, UINT, DWORD) override { }
  BOOL ShowCursor(BOOL) override { return {}; }
  HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS*, IDirect3DSwapChain8**) override { return D3DERR_INVALIDCALL; }
  // Fails by default, so a test of the recovery path has to override it. RecordingDevice does so
  // and logs the back buffer size.
  HRESULT Reset(D3DPRESENT_PARAMETERS*) override { return D3DERR_INVALIDCALL; }
  HRESULT Present(const RECT*, const RECT*, HWND, const RGNDATA*) override { return D3DERR_INVALIDCALL; }
  HRESULT GetBackBuffer(UINT, D3DBACKBUFFER_TYPE, IDirect3DSurface8**) override { return D3DERR_INVALIDCALL; }
  HRESULT GetRasterStatus(D3DRASTER_STATUS*) override { return D3DERR_INVALIDCALL; }
  void SetGammaRamp(DWORD, const D3DGAMMARAMP*) override { }
  // The caller's ramp keeps whatever it held before the call, so it must be filled beforehand if
  // it is read afterwards.
  void GetGammaRamp(D3DGAMMARAMP*) override { }
  // As with the other Create methods, the output pointer is left alone. A caller that ignores the
  // result and starts from an uninitialised pointer would go on to use garbage.
  HRESULT CreateTexture(UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DTexture8**) override { return D3DERR_INVALIDCALL; }
  HRESULT CreateVolumeTexture(UINT, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DVolumeTexture8**) override { return D3DERR_INVALIDCALL; }
  HRESULT CreateCubeTexture(UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DCubeTexture8**) override { return D3DERR_INVALIDCALL; }
  HRESULT CreateVertexBuffer(UINT, DWORD, DWORD, D3DPOOL, IDirect3DVertexBuffer8**) override { return D3DERR_INVALIDCALL; }
  HRESULT CreateIndexBuffer(UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DIndexBuffer8**) override { return D3DERR_INVALIDCALL; }
  HRESULT CreateRenderTarget(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, BOOL, IDirect3DSurface8**) override { return D3DERR_INVALIDCALL; }
  HRESULT CreateDepthStencilSurface(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, IDirect3DSurface8**) override { return D3DERR_INVALIDCALL; }
  HRESULT CreateImageSurface(UINT, UINT, D3DFORMAT, IDirect3DSurface8**) override { return D3DERR_INVALIDCALL; }
  HRESULT CopyRects(IDirect3DSurface8*, const RECT*, UINT, IDirect3DSurface8*, const POINT*) override { return D3DERR_INVALIDCALL; }
  HRESULT UpdateTexture(IDirect3DBaseTexture8*, IDirect3DBaseTexture8*) override { return D3DERR_INVALIDCALL; }
  HRESULT GetFrontBuffer(IDirect3DSurface8*) override { return D3DERR_INVALIDCALL; }
  HRESULT SetRenderTarget(IDirect3DSurface8*, IDirect3DSurface8*) override { return D3DERR_INVALIDCALL; }
  // No surface is handed out and no reference is added, so a caller that saves the render target
  // to restore it later has nothing to release.
  HRESULT GetRenderTarget(IDirect3DSurface8**) override { return D3DERR_INVALIDCALL; }
  HRESULT GetDepthStencilSurface(IDirect3DSurface8**) override { return D3DERR_INVALIDCALL; }
  // Code that checks this result skips its drawing on a plain NullDevice. Tests that need to get
  // past this point use RecordingDevice, which answers D3D_OK by default.
  HRESULT BeginScene() override { return D3DERR_INVALIDCALL; }
  HRESULT EndScene() override { return D3DERR_INVALIDCALL; }
  HRESULT Clear(DWORD, const D3DRECT*, DWORD, D3DCOLOR, float, DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*) override { return D3DERR_INVALIDCALL; }
  // Nothing set through SetTransform can be read back here. RecordingDevice keeps the matrices in
  // its own map but does not override this getter, so tests read the map directly.
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE, D3DMATRIX*) override { return D3DERR_INVALIDCALL; }
  // Not overridden by the recorder, so a matrix changed this way would reach neither its log nor
  // its transforms map.
  HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*) override { return D3DERR_INVALIDCALL; }
  HRESULT SetViewport(const D3DVIEWPORT8*) override { return D3DERR_INVALIDCALL; }
  HRESULT GetViewport(D3DVIEWPORT8*) override { return D3DERR_INVALIDCALL; }
  HRESULT SetMaterial(const D3DMATERIAL8*) override { return D3DERR_INVALIDCALL; }
  HRESULT GetMaterial(D3DMATERIAL8*) override { return D3DERR_INVALIDCALL; }
  HRESULT SetLight(DWORD, const D3DLIGHT8*) override { return D3DERR_INVALIDCALL; }
  HRESULT GetLight(DWORD, D3DLIGHT8*) override { return D3DERR_INVALIDCALL; }
  HRESULT LightEnable(DWORD, BOOL) override { return D3DERR_INVALIDCALL; }
  HRESULT GetLightEnable(DWORD, BOOL*) override { return D3DERR_INVALIDCALL; }
  HRESULT SetClipPlane(DWORD, const float*) override { return D3DERR_INVALIDCALL; }
  HRESULT GetClipPlane(DWORD, float*) override { return D3DERR_INVALIDCALL; }
  HRESULT SetRenderState(D3DRENDERSTATETYPE, DWORD) override { return D3DERR_INVALIDCALL; }
  // Fails even on RecordingDevice, which stores the states it is given but leaves this getter as
  // it is. Code that saves and restores render states would get no old value from it.
  HRESULT GetRenderState(D3DRENDERSTATETYPE, DWORD*) override { return D3DERR_INVALIDCALL; }
  HRESULT BeginStateBlock() override { return D3DERR_INVALIDCALL; }
  // The token stays unwritten, so there is no state block for the caller to apply or delete later.
  HRESULT EndStateBlock(DWORD*) override { return D3DERR_INVALIDCALL; }
  HRESULT ApplyStateBlock(DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT CaptureStateBlock(DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT DeleteStateBlock(DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE, DWORD*) override { return D3DERR_INVALIDCALL; }
  HRESULT SetClipStatus(const D3DCLIPSTATUS8*) override { return D3DERR_INVALIDCALL; }
  HRESULT GetClipStatus(D3DCLIPSTATUS8*) override { return D3DERR_INVALIDCALL; }
  HRESULT GetTexture(DWORD, IDirect3DBaseTexture8**) override { return D3DERR_INVALIDCALL; }
  // The texture is neither stored nor given an extra reference, so passing one in does not change
  // its count.
  HRESULT SetTexture(DWORD, IDirect3DBaseTexture8*) override { return D3DERR_INVALIDCALL; }
  HRESULT GetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD*) override { return D3DERR_INVALIDCALL; }
  HRESULT SetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT ValidateDevice(DWORD*) override { return D3DERR_INVALIDCALL; }
  HRESULT GetInfo(DWORD, void*, DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT SetPaletteEntries(UINT, const PALETTEENTRY*) override { return D3DERR_INVALIDCALL; }
  HRESULT GetPaletteEntries(UINT, PALETTEENTRY*) override { return D3DERR_INVALIDCALL; }
  HRESULT SetCurrentTexturePalette(UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT GetCurrentTexturePalette(UINT*) override { return D3DERR_INVALIDCALL; }
  // The draw calls on the device are not recorded by RecordingDevice. Drawing shows up in the log
  // through RecordingMesh and its DrawSubset instead.
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE, UINT, UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE, UINT, UINT, UINT, UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE, UINT, const void*, UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE, UINT, UINT, UINT, const void*, D3DFORMAT, const void*, UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT ProcessVertices(UINT, UINT, UINT, IDirect3DVertexBuffer8*, DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT CreateVertexShader(const DWORD*, const DWORD*, DWORD*, DWORD) override { return D3DERR_INVALIDCALL; }
  // Direct3D 8 also takes vertex format codes through this call, so setting a plain format fails
  // here too, and the recorder does not log it.
  HRESULT SetVertexShader(DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT GetVertexShader(DWORD*) override { return D3DERR_INVALIDCALL; }
  HRESULT DeleteVertexShader(DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT SetVertexShaderConstant(DWORD, const void*, DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT GetVertexShaderConstant(DWORD, void*, DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT GetVertexShaderDeclaration(DWORD, void*, DWORD*) override { return D3DERR_INVALIDCALL; }
  HRESULT GetVertexShaderFunction(DWORD, void*, DWORD*) override { return D3DERR_INVALIDCALL; }
  // Holds no reference to the buffer, so the caller's own reference is the only one that counts.
  HRESULT SetStreamSource(UINT, IDirect3DVertexBuffer8*, UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT GetStreamSource(UINT, IDirect3DVertexBuffer8**, UINT*) override { return D3DERR_INVALIDCALL; }
  HRESULT SetIndices(IDirect3DIndexBuffer8*, UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT GetIndices(IDirect3DIndexBuffer8**, UINT*) override { return D3DERR_INVALIDCALL; }
  HRESULT CreatePixelShader(const DWORD*, DWORD*) override { return D3DERR_INVALIDCALL; }
  HRESULT SetPixelShader(DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT GetPixelShader(DWORD*) override { return D3DERR_INVALIDCALL; }
  HRESULT DeletePixelShader(DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT SetPixelShaderConstant(DWORD, const void*, DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT GetPixelShaderConstant(DWORD, void*, DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT GetPixelShaderFunction(DWORD, void*, DWORD*) override { return D3DERR_INVALIDCALL; }
  HRESULT DrawRectPatch(UINT, const float*, const D3DRECTPATCH_INFO*) override { return D3DERR_INVALIDCALL; }
  HRESULT DrawTriPatch(UINT, const float*, const D3DTRIPATCH_INFO*) override { return D3DERR_INVALIDCALL; }
  HRESULT DeletePatch(UINT) override { return D3DERR_INVALIDCALL; }
  // Separate from the count of any Direct3D object, since the device holds no link to a parent:
  // releasing one never touches the other.
  ULONG refs = 1;
};

// A texture with no levels and no storage. It serves as a distinct non-null pointer to pass
// around, for code that only binds textures and never reads them.
class NullTexture : public IDirect3DTexture8 {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT GetDevice(IDirect3DDevice8**) override { return D3DERR_INVALIDCALL; }
  HRESULT SetPrivateData(REFGUID, const void*, DWORD, DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT GetPrivateData(REFGUID, void*, DWORD*) override { return D3DERR_INVALIDCALL; }
  HRESULT FreePrivateData(REFGUID) override { return D3DERR_INVALIDCALL; }
  DWORD SetPriority(DWORD) override { return {}; }
  DWORD GetPriority() override { return {}; }
  void PreLoad() override { }
  // Zero is not the value of any listed resource type, so code that switches on the type will not
  // treat this object as a texture unless a test overrides the method.
  D3DRESOURCETYPE GetType() override { return {}; }
  DWORD SetLOD(DWORD) override { return {}; }
  DWORD GetLOD() override { return {}; }
  // Zero levels means a loop over the levels does nothing, in line with GetLevelDesc and LockRect
  // failing for every level.
  DWORD GetLevelCount() override { return {}; }
  HRESULT GetLevelDesc(UINT, D3DSURFACE_DESC*) override { return D3DERR_INVALIDCALL; }
  HRESULT GetSurfaceLevel(UINT, IDirect3DSurface8**) override { return D3DERR_INVALIDCALL; }
  // The locked rectangle keeps its old contents, so its pitch and bits pointer must not be used
  // after this failure.
  HRESULT LockRect(UINT, D3DLOCKED_RECT*, const RECT*, DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT UnlockRect(UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT AddDirtyRect(const RECT*) override { return D3DERR_INVALIDCALL; }
  ULONG refs = 1;
};

// A mesh with no faces, vertices or buffers, whose draw call fails. RecordingMesh overrides just
// DrawSubset and GetFVF, so code that asks for anything else of a recorded mesh meets these
// answers.
class NullMesh : public ID3DXMesh {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT DrawSubset(DWORD) override { return D3DERR_INVALIDCALL; }
  DWORD GetNumFaces() override { return {}; }
  DWORD GetNumVertices() override { return {}; }
  // Zero describes a vertex with no fields at all. Code that picks a path by testing for normals
  // or texture coordinates finds neither bit set.
  DWORD GetFVF() override { return {}; }
  HRESULT GetDeclaration(DWORD*) override { return D3DERR_INVALIDCALL; }
  DWORD GetOptions() override { return {}; }
  HRESULT GetDevice(LPDIRECT3DDEVICE8*) override { return D3DERR_INVALIDCALL; }
  // No clone is made and the output pointer is untouched, so code that clones a mesh to add
  // normals must keep using the mesh it already has.
  HRESULT CloneMeshFVF(DWORD, DWORD, LPDIRECT3DDEVICE8, LPD3DXMESH*) override { return D3DERR_INVALIDCALL; }
  HRESULT CloneMesh(DWORD, const DWORD*, LPDIRECT3DDEVICE8, LPD3DXMESH*) override { return D3DERR_INVALIDCALL; }
  HRESULT GetVertexBuffer(LPDIRECT3DVERTEXBUFFER8*) override { return D3DERR_INVALIDCALL; }
  HRESULT GetIndexBuffer(LPDIRECT3DINDEXBUFFER8*) override { return D3DERR_INVALIDCALL; }
  // The data pointer is not written, so vertices cannot be read or changed through this object. A
  // test that needs real vertices has to supply its own storage in an override.
  HRESULT LockVertexBuffer(DWORD, BYTE**) override { return D3DERR_INVALIDCALL; }
  HRESULT UnlockVertexBuffer() override { return D3DERR_INVALIDCALL; }
  HRESULT LockIndexBuffer(DWORD, BYTE**) override { return D3DERR_INVALIDCALL; }
  HRESULT UnlockIndexBuffer() override { return D3DERR_INVALIDCALL; }
  HRESULT GetAttributeTable(D3DXATTRIBUTERANGE*, DWORD*) override { return D3DERR_INVALIDCALL; }
  HRESULT ConvertPointRepsToAdjacency(const DWORD*, DWORD*) override { return D3DERR_INVALIDCALL; }
  HRESULT ConvertAdjacencyToPointReps(const DWORD*, DWORD*) override { return D3DERR_INVALIDCALL; }
  HRESULT GenerateAdjacency(FLOAT, DWORD*) override { return D3DERR_INVALIDCALL; }
  HRESULT LockAttributeBuffer(DWORD, DWORD**) override { return D3DERR_INVALIDCALL; }
  HRESULT UnlockAttributeBuffer() override { return D3DERR_INVALIDCALL; }
  // Fails before any output is written, so the adjacency, remap and mesh arguments all keep their
  // old values.
  HRESULT Optimize(DWORD, const DWORD*, DWORD*, DWORD*, LPD3DXBUFFER*, LPD3DXMESH*) override { return D3DERR_INVALIDCALL; }
  HRESULT OptimizeInplace(DWORD, const DWORD*, DWORD*, DWORD*, LPD3DXBUFFER*) override { return D3DERR_INVALIDCALL; }
  ULONG refs = 1;
};

#endif  // VOK_TESTS_NULLOBJECTS_H
