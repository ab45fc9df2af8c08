// The device's lifetime, its buffers, Reset, scenes, Clear and Present.
#include "device.h"

#include <vok_log.h>
#include <vok_platform.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "buffers.h"
#include "depth_buffer.h"
#include "direct3d.h"
#include "texture.h"
#include "trace.h"

namespace vokd3d8 {

namespace {

// Formats the rectangles for the trace, so a single 640 by 480 rectangle reads "[{0 0 640 480}]"
// and a count of 0 reads "[]".
std::string RectText(const D3DRECT* r, DWORD count) {
  if (!r) return "NULL";
  std::string s = "[";
  for (DWORD i = 0; i < count && i < 16; ++i) {
    if (i) s += ' ';
    // Appended piece by piece: GCC 12 at -O3 misreads "literal" + std::string&&
    // as an overlapping copy (a false -Wrestrict).
    const LONG values[4] = {r[i].x1, r[i].y1, r[i].x2, r[i].y2};
    s += '{';
    for (int k = 0; k < 4; ++k) {
      if (k) s += ' ';
      s += std::to_string(values[k]);
    }
    s += '}';
  }
  // The loop stops at 16 rectangles to keep the trace line short; with a count of 17, sixteen are
  // written and the dots stand for the rest.
  if (count > 16) s += " ...";
  return s + "]";
}

// The parameters a windowed reference device accepts. Fills the back-buffer
// size from the window when it is 0.
HRESULT ValidateParameters(const D3DPRESENT_PARAMETERS& p, HWND focus, UINT& width, UINT& height, D3DFORMAT& format,
                           HWND& window) {
  if (!p.Windowed) return D3DERR_INVALIDCALL;  // full-screen devices are not provided
  // D3DFMT_UNKNOWN passes here and is turned into X8R8G8B8 at the end, so the format handed back
  // is one of the two real ones.
  if (p.BackBufferFormat != D3DFMT_UNKNOWN && p.BackBufferFormat != D3DFMT_X8R8G8B8 &&
      p.BackBufferFormat != D3DFMT_A8R8G8B8)
    return D3DERR_INVALIDCALL;
  // A count of 0 passes as well; Create and DoReset both store 1 for it.
  if (p.BackBufferCount > 1) return D3DERR_INVALIDCALL;  // one back buffer
  if (p.MultiSampleType != D3DMULTISAMPLE_NONE) return D3DERR_INVALIDCALL;
  // A range test that relies on the swap effects being numbered in a row from DISCARD to
  // COPY_VSYNC.
  if (p.SwapEffect < D3DSWAPEFFECT_DISCARD || p.SwapEffect > D3DSWAPEFFECT_COPY_VSYNC) return D3DERR_INVALIDCALL;
  if (p.EnableAutoDepthStencil && p.AutoDepthStencilFormat != D3DFMT_D16 &&
      p.AutoDepthStencilFormat != D3DFMT_D16_LOCKABLE)
    return D3DERR_INVALIDCALL;
  // May still be null here. That is accepted when both sizes are given, since the window is then
  // not needed to find them.
  window = p.hDeviceWindow ? p.hDeviceWindow : focus;
  width = p.BackBufferWidth;
  height = p.BackBufferHeight;
  // Each side is filled in on its own: a request of 800 by 0 with a client area of 1024 by 768
  // gives 800 by 768.
  if (width == 0 || height == 0) {
    RECT client{};
    if (!window || !GetClientRect(window, &client)) return D3DERR_INVALIDCALL;
    // A minimised window has an empty client area; the floor of 1 keeps the frame buffer from
    // being asked for a side of 0.
    if (width == 0) width = static_cast<UINT>(std::max<LONG>(1, client.right - client.left));
    if (height == 0) height = static_cast<UINT>(std::max<LONG>(1, client.bottom - client.top));
  }
  // Tested after the window has supplied missing sides, so the limit covers those too.
  if (width > 16384 || height > 16384) return D3DERR_INVALIDCALL;
  format = p.BackBufferFormat == D3DFMT_UNKNOWN ? D3DFMT_X8R8G8B8 : p.BackBufferFormat;
  return D3D_OK;
}

// Null passes, as it stands for the whole surface. With each edge within 16777216 of zero, a width
// or height is at most 33554432 either way, so the subtractions in DoPresent cannot overflow a
// 32-bit LONG.
bool RectInRange(const RECT* r) {
  constexpr LONG kLimit = 1 << 24;
  return !r || (r->left >= -kLimit && r->left <= kLimit && r->right >= -kLimit && r->right <= kLimit &&
                r->top >= -kLimit && r->top <= kLimit && r->bottom >= -kLimit && r->bottom <= kLimit);
}

// Triangles the queue holds from the start (see Device::Device).
constexpr size_t kQueuedTriangles = 8192;

// Clears that may wait at once.
constexpr size_t kMaxWaitingClears = 64;

}  // namespace

// The reference count starts at 1, which is the caller's reference. setupOutputs_ must have its
// first entry from here on, because DrawsQueued reads setupOutputs_[0] without checking the size.
Device::Device(Direct3D* d3d, HWND focus, DWORD behavior, D3DDEVTYPE type)
    : d3d_(d3d), name_(trace::NewObjectName("device")), workers_(ThisProcessPlan()) {
  creation_ = {0, type, focus, behavior};
  // Room for the triangles of a frame as most scenes draw it: a block this
  // large comes from the system as untouched pages that cost nothing until
  // used, and the first frames then fill it without moving it as it grows.
  setupOutputs_.resize(1);
  setupOutputs_[0].triangles.reserve(kQueuedTriangles);
  d3d_->AddRef();
}

// Work still queued is dropped, not drawn. The lists are emptied before UnbindAll, so that no
// waiting vertices refer to a buffer by the time its binding is given up.
Device::~Device() {
  setupOutputs_[0].triangles.clear();  // nothing is left to show them
  waitingClears_.clear();
  queuedDraws_.clear();
  assembled_.clear();
  pixelStates_.clear();
  waitingVertices_.clear();
  UnbindAll();
  backSurface_.reset();
  depthSurface_.reset();
  // Gives back the reference the constructor took, after everything else the body tears down.
  d3d_->Release();
}

Device* Device::Create(Direct3D* d3d, HWND focus, DWORD behavior, D3DDEVTYPE type, D3DPRESENT_PARAMETERS* params,
                       HRESULT* result) {
  UINT width = 0, height = 0;
  D3DFORMAT format = D3DFMT_UNKNOWN;
  HWND window = nullptr;
  *result = ValidateParameters(*params, focus, width, height, format, window);
  // Nothing has been built yet, so a refusal needs no cleaning up.
  if (FAILED(*result)) return nullptr;
  Device* device = new Device(d3d, focus, behavior, type);
  // Copies the caller's parameters, then overwrites the fields that validation settled, so later
  // readers of params_ see the real size, format and window instead of zeros.
  device->params_ = *params;
  device->params_.BackBufferWidth = width;
  device->params_.BackBufferHeight = height;
  device->params_.BackBufferFormat = format;
  device->params_.BackBufferCount = 1;
  device->params_.hDeviceWindow = window;
  if (!device->frame_.Allocate(width, height, format, params->EnableAutoDepthStencil != FALSE)) {
    *result = E_OUTOFMEMORY;
    // Deleted directly, not through Release: the caller has not seen the pointer, and the
    // destructor gives back the reference on d3d.
    delete device;
    return nullptr;
  }
  // The surfaces point at images that are members of frame_. DoReset allocates frame_ again but
  // keeps these surface objects, so the images must stay at the same address for the device's
  // lifetime.
  device->backSurface_ = std::make_unique<Surface>(device, Surface::Kind::kBackBuffer, &device->frame_.color(),
                                                   device, nullptr, 0);
  // Made even when no depth buffer was asked for; GetDepthStencilSurface checks hasDepth before
  // handing it out.
  device->depthSurface_ = std::make_unique<Surface>(device, Surface::Kind::kDepthStencil,
                                                    &device->frame_.depthImage(), device, nullptr, 0);
  // Needs the frame buffer in place, as the defaults depend on its size and on whether it has
  // depth.
  SetDefaultStates(device->state_, device->frame_.hasDepth(), width, height);
  params->BackBufferCount = 1;
  *result = D3D_OK;
  return device;
}

// Gives up the device's hold on each bound texture, vertex buffer and index buffer and empties the
// slots. Empty slots are passed over, so calling it twice does no harm.
void Device::UnbindAll() {
  for (Texture*& t : state_.textures) {
    if (t) t->Unbind();
    t = nullptr;
  }
  for (StreamSlot& s : state_.streams) {
    if (s.buffer) s.buffer->Unbind();
    s = {nullptr, 0};
  }
  if (state_.indices) state_.indices->Unbind();
  state_.indices = nullptr;
}

HRESULT Device::QueryInterface(REFIID riid, void** object) {
  HRESULT hr = E_NOINTERFACE;
  if (!object) {
    hr = E_POINTER;
  } else if (riid == IID_IUnknown || riid == IID_IDirect3DDevice8) {
    // The untraced variant, so that the trace shows one QueryInterface line without an extra
    // AddRef.
    AddRefInternal();
    *object = this;
    hr = S_OK;
  } else {
    *object = nullptr;
  }
  if (trace::On()) trace::Line(nullptr, "QueryInterface").Arg("<iid>").Result(hr);
  return hr;
}

ULONG Device::AddRef() {
  const ULONG n = ++ref_;
  if (trace::On()) trace::Line(nullptr, "AddRef").Count(n);
  return n;
}

// The count is kept in a local because the object may be gone by the return. The trace is flushed
// before the delete, as this can be the last call an application makes.
ULONG Device::Release() {
  const ULONG n = --ref_;
  if (trace::On()) {
    trace::Line(nullptr, "Release").Count(n);
    trace::Flush();
  }
  if (n == 0) delete this;
  return n;
}

void Device::ReleaseInternal() {
  if (--ref_ == 0) delete this;
}

// lost_ is set when a Reset finds default-pool textures alive and cleared by the next Reset that
// succeeds; until then the answer is D3DERR_DEVICENOTRESET.
HRESULT Device::TestCooperativeLevel() {
  const HRESULT hr = lost_ ? D3DERR_DEVICENOTRESET : D3D_OK;
  if (trace::On()) trace::Line(nullptr, "TestCooperativeLevel").Result(hr);
  return hr;
}

UINT Device::GetAvailableTextureMem() {
  // A fixed figure, 536870912 bytes, that does not go down as textures are made.
  const UINT n = 512u * 1024 * 1024;
  if (trace::On()) trace::Line(nullptr, "GetAvailableTextureMem").Count(n);
  return n;
}

HRESULT Device::ResourceManagerDiscardBytes(DWORD bytes) {
  if (trace::On()) trace::Line(nullptr, "ResourceManagerDiscardBytes").Arg(names::Uint(bytes)).Result(D3D_OK);
  return D3D_OK;
}

HRESULT Device::GetDirect3D(IDirect3D8** out) {
  HRESULT hr = D3D_OK;
  if (!out) {
    hr = D3DERR_INVALIDCALL;
  } else {
    d3d_->AddRef();
    *out = d3d_;
  }
  if (trace::On()) trace::Line(nullptr, "GetDirect3D").Result(hr, out ? d3d_->name() : "");
  return hr;
}

HRESULT Device::GetDeviceCaps(D3DCAPS8* caps) {
  HRESULT hr = D3D_OK;
  if (!caps) hr = D3DERR_INVALIDCALL;
  else FillCaps(*caps);
  if (trace::On()) trace::Line(nullptr, "GetDeviceCaps").Result(hr);
  return hr;
}

HRESULT Device::GetDisplayMode(D3DDISPLAYMODE* mode) {
  HRESULT hr = D3D_OK;
  if (!mode) {
    hr = D3DERR_INVALIDCALL;
  } else {
    // Zeroed first, so the sizes are defined even if the platform call leaves them alone.
    mode->Width = mode->Height = 0;
    VokPlatform_GetDisplaySize(&mode->Width, &mode->Height);
    mode->RefreshRate = 60;
    mode->Format = D3DFMT_X8R8G8B8;
  }
  if (trace::On()) trace::Line(nullptr, "GetDisplayMode").Result(hr, hr == D3D_OK ? names::DisplayMode(mode) : "");
  return hr;
}

HRESULT Device::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* p) {
  HRESULT hr = D3D_OK;
  if (!p) hr = D3DERR_INVALIDCALL;
  else *p = creation_;
  if (trace::On()) trace::Line(nullptr, "GetCreationParameters").Result(hr);
  return hr;
}

HRESULT Device::Reset(D3DPRESENT_PARAMETERS* params) {
  // Taken before the call, because DoReset writes the back-buffer count into params and the trace
  // should show what was passed in.
  const std::string in = trace::On() ? names::PresentParameters(params) : std::string();
  const HRESULT hr = DoReset(params);
  if (trace::On()) trace::Line(nullptr, "Reset").Arg(in).Result(hr);
  // On success the log shows the size in use, which may have come from the window; on failure it
  // shows the size requested, or 0 by 0 for null parameters.
  VokLog("d3d8", "Reset %ux%u: %s", SUCCEEDED(hr) ? params_.BackBufferWidth : (params ? params->BackBufferWidth : 0u),
         SUCCEEDED(hr) ? params_.BackBufferHeight : (params ? params->BackBufferHeight : 0u), names::Result(hr).c_str());
  return hr;
}

HRESULT Device::DoReset(D3DPRESENT_PARAMETERS* params) {
  if (!params) return D3DERR_INVALIDCALL;
  // Queued triangles and clears belong to the present frame buffer and bindings, so they are
  // finished before either changes. This happens even if the parameters are then refused.
  Flush();
  UINT width = 0, height = 0;
  D3DFORMAT format = D3DFMT_UNKNOWN;
  HWND window = nullptr;
  const HRESULT valid = ValidateParameters(*params, creation_.hFocusWindow, width, height, format, window);
  if (FAILED(valid)) return valid;
  // A locked back buffer means the caller may hold a pointer to its pixels, which a new allocation
  // would invalidate.
  if (frame_.color().locked) return D3DERR_INVALIDCALL;
  if (defaultPoolTextures_ > 0) {
    // Resources in the default pool must be released before a reset.
    lost_ = true;
    return D3DERR_DEVICELOST;
  }
  if (!frame_.Allocate(width, height, format, params->EnableAutoDepthStencil != FALSE)) return E_OUTOFMEMORY;
  // Past this point nothing can fail; every refusal above leaves params_, the bindings and the
  // states as they were.
  params_ = *params;
  params_.BackBufferWidth = width;
  params_.BackBufferHeight = height;
  params_.BackBufferFormat = format;
  params_.BackBufferCount = 1;
  params_.hDeviceWindow = window;
  params->BackBufferCount = 1;
  // Comes before SetDefaultStates, so the bound resources are let go while their slots still name
  // them.
  UnbindAll();
  SetDefaultStates(state_, frame_.hasDepth(), width, height);
  // A scene left open does not survive a reset, so the next BeginScene succeeds.
  inScene_ = false;
  lost_ = false;
  return D3D_OK;
}

// The dirty region is noted in the trace but not used. Flushing the trace here keeps it complete
// up to the last frame presented.
HRESULT Device::Present(const RECT* src, const RECT* dst, HWND override, const RGNDATA* dirty) {
  const HRESULT hr = DoPresent(src, dst, override);
  if (trace::On()) {
    char window[32] = "NULL";
    if (override) std::snprintf(window, sizeof window, "%p", static_cast<void*>(override));
    trace::Line(nullptr, "Present").Arg(names::Rect(src)).Arg(names::Rect(dst)).Arg(window)
        .Arg(dirty ? "<data>" : "NULL").Result(hr);
    trace::Flush();
  }
  return hr;
}

// The window system's answer is not the device's concern: a present that
// the window cannot show still succeeds.
HRESULT Device::DoPresent(const RECT* srcRect, const RECT* dstRect, HWND override) {
  Flush();
  if (lost_) return D3DERR_DEVICELOST;
  if (!RectInRange(srcRect) || !RectInRange(dstRect)) return D3DERR_INVALIDCALL;
  const Image& back = frame_.color();
  const HWND window = override ? override : params_.hDeviceWindow;
  RECT client{};
  // With no window, or one that cannot be asked, the back buffer's own size stands in for the
  // client area, which makes a present without rectangles unscaled.
  const bool haveClient = window && GetClientRect(window, &client);
  const int clientW = haveClient ? static_cast<int>(client.right - client.left) : static_cast<int>(back.width);
  const int clientH = haveClient ? static_cast<int>(client.bottom - client.top) : static_cast<int>(back.height);
  const RECT src = srcRect ? *srcRect : RECT{0, 0, static_cast<LONG>(back.width), static_cast<LONG>(back.height)};
  const RECT dst = dstRect ? *dstRect : RECT{0, 0, clientW, clientH};
  PresentBlock block{};
  // No real client area is larger than 8192 pixels a side; the cap bounds the
  // scratch block of a scaled present.
  if (!BuildPresentBlock(back, src, dst, std::min(clientW, 8192), std::min(clientH, 8192), presentPixels_, block,
                         &workers_))
    return D3D_OK;
  // The same unscaled block into the same window as last time: the window
  // system copies only what changed since (in client coordinates).
  const bool scaled = src.right - src.left != dst.right - dst.left || src.bottom - src.top != dst.bottom - dst.top;
  auto same = [](const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  };
  // Every part must match, the pixel pointer and pitch included, since a partial update relies on
  // the window still showing the previous block. presentScaled_ starts out true, so the first
  // present sends the whole block.
  const bool again = !scaled && !presentScaled_ && window == presentWindow_ && same(src, presentSrc_) &&
                     same(dst, presentDst_) && block.x == presentBlock_.x && block.y == presentBlock_.y &&
                     block.width == presentBlock_.width && block.height == presentBlock_.height &&
                     block.pixels == presentBlock_.pixels && block.pitchBytes == presentBlock_.pitchBytes;
  int cx0, cy0, cx1, cy1;
  // Taken only once there is a block to show: the early returns above leave the changes gathered
  // for a later present. They are taken even when the whole block is sent, as that covers them.
  frame_.TakeColourChanges(cx0, cy0, cx1, cy1);
  // Moves the changes from back-buffer to client coordinates. With src starting at (0, 0) and dst
  // at (10, 20), changed columns 100 to 200 become 110 to 210. This holds for unscaled presents,
  // the only ones that pass the rectangle on.
  const LONG dx = dst.left - src.left, dy = dst.top - src.top;
  const RECT changed{cx0 + dx, cy0 + dy, cx1 + dx, cy1 + dy};
  VokPlatform_PresentChangesToClient(window, block.x, block.y, block.width, block.height, block.pixels,
                                     block.pitchBytes, this, again ? &changed : nullptr, &presentSerial_);
  presentWindow_ = window;
  presentSrc_ = src;
  presentDst_ = dst;
  presentBlock_ = block;
  presentScaled_ = scaled;
  return D3D_OK;
}

HRESULT Device::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** out) {
  HRESULT hr = D3D_OK;
  if (!out || index != 0) {
    hr = D3DERR_INVALIDCALL;
    if (out) *out = nullptr;
  } else {
    // The caller gets its own reference and must release it; the device keeps the surface through
    // backSurface_.
    backSurface_->AddRef();
    *out = backSurface_.get();
  }
  if (trace::On())
    trace::Line(nullptr, "GetBackBuffer").Arg(names::Uint(index)).Arg(names::Uint(type))
        .Result(hr, hr == D3D_OK ? backSurface_->name() : "");
  return hr;
}

HRESULT Device::GetRenderTarget(IDirect3DSurface8** out) {
  HRESULT hr = D3D_OK;
  if (!out) {
    hr = D3DERR_INVALIDCALL;
  } else {
    backSurface_->AddRef();
    *out = backSurface_.get();
  }
  if (trace::On()) trace::Line(nullptr, "GetRenderTarget").Result(hr, hr == D3D_OK ? backSurface_->name() : "");
  return hr;
}

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface8** out) {
  HRESULT hr = D3D_OK;
  if (!out) {
    hr = D3DERR_INVALIDCALL;
  } else if (!frame_.hasDepth()) {
    *out = nullptr;
    // Having no depth buffer is told apart from a null argument, and the caller's pointer is
    // nulled.
    hr = D3DERR_NOTFOUND;
  } else {
    depthSurface_->AddRef();
    *out = depthSurface_.get();
  }
  if (trace::On())
    trace::Line(nullptr, "GetDepthStencilSurface").Result(hr, hr == D3D_OK ? depthSurface_->name() : "");
  return hr;
}

HRESULT Device::BeginScene() {
  const HRESULT hr = inScene_ ? D3DERR_INVALIDCALL : D3D_OK;
  // A nested BeginScene fails but leaves the scene open, so one EndScene still closes it.
  inScene_ = true;
  if (trace::On()) trace::Line(nullptr, "BeginScene").Result(hr);
  return hr;
}

HRESULT Device::EndScene() {
  const HRESULT hr = inScene_ ? D3D_OK : D3DERR_INVALIDCALL;
  inScene_ = false;
  if (trace::On()) trace::Line(nullptr, "EndScene").Result(hr);
  return hr;
}

// The stencil value is only traced, because DoClear refuses the stencil flag.
HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
  const HRESULT hr = DoClear(count, rects, flags, color, z);
  if (trace::On())
    trace::Line(nullptr, "Clear").Arg(names::Uint(count)).Arg(RectText(rects, count)).Arg(names::Hex(flags))
        .Arg(names::Hex(color)).Arg(names::Float(z)).Arg(names::Uint(stencil)).Result(hr);
  return hr;
}

HRESULT Device::DoClear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z) {
  // Queued draws come before the clear; clears that wait stay in order.
  if (DrawsQueued()) RasterizeQueued();
  if (flags == 0 || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL))) return D3DERR_INVALIDCALL;
  // A D16 buffer has no stencil; without a depth buffer there is no depth to clear.
  if ((flags & D3DCLEAR_STENCIL) || ((flags & D3DCLEAR_ZBUFFER) && !frame_.hasDepth())) return D3DERR_INVALIDCALL;
  // Written as a negated range test so that a NaN, which fails both comparisons, is refused too.
  // Without the depth flag z is not checked.
  if ((flags & D3DCLEAR_ZBUFFER) && !(z >= 0.0f && z <= 1.0f)) return D3DERR_INVALIDCALL;
  const D3DVIEWPORT8& vp = state_.viewport;
  const int vx0 = static_cast<int>(vp.X), vy0 = static_cast<int>(vp.Y);
  // Clears stay inside the viewport and the frame: a viewport at X 100 with width 600 on a
  // 640-wide frame ends at 640, not 700.
  const int vx1 = static_cast<int>(std::min<DWORD>(vp.X + vp.Width, frame_.width()));
  const int vy1 = static_cast<int>(std::min<DWORD>(vp.Y + vp.Height, frame_.height()));
  const bool colour = flags & D3DCLEAR_TARGET, depth = flags & D3DCLEAR_ZBUFFER;
  const uint16_t zq = QuantizeDepth(z);
  // Asked once, so the rectangles of one call are either all filled now or all put in the list.
  const bool wait = ClearsWait();
  // Shared by the whole-viewport and per-rectangle paths. When PlanClear returns false, nothing is
  // filled or queued.
  auto clear = [&](int x0, int y0, int x1, int y1) {
    FrameBuffer::ClearFill fill;
    if (!frame_.PlanClear(x0, y0, x1, y1, colour, color, depth, zq, fill)) return;
    if (!wait) {
      frame_.Fill(fill, workers_);
      return;
    }
    // A bounded list: each bin goes through all of it.
    if (waitingClears_.size() >= kMaxWaitingClears) FillWaitingClears();
    waitingClears_.push_back(fill);
  };
  if (!rects || count == 0) {
    if (!rects) clear(vx0, vy0, vx1, vy1);
    return D3D_OK;  // a count of 0 with rectangles clears nothing
  }
  for (DWORD i = 0; i < count; ++i) {
    const D3DRECT& r = rects[i];
    if (r.x1 > r.x2 || r.y1 > r.y2) continue;  // inverted rectangles are skipped
    // Cuts the rectangle to the viewport: columns 50 to 300 against a viewport from 100 to 640
    // leave 100 to 300. A rectangle wholly outside comes out inverted, for instance 100 to 50, and
    // is left to PlanClear.
    const int x0 = static_cast<int>(std::max<LONG>(r.x1, vx0)), x1 = static_cast<int>(std::min<LONG>(r.x2, vx1));
    const int y0 = static_cast<int>(std::max<LONG>(r.y1, vy0)), y1 = static_cast<int>(std::min<LONG>(r.y2, vy1));
    clear(x0, y0, x1, y1);
  }
  return D3D_OK;
}

}  // namespace vokd3d8
