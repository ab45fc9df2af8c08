// Runs one scene: a window with a 256 x 256 client area, a windowed device
// for it (hardware, then software vertex processing, then the reference
// device, the order the viewer tries), and the back buffer read back through
// an image surface, since a front buffer cannot be read on every platform.
#include "scene.h"

namespace conformance {
namespace {

// Shared by registration, window creation and both unregister calls in RunScene, so the name has
// to match in all of them.
const char kClassName[] = "VokConformanceScene";

LRESULT CALLBACK SceneWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Registers the class on each call, so it depends on RunScene having unregistered it after the
// previous scene: registering a name that still exists fails, and the result is null.
HWND CreateSceneWindow() {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = SceneWndProc;
  wc.hInstance = instance;
  wc.lpszClassName = kClassName;
  if (!RegisterClassExA(&wc)) return nullptr;
  RECT rect = {0, 0, kSceneSize, kSceneSize};
  // Grows the client rectangle by borders and caption. Left and top go negative, so the outer size
  // has to be taken as differences, not as right and bottom.
  AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);
  HWND hwnd = CreateWindowExA(0, kClassName, "conformance", WS_OVERLAPPEDWINDOW, 0, 0, rect.right - rect.left,
                              rect.bottom - rect.top, nullptr, nullptr, instance, nullptr);
  if (!hwnd) return nullptr;
  ShowWindow(hwnd, SW_SHOWNORMAL);
  UpdateWindow(hwnd);
  PumpMessages();
  return hwnd;
}

// On failure run.d3d tells RunScene which step failed: null means no Direct3D object, non-null
// means that no device type was accepted. RunScene releases whatever was made.
bool CreateSceneDevice(SceneRun& run, bool copySwap) {
  run.d3d = Direct3DCreate8(D3D_SDK_VERSION);
  if (!run.d3d) return false;
  D3DPRESENT_PARAMETERS& pp = run.params;
  pp = D3DPRESENT_PARAMETERS{};
  pp.BackBufferWidth = kSceneSize;
  pp.BackBufferHeight = kSceneSize;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.BackBufferCount = 1;
  pp.SwapEffect = copySwap ? D3DSWAPEFFECT_COPY : D3DSWAPEFFECT_DISCARD;
  pp.hDeviceWindow = run.window;
  pp.Windowed = TRUE;
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = D3DFMT_D16;
  const struct {
    D3DDEVTYPE type;
    DWORD flags;
  } tries[] = {{D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING},
               {D3DDEVTYPE_HAL, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
               {D3DDEVTYPE_REF, D3DCREATE_SOFTWARE_VERTEXPROCESSING}};
  for (const auto& t : tries) {
    // CreateDevice may write into the parameters it is given. A fresh copy gives each try the same
    // request and leaves run.params as asked for, ready for a scene that calls Reset.
    D3DPRESENT_PARAMETERS copy = pp;
    if (SUCCEEDED(run.d3d->CreateDevice(D3DADAPTER_DEFAULT, t.type, run.window, t.flags, &copy, &run.device))) {
      run.deviceType = t.type;
      return true;
    }
    run.device = nullptr;
  }
  return false;
}

}  // namespace

void PumpMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

bool ReadBackBuffer(IDirect3DDevice8* device, Image& image) {
  IDirect3DSurface8* back = nullptr;
  if (FAILED(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back)) || !back) return false;
  D3DSURFACE_DESC desc{};
  bool ok = SUCCEEDED(back->GetDesc(&desc));
  IDirect3DSurface8* copy = nullptr;
  ok = ok && SUCCEEDED(device->CreateImageSurface(desc.Width, desc.Height, desc.Format, &copy)) && copy;
  // CopyRects neither converts nor stretches, which is why the image surface takes its size and
  // format from the back buffer's description.
  ok = ok && SUCCEEDED(device->CopyRects(back, nullptr, 0, copy, nullptr));
  D3DLOCKED_RECT locked{};
  if (ok && SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
    image.width = int(desc.Width);
    image.height = int(desc.Height);
    image.pixels.assign(size_t(desc.Width) * desc.Height, 0);
    for (UINT y = 0; y < desc.Height; ++y) {
      // Rows are Pitch bytes apart, which can be more than width * 4, so each row start is
      // computed from the pitch.
      const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch);
      for (UINT x = 0; x < desc.Width; ++x) {
        uint32_t value;
        memcpy(&value, row + size_t(x) * 4, 4);
        // The top byte is alpha or undefined filler; clearing it keeps it out of the comparison.
        image.pixels[size_t(y) * desc.Width + x] = value & 0x00FFFFFFu;
      }
    }
    copy->UnlockRect();
  } else {
    ok = false;
  }
  // GetBackBuffer added a reference, and a back buffer reference still held would make a later
  // Reset fail, so both surfaces are released on success and failure alike.
  if (copy) copy->Release();
  back->Release();
  return ok && (desc.Format == D3DFMT_X8R8G8B8 || desc.Format == D3DFMT_A8R8G8B8);
}

// Writes `image` only on success and `usedType` as soon as a device exists, even if the scene then
// fails.
bool RunScene(const SceneInfo& scene, Image& image, std::string& error, D3DDEVTYPE* usedType) {
  SceneRun run;
  run.window = CreateSceneWindow();
  if (!run.window) {
    UnregisterClassA(kClassName, GetModuleHandleA(nullptr));
    error = "no window";
    return false;
  }
  bool ok = CreateSceneDevice(run, scene.copySwap);
  if (!ok) {
    error = run.d3d ? "no device" : "Direct3DCreate8 failed";
  } else {
    if (usedType) *usedType = run.deviceType;
    ok = scene.run(run);
    if (!ok) error = "a device call failed";
    // A scene that set resultFilled keeps its own picture, which may be empty: the driver takes
    // width 0 to mean that the image was captured externally.
    if (ok && !run.resultFilled) {
      ok = ReadBackBuffer(run.device, run.result);
      if (!ok) error = "back buffer read failed";
    }
    if (ok) image = run.result;
  }
  // Teardown runs in reverse order of creation. The class goes last because it cannot be
  // unregistered while a window of it exists.
  if (run.device) run.device->Release();
  if (run.d3d) run.d3d->Release();
  ShowWindow(run.window, SW_HIDE);
  DestroyWindow(run.window);
  PumpMessages();
  UnregisterClassA(kClassName, GetModuleHandleA(nullptr));
  return ok;
}

// The pointer refers to an element of the static list, so it stays valid and must not be freed. An
// unknown name gives null.
const SceneInfo* FindScene(const std::string& name) {
  for (const SceneInfo& s : AllScenes())
    if (name == s.name) return &s;
  return nullptr;
}

}  // namespace conformance
