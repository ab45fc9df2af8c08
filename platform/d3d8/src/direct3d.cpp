// IDirect3D8 and the library's entry, Direct3DCreate8. One adapter: the
// display, in X8R8G8B8. Only the reference device exists; HAL requests fail
// with D3DERR_NOTAVAILABLE.
#include "direct3d.h"

#include <vok_log.h>
#include <vok_platform.h>

#include <cstdio>
#include <cstring>

#include "device.h"
#include "trace.h"

namespace vokd3d8 {

namespace {

// Answers a program's questions about the single adapter, creates devices, and supplies the
// exported function that makes the root object. The checking methods share one shape: an ordered
// chain of tests picks an HRESULT, outputs are filled on the accepting branch, and one trace line
// records the arguments and the result. Direct3DCreate8 opens the trace and constructs the object
// with one reference; CreateDevice builds a Device through it, and Release deletes it when the
// count reaches zero. Between calls the object keeps just that count and its trace name, so
// queries need no particular order.
const char* BehaviorName(DWORD flags) {
  static thread_local char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", flags);
  return buf;
}

// Null gets fixed text because what %p prints for a null pointer differs between C libraries.
std::string Window(HWND hwnd) {
  if (!hwnd) return "NULL";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%p", static_cast<void*>(hwnd));
  return buf;
}

bool IsDisplayFormat(D3DFORMAT f) { return f == D3DFMT_X8R8G8B8; }
// Back buffers may also carry alpha, which the display format may not. CheckDepthStencilMatch uses
// this same test for render targets, so widening it changes both answers.
bool IsBackBufferFormat(D3DFORMAT f) { return f == D3DFMT_X8R8G8B8 || f == D3DFMT_A8R8G8B8; }

}  // namespace

Direct3D::Direct3D() : name_(trace::NewObjectName("d3d")) {}

HRESULT Direct3D::QueryInterface(REFIID riid, void** object) {
  HRESULT hr = E_NOINTERFACE;
  if (!object) {
    hr = E_POINTER;
  } else if (riid == IID_IUnknown || riid == IID_IDirect3D8) {
    // The reference is taken before the pointer is handed out, so the caller owes a matching
    // Release. With tracing on, AddRef writes its own line ahead of the QueryInterface line.
    AddRef();
    *object = this;
    hr = S_OK;
  } else {
    *object = nullptr;
  }
  if (trace::On()) trace::Line(&name_, "QueryInterface").Arg("<iid>").Result(hr);
  return hr;
}

ULONG Direct3D::AddRef() {
  // The result of the atomic increment is kept rather than reading ref_ again, so the count traced
  // and returned belongs to this call even when threads race.
  const ULONG n = ++ref_;
  if (trace::On()) trace::Line(&name_, "AddRef").Count(n);
  return n;
}

ULONG Direct3D::Release() {
  const ULONG n = --ref_;
  // Tracing has to come before the delete below because the line reads name_. The count returned
  // afterwards is a local, so it outlives the object.
  if (trace::On()) {
    trace::Line(&name_, "Release").Count(n);
    trace::Flush();
  }
  if (n == 0) delete this;
  return n;
}

HRESULT Direct3D::RegisterSoftwareDevice(void*) {
  if (trace::On()) trace::Line(&name_, "RegisterSoftwareDevice").Arg("<data>").Result(E_NOTIMPL);
  return E_NOTIMPL;
}

UINT Direct3D::GetAdapterCount() {
  if (trace::On()) trace::Line(&name_, "GetAdapterCount").Count(1);
  return 1;
}

HRESULT Direct3D::GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* id) {
  HRESULT hr = D3D_OK;
  if (adapter != 0 || !id) {
    hr = D3DERR_INVALIDCALL;
  } else {
    // Clearing first leaves every field except the two strings zero, including the version and
    // identifier fields. The flags argument is traced but does not affect the answer.
    std::memset(id, 0, sizeof *id);
    std::snprintf(id->Driver, sizeof id->Driver, "vokd3d8");
    std::snprintf(id->Description, sizeof id->Description, "Vok software reference device");
  }
  if (trace::On()) trace::Line(&name_, "GetAdapterIdentifier").Arg(names::Uint(adapter)).Arg(names::Hex(flags)).Result(hr);
  return hr;
}

UINT Direct3D::GetAdapterModeCount(UINT adapter) {
  // An adapter other than 0 has no modes, so a caller's loop over the count never reaches
  // EnumAdapterModes.
  const UINT n = adapter == 0 ? 1 : 0;
  if (trace::On()) trace::Line(&name_, "GetAdapterModeCount").Arg(names::Uint(adapter)).Count(n);
  return n;
}

HRESULT Direct3D::EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* m) {
  HRESULT hr = D3D_OK;
  // Mode 0 is the sole valid index, in step with the count of 1 from GetAdapterModeCount.
  if (adapter != 0 || mode != 0 || !m) {
    hr = D3DERR_INVALIDCALL;
  } else {
    VokPlatform_GetDisplaySize(&m->Width, &m->Height);
    m->RefreshRate = 60;
    m->Format = D3DFMT_X8R8G8B8;
  }
  // The mode text is built on success alone, since m may be null when the call fails.
  if (trace::On())
    trace::Line(&name_, "EnumAdapterModes").Arg(names::Uint(adapter)).Arg(names::Uint(mode))
        .Result(hr, hr == D3D_OK ? names::DisplayMode(m) : "");
  return hr;
}

// Arguments are checked before VokPlatform_ShouldFail is asked, so a bad adapter or a null pointer
// is D3DERR_INVALIDCALL whatever that function would say.
HRESULT Direct3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* m) {
  HRESULT hr = D3D_OK;
  if (adapter != 0 || !m) {
    hr = D3DERR_INVALIDCALL;
  } else if (VokPlatform_ShouldFail("GetAdapterDisplayMode")) {
    hr = D3DERR_NOTAVAILABLE;
  } else {
    // Zeroing first means the caller's old values cannot show through if the platform call leaves
    // the sizes unwritten.
    m->Width = m->Height = 0;
    VokPlatform_GetDisplaySize(&m->Width, &m->Height);
    m->RefreshRate = 60;
    m->Format = D3DFMT_X8R8G8B8;
  }
  if (trace::On())
    trace::Line(&name_, "GetAdapterDisplayMode").Arg(names::Uint(adapter))
        .Result(hr, hr == D3D_OK ? names::DisplayMode(m) : "");
  return hr;
}

HRESULT Direct3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT back, BOOL windowed) {
  HRESULT hr = D3D_OK;
  // The adapter is tested first, so a wrong adapter gives D3DERR_INVALIDCALL even when the type or
  // formats are unsupported too. D3DFMT_UNKNOWN as the back buffer format passes when windowed:
  // REF with X8R8G8B8 and UNKNOWN is D3D_OK with windowed TRUE and D3DERR_NOTAVAILABLE with FALSE.
  if (adapter != 0) hr = D3DERR_INVALIDCALL;
  else if (type != D3DDEVTYPE_REF) hr = D3DERR_NOTAVAILABLE;
  else if (!IsDisplayFormat(display) || !(IsBackBufferFormat(back) || (windowed && back == D3DFMT_UNKNOWN)))
    hr = D3DERR_NOTAVAILABLE;
  if (trace::On())
    trace::Line(&name_, "CheckDeviceType").Arg(names::Uint(adapter)).Arg(names::DeviceType(type))
        .Arg(names::Format(display)).Arg(names::Format(back)).Arg(names::Bool(windowed)).Result(hr);
  return hr;
}

HRESULT Direct3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                    D3DRESOURCETYPE rtype, D3DFORMAT check) {
  HRESULT hr = D3D_OK;
  if (adapter != 0) {
    hr = D3DERR_INVALIDCALL;
  } else if (type != D3DDEVTYPE_REF || !IsDisplayFormat(adapterFormat)) {
    hr = D3DERR_NOTAVAILABLE;
  } else if (usage & D3DUSAGE_DEPTHSTENCIL) {
    // Depth usage is settled before the resource type is looked at, so D16 passes for any rtype.
    // It also wins when the render target bit is set as well.
    hr = check == D3DFMT_D16 ? D3D_OK : D3DERR_NOTAVAILABLE;
  } else if (usage & D3DUSAGE_RENDERTARGET) {
    hr = D3DERR_NOTAVAILABLE;
  } else if (rtype == D3DRTYPE_TEXTURE || rtype == D3DRTYPE_SURFACE) {
    // These twelve formats are the ones DescribeFormat marks as supported; keep the two lists in
    // step, or a format may be promised here that cannot be stored.
    switch (check) {
      case D3DFMT_A8R8G8B8: case D3DFMT_X8R8G8B8: case D3DFMT_R5G6B5: case D3DFMT_X1R5G5B5:
      case D3DFMT_A1R5G5B5: case D3DFMT_A4R4G4B4: case D3DFMT_X4R4G4B4: case D3DFMT_DXT1: case D3DFMT_DXT2:
      case D3DFMT_DXT3: case D3DFMT_DXT4: case D3DFMT_DXT5:
        break;
      default:
        hr = D3DERR_NOTAVAILABLE;
    }
  } else {
    hr = D3DERR_NOTAVAILABLE;
  }
  if (trace::On())
    trace::Line(&name_, "CheckDeviceFormat").Arg(names::Uint(adapter)).Arg(names::DeviceType(type))
        .Arg(names::Format(adapterFormat)).Arg(names::Hex(usage)).Arg(names::Uint(rtype)).Arg(names::Format(check))
        .Result(hr);
  return hr;
}

HRESULT Direct3D::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL windowed,
                                             D3DMULTISAMPLE_TYPE samples) {
  // The format and the windowed flag are traced but do not influence the answer.
  HRESULT hr = adapter != 0 ? D3DERR_INVALIDCALL
               : (type == D3DDEVTYPE_REF && samples == D3DMULTISAMPLE_NONE) ? D3D_OK : D3DERR_NOTAVAILABLE;
  if (trace::On())
    trace::Line(&name_, "CheckDeviceMultiSampleType").Arg(names::Uint(adapter)).Arg(names::DeviceType(type))
        .Arg(names::Format(format)).Arg(names::Bool(windowed)).Arg(names::Uint(samples)).Result(hr);
  return hr;
}

HRESULT Direct3D::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT rt,
                                         D3DFORMAT ds) {
  // The adapter format is traced without being tested. For example, REF with an A8R8G8B8 target
  // and D16 depth gives D3D_OK whatever adapterFormat is.
  HRESULT hr = adapter != 0 ? D3DERR_INVALIDCALL
               : (type == D3DDEVTYPE_REF && IsBackBufferFormat(rt) && ds == D3DFMT_D16) ? D3D_OK
                                                                                      : D3DERR_NOTAVAILABLE;
  if (trace::On())
    trace::Line(&name_, "CheckDepthStencilMatch").Arg(names::Uint(adapter)).Arg(names::DeviceType(type))
        .Arg(names::Format(adapterFormat)).Arg(names::Format(rt)).Arg(names::Format(ds)).Result(hr);
  return hr;
}

HRESULT Direct3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) {
  HRESULT hr = D3D_OK;
  // The null test must come before FillCaps, which takes a reference. On failure the caller's
  // structure is left untouched.
  if (adapter != 0 || !caps) hr = D3DERR_INVALIDCALL;
  else if (type != D3DDEVTYPE_REF) hr = D3DERR_NOTAVAILABLE;
  else FillCaps(*caps);
  if (trace::On()) trace::Line(&name_, "GetDeviceCaps").Arg(names::Uint(adapter)).Arg(names::DeviceType(type)).Result(hr);
  return hr;
}

HMONITOR Direct3D::GetAdapterMonitor(UINT adapter) {
  if (trace::On()) trace::Line(&name_, "GetAdapterMonitor").Arg(names::Uint(adapter)).Count(0);
  return nullptr;
}

HRESULT Direct3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behavior,
                               D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** out) {
  // This has to run before the first trace::On() below, which decides whether the parameters are
  // captured.
  trace::OpenFromEnvironment();
  // The text is taken before Device::Create receives the pointer, so the trace shows the
  // parameters as the caller passed them.
  const std::string paramsIn = trace::On() ? names::PresentParameters(params) : std::string();
  HRESULT hr = D3D_OK;
  Device* device = nullptr;
  // Other behavior bits are masked off so that the comparisons below see just the processing kind.
  // Software (0x20) combined with hardware (0x40) gives 0x60, which equals none of the three flags
  // and is rejected, as is 0.
  const DWORD vp = behavior & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                               D3DCREATE_MIXED_VERTEXPROCESSING);
  // Cleared before any check, so a caller that ignores the HRESULT finds null instead of a stale
  // pointer.
  if (out) *out = nullptr;
  if (adapter != 0 || !params || !out) {
    hr = D3DERR_INVALIDCALL;
  } else if (vp != D3DCREATE_SOFTWARE_VERTEXPROCESSING && vp != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
             vp != D3DCREATE_MIXED_VERTEXPROCESSING) {
    hr = D3DERR_INVALIDCALL;  // exactly one kind of vertex processing
  } else if (type == D3DDEVTYPE_HAL) {
    const bool hw = vp != D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    // The return value is not needed because HAL is refused either way. Mixed processing counts as
    // HAL-HW here.
    VokPlatform_ShouldFail(hw ? "CreateDevice:HAL-HW" : "CreateDevice:HAL-SW");
    hr = D3DERR_NOTAVAILABLE;  // no hardware device
  } else if (type != D3DDEVTYPE_REF) {
    // Types other than HAL and REF are an invalid call here, whereas CheckDeviceType answers
    // D3DERR_NOTAVAILABLE for them.
    hr = D3DERR_INVALIDCALL;
  } else if (VokPlatform_ShouldFail("CreateDevice:REF")) {
    hr = D3DERR_NOTAVAILABLE;
  } else if (vp != D3DCREATE_SOFTWARE_VERTEXPROCESSING) {
    // This device does not report D3DDEVCAPS_HWTRANSFORMANDLIGHT, so hardware
    // and mixed vertex processing fail as the platform fails them without it.
    hr = D3DERR_INVALIDCALL;
  } else {
    // Create reports its outcome through hr as well as the pointer; the output stays null unless a
    // device came back.
    device = Device::Create(this, focus, behavior, type, params, &hr);
    if (device) *out = device;
  }
  if (trace::On())
    trace::Line(&name_, "CreateDevice").Arg(names::Uint(adapter)).Arg(names::DeviceType(type)).Arg(Window(focus))
        .Arg(BehaviorName(behavior)).Arg(paramsIn).Result(hr, device ? device->name() : "");
  // BehaviorName reuses one buffer per thread, so a second call with other flags in the same
  // statement would overwrite the first text. The temporary strings behind c_str() last until the
  // statement ends.
  VokLog("d3d8", "CreateDevice %s, %s: %s", names::DeviceType(type).c_str(), BehaviorName(behavior),
         names::Result(hr).c_str());
  return hr;
}

void FillCaps(D3DCAPS8& c) {
  // Whatever is not assigned below reads as zero, which callers take as unsupported.
  std::memset(&c, 0, sizeof c);
  c.DeviceType = D3DDEVTYPE_REF;
  c.AdapterOrdinal = 0;
  c.PresentationIntervals = 0x80000000u | 1;  // IMMEDIATE | ONE
  // Capability bits beyond the texture caps are left clear: the device does
  // what this file's callers need and reports nothing it has not been asked.
  c.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_MIPMAP;
  c.MaxTextureWidth = c.MaxTextureHeight = 4096;
  c.MaxTextureRepeat = 8192;
  // Equal to the largest side, so even a 4096 x 1 texture is within the limit.
  c.MaxTextureAspectRatio = 4096;
  c.MaxAnisotropy = 1;
  c.MaxVertexW = 1e10f;
  c.GuardBandLeft = c.GuardBandTop = -8192.0f;
  c.GuardBandRight = c.GuardBandBottom = 8192.0f;
  c.FVFCaps = 8;  // eight texture coordinate sets
  c.MaxTextureBlendStages = 8;
  // Eight blend stages are reported, but just one of them can have a texture at a time.
  c.MaxSimultaneousTextures = 1;
  c.MaxActiveLights = 8;
  c.MaxPrimitiveCount = 0xFFFFF;
  c.MaxVertexIndex = 0xFFFFFF;
  c.MaxStreams = 1;
  c.MaxStreamStride = 256;
  c.MaxPointSize = 1.0f;
}

}  // namespace vokd3d8

extern "C" IDirect3D8* WINAPI Direct3DCreate8(UINT sdkVersion) {
  vokd3d8::trace::OpenFromEnvironment();
  IDirect3D8* d3d = nullptr;
  // VokPlatform_ShouldFail is asked only after the version matches. The new object's initial
  // reference passes to the caller.
  if (sdkVersion == D3D_SDK_VERSION && !VokPlatform_ShouldFail("Direct3DCreate8")) d3d = new vokd3d8::Direct3D();
  if (vokd3d8::trace::On()) {
    // The downcast is valid because the pointer was set from a new Direct3D just above. No object
    // owns this call, hence the null name.
    vokd3d8::trace::Line(nullptr, "Direct3DCreate8").Arg(vokd3d8::names::Uint(sdkVersion))
        .Value(d3d ? static_cast<vokd3d8::Direct3D*>(d3d)->name() : "NULL");
  }
  // With a matching version, null can only mean VokPlatform_ShouldFail said so, because plain new
  // throws instead of returning null.
  VokLog("d3d8", "Direct3DCreate8(%u): %s", sdkVersion,
         d3d ? "created"
             : (sdkVersion != D3D_SDK_VERSION ? "failed: not the SDK version this library implements"
                                              : "failed (--fail)"));
  return d3d;
}
