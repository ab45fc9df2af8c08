// Creating textures, buffers and image surfaces, and copying rectangles
// between surfaces (the platform's way to read the back buffer).
#include <algorithm>
#include <cstring>

#include "buffers.h"
#include "device.h"
#include "formats.h"
#include "texture.h"
#include "trace.h"

namespace vokd3d8 {

namespace {

// Builds textures, vertex and index buffers and image surfaces for the device, and copies pixel
// rectangles from one surface to another. Each create call first clears the output pointer, then
// runs its argument checks as a chain that settles on one HRESULT, and builds the object only when
// they pass. CopyRects leaves the work to DoCopyRects, which relies on IsSurface to recognise both
// pointers before treating them as Surface objects. Tracing comes after the outcome is known, so
// failed calls are logged as well as successful ones.
constexpr DWORD kTextureUsages = D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_DYNAMIC;
// A usage bit outside this mask makes either buffer call fail; bits inside it are handed to the
// buffer's constructor as given.
constexpr DWORD kBufferUsages = D3DUSAGE_WRITEONLY | D3DUSAGE_SOFTWAREPROCESSING | D3DUSAGE_DONOTCLIP |
                                D3DUSAGE_POINTS | D3DUSAGE_RTPATCHES | D3DUSAGE_NPATCHES | D3DUSAGE_DYNAMIC;

// A range test is enough because the D3DPOOL values run without gaps from D3DPOOL_DEFAULT (0) to
// D3DPOOL_SCRATCH (3).
bool IsPool(D3DPOOL pool) { return pool >= D3DPOOL_DEFAULT && pool <= D3DPOOL_SCRATCH; }

}  // namespace

HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DTexture8** out) {
  HRESULT hr = D3D_OK;
  Texture* t = nullptr;
  if (out) *out = nullptr;
  // A side of 4096 is still accepted and 4097 is not. D3DPOOL_SCRATCH passes IsPool, so it needs
  // its own test here. The level count is not checked; it goes to Texture::Create as given.
  if (!out || width == 0 || height == 0 || width > 4096 || height > 4096 || !IsPool(pool) ||
      (usage & ~kTextureUsages) || pool == D3DPOOL_SCRATCH) {
    hr = D3DERR_INVALIDCALL;
  } else if (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) {
    // The usage mask lets these two flags through but this branch refuses them, which leaves
    // D3DUSAGE_DYNAMIC as the one flag a texture can be created with.
    hr = D3DERR_INVALIDCALL;  // only the back buffer is rendered to
  } else if (!DescribeFormat(format).supported) {
    hr = D3DERR_INVALIDCALL;
  } else if (!(t = Texture::Create(this, width, height, levels, usage, format, pool))) {
    hr = E_OUTOFMEMORY;
  } else {
    *out = t;
  }
  if (trace::On())
    trace::Line(nullptr, "CreateTexture").Arg(names::Uint(width)).Arg(names::Uint(height)).Arg(names::Uint(levels))
        .Arg(names::Hex(usage)).Arg(names::Format(format)).Arg(names::Pool(pool)).Result(hr, t ? t->name() : "");
  return hr;
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer8** out) {
  HRESULT hr = D3D_OK;
  VertexBuffer* b = nullptr;
  if (out) *out = nullptr;
  // The limit is 256 << 20 = 268435456 bytes, inclusive. An fvf of 0 is accepted without decoding,
  // for a buffer whose vertex layout is not declared; other codes must decode as valid.
  if (!out || length == 0 || length > (256u << 20) || !IsPool(pool) || (usage & ~kBufferUsages) ||
      (fvf != 0 && !DecodeFvf(fvf).valid)) {
    hr = D3DERR_INVALIDCALL;
  } else {
    b = new VertexBuffer(this, length, usage, fvf, pool);
    *out = b;
  }
  if (trace::On())
    trace::Line(nullptr, "CreateVertexBuffer").Arg(names::Uint(length)).Arg(names::Hex(usage)).Arg(names::Hex(fvf))
        .Arg(names::Pool(pool)).Result(hr, b ? b->name() : "");
  return hr;
}

HRESULT Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DIndexBuffer8** out) {
  HRESULT hr = D3D_OK;
  IndexBuffer* b = nullptr;
  if (out) *out = nullptr;
  // Length, pool and usage follow the same limits as vertex buffers; the format must be one of the
  // two index sizes, 16 or 32 bits.
  if (!out || length == 0 || length > (256u << 20) || !IsPool(pool) || (usage & ~kBufferUsages) ||
      (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) {
    hr = D3DERR_INVALIDCALL;
  } else {
    b = new IndexBuffer(this, length, usage, format, pool);
    *out = b;
  }
  if (trace::On())
    trace::Line(nullptr, "CreateIndexBuffer").Arg(names::Uint(length)).Arg(names::Hex(usage)).Arg(names::Format(format))
        .Arg(names::Pool(pool)).Result(hr, b ? b->name() : "");
  return hr;
}

HRESULT Device::CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** out) {
  HRESULT hr = D3D_OK;
  Surface* s = nullptr;
  if (out) *out = nullptr;
  // The unique_ptr owns the image until Surface::CreateImage takes it, so each failing branch
  // frees it on return.
  auto image = std::make_unique<Image>();
  if (!out || !DescribeFormat(format).supported || width == 0 || height == 0) {
    hr = D3DERR_INVALIDCALL;
  } else if (!image->Allocate(format, width, height, false)) {
    // A failed allocation is reported as an invalid call here, whereas CreateTexture answers
    // E_OUTOFMEMORY when its object cannot be made.
    hr = D3DERR_INVALIDCALL;
  } else {
    s = Surface::CreateImage(this, std::move(image));
    *out = s;
  }
  if (trace::On())
    trace::Line(nullptr, "CreateImageSurface").Arg(names::Uint(width)).Arg(names::Uint(height))
        .Arg(names::Format(format)).Result(hr, s ? s->name() : "");
  return hr;
}

HRESULT Device::CopyRects(IDirect3DSurface8* src, const RECT* rects, UINT count, IDirect3DSurface8* dst,
                          const POINT* points) {
  const HRESULT hr = DoCopyRects(src, rects, count, dst, points);
  if (trace::On()) {
    auto name = [](IDirect3DSurface8* s) {
      return s ? static_cast<Surface*>(s)->name() : std::string("NULL");
    };
    // Built by appending only: GCC 12 at -O3 takes std::string's assign and
    // insert for overlapping copies (a false -Wrestrict).
    std::string rectText, pointText;
    if (!rects) rectText.append("NULL");
    if (!points) pointText.append("NULL");
    if (rects) {
      rectText += '[';
      // At most 16 entries are written out, which bounds the length of a trace line; the count
      // argument still shows the full number.
      for (UINT i = 0; i < count && i < 16; ++i) {
        if (i) rectText += ' ';
        rectText += names::Rect(&rects[i]);
      }
      rectText += "]";
    }
    if (points) {
      pointText += '[';
      for (UINT i = 0; i < count && i < 16; ++i) {
        if (i) pointText += ' ';
        pointText += '{';
        pointText += std::to_string(points[i].x);
        pointText += ' ';
        pointText += std::to_string(points[i].y);
        pointText += '}';
      }
      pointText += "]";
    }
    // The name lambda casts to Surface, which is valid only for this device's own surfaces. Null
    // counts as known and prints as NULL; if either pointer is foreign, both print as <foreign>.
    const bool known = (!src || IsSurface(src)) && (!dst || IsSurface(dst));
    trace::Line(nullptr, "CopyRects").Arg(known ? name(src) : "<foreign>").Arg(rectText).Arg(names::Uint(count))
        .Arg(known ? name(dst) : "<foreign>").Arg(pointText).Result(hr);
  }
  return hr;
}

// Tries the cheap pointer comparisons first, then the image surfaces, and walks the textures last.
// Null is not a surface, so CopyRects with a null argument fails through this test.
bool Device::IsSurface(IDirect3DSurface8* s) const {
  if (!s) return false;
  if (s == backSurface_.get() || s == depthSurface_.get()) return true;
  if (Owns(s, Kind::kImageSurface)) return true;
  // A texture level: find its texture among this device's.
  for (const auto& [object, kind] : resources_) {
    // The recorded kind is what makes the cast below valid, so other resources must be skipped
    // before it.
    if (kind != Kind::kTexture) continue;
    const Texture* t = static_cast<const Texture*>(static_cast<const IDirect3DTexture8*>(object));
    if (t->OwnsSurface(s)) return true;
  }
  return false;
}

// Copies whole pixels (or DXT blocks) of one format; every rectangle and its
// destination are checked before anything is copied.
HRESULT Device::DoCopyRects(IDirect3DSurface8* srcSurface, const RECT* rects, UINT count,
                            IDirect3DSurface8* dstSurface, const POINT* points) {
  // Work queued on the device must be finished before pixels are read or overwritten. This happens
  // even when the arguments are then rejected.
  Flush();
  if (!IsSurface(srcSurface) || !IsSurface(dstSurface) || srcSurface == dstSurface) return D3DERR_INVALIDCALL;
  Surface* src = static_cast<Surface*>(srcSurface);
  Surface* dst = static_cast<Surface*>(dstSurface);
  if (src->kind() == Surface::Kind::kDepthStencil || dst->kind() == Surface::Kind::kDepthStencil)
    return D3DERR_INVALIDCALL;
  Image& s = *src->image();
  Image& d = *dst->image();
  // Formats must match because bytes are copied without conversion. DXT images are turned away, so
  // the arithmetic below can count in single pixels, and a locked image on either side blocks the
  // copy.
  if (s.format != d.format || IsDxt(s.format) || s.locked || d.locked) return D3DERR_INVALIDCALL;
  const RECT whole{0, 0, static_cast<LONG>(s.width), static_cast<LONG>(s.height)};
  // Without a rectangle list the whole source is copied once and count is ignored; a list with
  // count 0 is an error.
  const UINT n = rects ? count : 1;
  if (rects && count == 0) return D3DERR_INVALIDCALL;
  for (UINT i = 0; i < n; ++i) {
    const RECT& r = rects ? rects[i] : whole;
    // Without points, each rectangle lands at its own source position.
    const LONG px = points ? points[i].x : r.left, py = points ? points[i].y : r.top;
    // The room left in the destination is found by subtraction, because px plus the width could
    // overflow for a huge px. With a destination 64 wide and px 40, 24 pixels remain: a 24-wide
    // rectangle fits and a 32-wide one fails. The px < 0 test must come first for the same reason.
    if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom || r.right > whole.right ||
        r.bottom > whole.bottom || px < 0 || py < 0 || r.right - r.left > static_cast<LONG>(d.width) - px ||
        r.bottom - r.top > static_cast<LONG>(d.height) - py)
      return D3DERR_INVALIDCALL;
  }
  const UINT bpp = DescribeFormat(s.format).bytes;
  for (UINT i = 0; i < n; ++i) {
    const RECT& r = rects ? rects[i] : whole;
    const LONG px = points ? points[i].x : r.left, py = points ? points[i].y : r.top;
    const size_t rowBytes = static_cast<size_t>(r.right - r.left) * bpp;
    // Rows are copied one at a time because the two images may differ in pitch. At 4 bytes per
    // pixel, a rectangle from x 8 to 24 copies 64 bytes per row, starting 32 bytes into the source
    // row.
    for (LONG y = r.top; y < r.bottom; ++y) {
      std::memcpy(d.Bytes() + static_cast<size_t>(py + (y - r.top)) * d.pitch + static_cast<size_t>(px) * bpp,
                  s.Bytes() + static_cast<size_t>(y) * s.pitch + static_cast<size_t>(r.left) * bpp, rowBytes);
    }
    // The range is in destination rows with the end excluded: source rows 10 to 20 placed at py 5
    // report 5 and 15.
    dst->Changed(static_cast<UINT>(py), static_cast<UINT>(py + (r.bottom - r.top)));
  }
  return D3D_OK;
}

}  // namespace vokd3d8
