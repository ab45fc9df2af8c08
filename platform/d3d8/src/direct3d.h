// IDirect3D8: the adapter (one, the display) and device creation.
#ifndef VOK_D3D8_DIRECT3D_H
#define VOK_D3D8_DIRECT3D_H

#include <d3d8.h>

#include <atomic>
#include <string>

namespace vokd3d8 {

// Reference-counted COM object that answers adapter queries and acts as the factory for devices.
// It is born holding one reference for its creator, and the Release that brings the count to zero
// deletes it, so it must be created with new. Modes, formats and capabilities can be asked for in
// any order before CreateDevice.
class Direct3D final : public IDirect3D8 {
 public:
  Direct3D();

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT RegisterSoftwareDevice(void* initializeFunction) override;
  UINT GetAdapterCount() override;
  HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* identifier) override;
  UINT GetAdapterModeCount(UINT adapter) override;
  HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode) override;
  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) override;
  HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE checkType, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                          BOOL windowed) override;
  HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, DWORD usage,
                            D3DRESOURCETYPE rType, D3DFORMAT checkFormat) override;
  HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT surfaceFormat, BOOL windowed,
                                     D3DMULTISAMPLE_TYPE multiSampleType) override;
  HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                 D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) override;
  HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS8* caps) override;
  HMONITOR GetAdapterMonitor(UINT adapter) override;
  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
                       D3DPRESENT_PARAMETERS* presentationParameters,
                       IDirect3DDevice8** returnedDeviceInterface) override;

  // The reference is valid only while the object lives; copy the string to keep it past the last
  // Release.
  const std::string& name() const { return name_; }

 private:
  // Atomic so that, when several threads release at once, exactly one of them sees zero and
  // deletes the object.
  std::atomic<ULONG> ref_{1};
  // Set once in the constructor and passed by address to each trace line this object writes.
  std::string name_;
};

// The capabilities of the reference device.
void FillCaps(D3DCAPS8& caps);

}  // namespace vokd3d8

#endif  // VOK_D3D8_DIRECT3D_H
