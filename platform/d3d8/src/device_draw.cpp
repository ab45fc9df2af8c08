// Draw calls: checks, then the pipeline: transform and lighting, clipping,
// viewport mapping, triangle setup and banded rasterisation.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "buffers.h"
#include "clipper.h"
#include "device.h"
#include "primitive_assembly.h"
#include "texture.h"
#include "trace.h"

namespace vokd3d8 {

namespace {

// Vertices or indices a primitive count needs, or 0 for unknown types.
uint64_t ElementCount(D3DPRIMITIVETYPE type, uint64_t primitives) {
  // Counting in 64 bits keeps the result exact for any 32-bit primitive count. Strips and fans
  // need their extra vertices even for zero primitives: a strip of 0 triangles gives 2, a list
  // gives 0. A result of 0 with a nonzero primitive count therefore marks an unknown type.
  switch (type) {
    case D3DPT_POINTLIST: return primitives;
    case D3DPT_LINELIST: return primitives * 2;
    case D3DPT_LINESTRIP: return primitives + 1;
    case D3DPT_TRIANGLELIST: return primitives * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return primitives + 2;
    default: return 0;
  }
}

// These are the types Draw can render. Points and lines pass the argument checks and then get
// E_NOTIMPL.
bool IsTriangles(D3DPRIMITIVETYPE type) {
  return type == D3DPT_TRIANGLELIST || type == D3DPT_TRIANGLESTRIP || type == D3DPT_TRIANGLEFAN;
}

inline void ToScreen(const ClipVertex& c, const D3DVIEWPORT8& vp, bool pretransformed, ScreenVertex& s) {
  // Pretransformed vertices are in screen space already, and their fourth component is used as q
  // unchanged, with no division.
  if (pretransformed) {
    s.x = c.pos[0];
    s.y = c.pos[1];
    s.z = c.pos[2];
    s.q = c.pos[3];
  } else {
    // Divides by w and maps the range -1 to 1 onto the viewport, with y turned over because screen
    // rows grow downwards. For x = 1, y = 1, w = 2 in a 640 by 480 viewport at the origin, q is
    // 0.5, s.x is 1.5 * 320 = 480 and s.y is 0.5 * 240 = 120. A w of 0 would divide by zero, so
    // only vertices inside the planes or made by clipping come here.
    const float q = 1.0f / c.pos[3];
    const float hw = static_cast<float>(vp.Width) * 0.5f, hh = static_cast<float>(vp.Height) * 0.5f;
    s.x = static_cast<float>(vp.X) + (1.0f + c.pos[0] * q) * hw;
    s.y = static_cast<float>(vp.Y) + (1.0f - c.pos[1] * q) * hh;
    s.z = vp.MinZ + c.pos[2] * q * (vp.MaxZ - vp.MinZ);
    s.q = q;
  }
  std::memcpy(s.diffuse, c.diffuse, sizeof s.diffuse);
  std::memcpy(s.specular, c.specular, sizeof s.specular);
  s.uv[0] = c.uv[0];
  s.uv[1] = c.uv[1];
}

// Vertices [from, to) of a draw whose first vertex is at firstVertex:
// transformed and lit, and those inside every plane mapped to the screen,
// once each, in the form triangle setup reads.
void ProcessRange(const VertexSetup& setup, const uint8_t* firstVertex, UINT stride, const D3DVIEWPORT8& vp,
                  UINT from, UINT to, ClipVertex* clipped, SetupVertex* projected) {
  if (from >= to) return;
  ProcessVertices(setup, firstVertex + static_cast<size_t>(from) * stride, stride, to - from, clipped + from);
  ScreenVertex s;
  for (UINT i = from; i < to; ++i)
    if (clipped[i].outcode == 0) {
      ToScreen(clipped[i], vp, setup.layout.pretransformed, s);
      ToSetupVertex(s, projected[i]);
    }
}

// Triangles [from, to) of one draw, as triangleAt gives them (numbered in
// clip and setup): clipped where they cross a plane, set up with the draw's
// state, and appended in order to out.
template <typename TriangleAt>
void SetUpTriangles(const TriangleAt& triangleAt, size_t from, size_t to, const ClipVertex* clip,
                    const SetupVertex* setup, uint32_t state, int cull, float guardBand, const D3DVIEWPORT8& vp,
                    const PixelState& ps, std::vector<Triangle>& out) {
  ClipVertex polygon[kMaxClippedVertices];
  SetupVertex projected[kMaxClippedVertices];
  // Triangles are set up in place at out[count]: room is made ahead, a
  // chunk at a time, and the list is cut to count at the end.
  size_t count = out.size();
  auto room = [&](size_t need) {
    if (out.size() < count + need) out.resize(count + need + 256);
  };
  for (size_t n = from; n < to; ++n) {
    const AssembledTriangle at = triangleAt(n);
    const ClipVertex &ca = clip[at.a], &cb = clip[at.b], &cc = clip[at.c];
    // Flat shading takes the provoking vertex's colours as they left lighting.
    const ClipVertex& flat = clip[at.provoking];
    const uint32_t any = ca.outcode | cb.outcode | cc.outcode;
    if (any == 0) {
      const SetupVertex &va = setup[at.a], &vb = setup[at.b], &vc = setup[at.c];
      if (CulledEarly(va, vb, vc, cull)) continue;
      room(1);
      Triangle& t = out[count];
      if (SetupTriangle(va, vb, vc, flat.diffuse, flat.specular, cull, ps, t)) {
        t.state = state;
        ++count;
      }
      continue;
    }
    if (ca.outcode & cb.outcode & cc.outcode) continue;  // wholly outside one plane
    const int n3 = ClipTriangle(ca, cb, cc, any, guardBand, polygon);
    for (int i = 0; i < n3; ++i) {
      ScreenVertex s;
      ToScreen(polygon[i], vp, false, s);
      ToSetupVertex(s, projected[i]);
    }
    room(kMaxClippedVertices);
    for (int i = 1; i + 1 < n3; ++i) {
      Triangle& t = out[count];
      if (SetupTriangle(projected[0], projected[i], projected[i + 1], flat.diffuse, flat.specular, cull, ps, t)) {
        t.state = state;
        ++count;
      }
    }
  }
  out.resize(count);
}

// Triangles that waited are set up in chunks of kSetupChunk, and drawn by
// bins of 2^kBinShift rows; each chunk and then each bin is one item any
// free thread takes. A queue of fewer than kSharedSetup triangles is set up
// on the calling thread: waking another costs more than it would save.
constexpr size_t kSetupChunk = 256;
constexpr int kBinShift = 4;
constexpr size_t kSharedSetup = 4096;

std::string PrimitiveArgs(D3DPRIMITIVETYPE type) { return names::Primitive(type); }

}  // namespace

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
  HRESULT hr;
  const StreamSlot& stream = state_.streams[0];
  const uint64_t count = ElementCount(type, primitiveCount);
  if (!stream.buffer) {
    hr = D3DERR_INVALIDCALL;
  } else {
    const BufferStore& store = stream.buffer->store();
    const uint64_t stride = stream.stride;
    const uint64_t size = store.size();
    const uint64_t offset = uint64_t{startVertex} * stride;
    const uint64_t available = (stride == 0 || offset > size) ? 0 : (size - offset) / stride;
    if (count > available) {
      hr = D3DERR_INVALIDCALL;  // drawing past the end of the buffer
    } else {
      hr = Draw(type, primitiveCount, &store, store.data() + offset, static_cast<UINT>(available), stream.stride, nullptr,
                false, 0);
    }
  }
  if (trace::On())
    trace::Line(nullptr, "DrawPrimitive").Arg(PrimitiveArgs(type)).Arg(names::Uint(startVertex))
        .Arg(names::Uint(primitiveCount)).Result(hr);
  return hr;
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT startIndex,
                                     UINT primitiveCount) {
  HRESULT hr;
  const StreamSlot& stream = state_.streams[0];
  const uint64_t count = ElementCount(type, primitiveCount);
  if (!stream.buffer || !state_.indices || stream.stride == 0) {
    hr = D3DERR_INVALIDCALL;
  } else {
    const BufferStore& vb = stream.buffer->store();
    const BufferStore& ib = state_.indices->store();
    const bool wide = state_.indices->format() == D3DFMT_INDEX32;
    const uint64_t indexSize = wide ? 4 : 2;
    const uint64_t base = state_.baseVertexIndex;
    const uint64_t vbOffset = base * stream.stride;
    const uint64_t available = vbOffset > vb.size() ? 0 : (vb.size() - vbOffset) / stream.stride;
    if ((uint64_t{startIndex} + count) * indexSize > ib.size()) {
      hr = D3DERR_INVALIDCALL;  // indices past the end of the index buffer
    } else {
      hr = Draw(type, primitiveCount, &vb, vb.data() + std::min<uint64_t>(vbOffset, vb.size()),
                static_cast<UINT>(std::min<uint64_t>(available, 0xFFFFFFFFu)), stream.stride,
                ib.data() + startIndex * indexSize, wide, static_cast<UINT>(count));
    }
  }
  if (trace::On())
    trace::Line(nullptr, "DrawIndexedPrimitive").Arg(PrimitiveArgs(type)).Arg(names::Uint(minIndex))
        .Arg(names::Uint(numVertices)).Arg(names::Uint(startIndex)).Arg(names::Uint(primitiveCount)).Result(hr);
  return hr;
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* data, UINT stride) {
  HRESULT hr;
  const uint64_t count = ElementCount(type, primitiveCount);
  if (!data || stride == 0 || count > 0xFFFFFF) {
    hr = D3DERR_INVALIDCALL;
  } else {
    hr = Draw(type, primitiveCount, nullptr, static_cast<const uint8_t*>(data), static_cast<UINT>(count), stride, nullptr,
              false, 0);
  }
  if (hr == D3D_OK) {
    // The platform unbinds stream 0 and the indices after a draw from user memory.
    DoSetStreamSource(0, nullptr, 0);
  }
  if (trace::On())
    trace::Line(nullptr, "DrawPrimitiveUP").Arg(PrimitiveArgs(type)).Arg(names::Uint(primitiveCount))
        .Arg(data ? "<data>" : "NULL").Arg(names::Uint(stride)).Result(hr);
  return hr;
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT primitiveCount,
                                       const void* indexData, D3DFORMAT indexFormat, const void* data, UINT stride) {
  HRESULT hr;
  const uint64_t count = ElementCount(type, primitiveCount);
  if (!data || !indexData || stride == 0 || count > 0xFFFFFF || numVertices == 0 ||
      (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32) || uint64_t{minIndex} + numVertices > 0xFFFFFF) {
    hr = D3DERR_INVALIDCALL;
  } else {
    // Only the vertices [0, minIndex + numVertices) are known to exist.
    hr = Draw(type, primitiveCount, nullptr, static_cast<const uint8_t*>(data), minIndex + numVertices, stride, indexData,
              indexFormat == D3DFMT_INDEX32, static_cast<UINT>(count));
  }
  if (hr == D3D_OK) {
    DoSetStreamSource(0, nullptr, 0);
    DoSetIndices(nullptr, 0);
  }
  if (trace::On())
    trace::Line(nullptr, "DrawIndexedPrimitiveUP").Arg(PrimitiveArgs(type)).Arg(names::Uint(minIndex))
        .Arg(names::Uint(numVertices)).Arg(names::Uint(primitiveCount)).Arg("<data>").Arg(names::Format(indexFormat))
        .Arg("<data>").Arg(names::Uint(stride)).Result(hr);
  return hr;
}

HRESULT Device::Draw(D3DPRIMITIVETYPE type, UINT primitiveCount, const BufferStore* source, const uint8_t* vertices,
                     UINT vertexCount, UINT stride, const void* indices, bool indices32, UINT indexCount) {
  if (!inScene_) return D3DERR_INVALIDCALL;
  const uint64_t count = ElementCount(type, primitiveCount);
  if (count == 0 && primitiveCount != 0) return D3DERR_INVALIDCALL;  // unknown primitive type
  const FvfLayout layout = DecodeFvf(state_.vertexShader);
  if (!layout.valid || stride < layout.size) return D3DERR_INVALIDCALL;
  if (primitiveCount == 0) return D3D_OK;
  if (!IsTriangles(type)) return E_NOTIMPL;  // points and lines are not drawn by this device
  if (indexCount > 0 && indexCount != count) return D3DERR_INVALIDCALL;

  // The vertices the draw reads: all of them, or the range its indices name.
  uint32_t first = 0, last = static_cast<uint32_t>(count) - 1;
  if (indices) ReadIndices(indices, indices32, indexCount, indices_, first, last);
  if (last >= vertexCount) return D3DERR_INVALIDCALL;  // a vertex past the end of the buffer
  const UINT used = last - first + 1;

  // The queue is drawn first when this draw would take it past its limits:
  // the state index fits, and the queue does not grow without end.
  if (pixelStates_.size() >= 4096 || setupOutputs_[0].triangles.size() >= (1u << 20) ||
      assembled_.size() + primitiveCount > (1u << 20) || queuedVertices_ + used > (1u << 20))
    Flush();
  // On one thread nothing is gained by waiting, and neither is it in a frame
  // with fewer triangles than are worth sharing (judged by the last frame):
  // such a draw is set up at once, while its vertices are still in the
  // cache, and its vertices make room for the next draw's. Once a frame
  // grows past that, its later draws wait and are set up together, in
  // chunks any free thread takes, when the queue is drawn.
  const bool atOnce = workers_.threads() == 1 || (queuedDraws_.empty() && lastQueue_ < kSharedSetup &&
                                                  setUpAtOnce_ + primitiveCount < kSharedSetup);

  const D3DVIEWPORT8& vp = state_.viewport;
  const float guardBand = std::max(1.0f, 16384.0f / static_cast<float>(std::max<DWORD>(vp.Width, vp.Height)));
  // The vertices of a draw that waits wait too when they are in a vertex
  // buffer, whose bytes stay put until it is locked or goes (both process
  // them first); those in the caller's memory are processed now.
  const bool vertexWait = !atOnce && source != nullptr;
  if (vertexWait && waitingSetups_.size() <= waitingSetupCount_) waitingSetups_.resize(waitingSetupCount_ + 1);
  VertexSetup& setup = vertexWait ? waitingSetups_[waitingSetupCount_] : vertexSetup_;
  PrepareVertexSetup(state_, layout, guardBand, setup);
  // The vertex arrays only grow; this draw's follow those of the draws that
  // wait (none when it is set up at once).
  const size_t vertexBase = queuedVertices_;
  if (clipVertices_.size() < vertexBase + used) {
    clipVertices_.resize(vertexBase + used);
    setupVertices_.resize(vertexBase + used);
  }
  ClipVertex* const clipped = clipVertices_.data() + vertexBase;
  SetupVertex* const projected = setupVertices_.data() + vertexBase;
  const uint8_t* firstVertex = vertices + static_cast<size_t>(first) * stride;
  // A band for every so many vertices or triangles: smaller draws are not
  // worth waking other threads for.
  constexpr UINT kVerticesPerBand = 256, kTrianglesPerBand = 256;
  if (vertexWait) {
    waitingVertices_.push_back({source, firstVertex, stride, used, vertexBase,
                                static_cast<uint32_t>(waitingSetupCount_), vp});
    ++waitingSetupCount_;
  } else {
    workers_.Run(workers_.BandsFor(used, kVerticesPerBand), [&](int band, int bands) {
      ProcessRange(vertexSetup_, firstVertex, stride, vp, static_cast<UINT>(uint64_t{used} * band / bands),
                   static_cast<UINT>(uint64_t{used} * (band + 1) / bands), clipped, projected);
    });
  }

  pixelStates_.emplace_back();
  PixelState& ps = pixelStates_.back();
  PreparePixelState(layout, ps);
  const uint32_t stateIndex = static_cast<uint32_t>(pixelStates_.size() - 1);
  const int cull = static_cast<int>(state_.renderStates[D3DRS_CULLMODE]);
  // Lists are read straight from the indices (or the vertex order); strips
  // and fans are assembled first.
  const bool list = type == D3DPT_TRIANGLELIST;
  const uint32_t* listIndices = indices ? indices_.data() : nullptr;
  auto listTriangle = [&](size_t n) -> AssembledTriangle {
    const uint32_t e = static_cast<uint32_t>(3 * n);
    if (!listIndices) return {e, e + 1, e + 2, e};
    const uint32_t a = listIndices[e] - first;
    return {a, listIndices[e + 1] - first, listIndices[e + 2] - first, a};
  };

  if (!atOnce) {
    // The triangles wait in the queue, numbered in the queue's vertices.
    const size_t before = assembled_.size();
    const uint32_t base = static_cast<uint32_t>(vertexBase);
    if (list) {
      assembled_.resize(before + primitiveCount);
      for (size_t n = 0; n < primitiveCount; ++n) {
        const AssembledTriangle at = listTriangle(n);
        assembled_[before + n] = {at.a + base, at.b + base, at.c + base, at.provoking + base};
      }
    } else {
      AssembleTriangles(type, primitiveCount, listIndices, first, assembled_);
      for (size_t n = before; n < assembled_.size(); ++n) {
        AssembledTriangle& at = assembled_[n];
        at.a += base, at.b += base, at.c += base, at.provoking += base;
      }
    }
    queuedDraws_.push_back({static_cast<uint32_t>(before), stateIndex, cull, guardBand, vp});
    queuedVertices_ += used;
    return D3D_OK;
  }

  std::vector<Triangle>& queued = setupOutputs_[0].triangles;
  const size_t queuedBefore = queued.size();
  assembled_.clear();
  if (!list) AssembleTriangles(type, primitiveCount, listIndices, first, assembled_);
  auto triangleAt = [&](size_t n) -> AssembledTriangle { return list ? listTriangle(n) : assembled_[n]; };
  auto setupRange = [&](size_t from, size_t to, std::vector<Triangle>& out) {
    SetUpTriangles(triangleAt, from, to, clipped, projected, stateIndex, cull, guardBand, vp, ps, out);
  };
  const size_t total = primitiveCount;
  const int setupBands = workers_.BandsFor(total, kTrianglesPerBand);
  if (setupBands > 1) {
    // Each band sets up one run of the triangles into its own list; the
    // lists join in order, so the queue is the same for any thread count.
    if (bandTriangles_.size() < static_cast<size_t>(setupBands))
      bandTriangles_.resize(static_cast<size_t>(setupBands));
    workers_.Run(setupBands, [&](int band, int bands) {
      // The band's list is filled on this thread's stack and put back after:
      // the lists' headers share cache lines, and appending to them in place
      // from several threads made every append a cache miss.
      std::vector<Triangle> out;
      out.swap(bandTriangles_[static_cast<size_t>(band)]);
      out.clear();
      setupRange(total * static_cast<size_t>(band) / static_cast<size_t>(bands),
                 total * static_cast<size_t>(band + 1) / static_cast<size_t>(bands), out);
      out.swap(bandTriangles_[static_cast<size_t>(band)]);
    });
    for (int b = 0; b < setupBands; ++b) {
      const std::vector<Triangle>& part = bandTriangles_[static_cast<size_t>(b)];
      queued.insert(queued.end(), part.begin(), part.end());
    }
  } else {
    setupRange(0, total, queued);
  }
  assembled_.clear();
  setUpAtOnce_ += total;
  if (queued.size() == queuedBefore) pixelStates_.pop_back();  // nothing to draw from this call
  return D3D_OK;
}

void Device::PreparePixelState(const FvfLayout& layout, PixelState& ps) const {
  (void)layout;
  const DWORD* rs = state_.renderStates;
  Texture* texture = state_.textures[0];
  ps.stageCount = 0;
  ps.needTexture = false;
  for (DWORD s = 0; s < kStages; ++s) {
    const DWORD* ts = state_.stageStates[s];
    const DWORD colorOp = ts[D3DTSS_COLOROP], alphaOp = ts[D3DTSS_ALPHAOP];
    // The cascade ends at a disabled stage, or at an operation this device
    // does not compute.
    if (colorOp == D3DTOP_DISABLE || !IsSupportedOp(colorOp) || !IsSupportedOp(alphaOp)) break;
    StageProgram p{static_cast<int>(colorOp), static_cast<int>(alphaOp), ts[D3DTSS_COLORARG1], ts[D3DTSS_COLORARG2],
                   ts[D3DTSS_ALPHAARG1], ts[D3DTSS_ALPHAARG2]};
    // Only stage 0 samples. A stage whose operation reads a texture it does
    // not have passes the current colour through, as the platform does.
    const bool hasTexture = s == 0 && texture != nullptr;
    // A stage set to modulate texture with current, but with no texture to read, becomes "select
    // argument 1" with current as that argument, so the colour reaches the next stage unchanged.
    // Colour and alpha are handled separately, as only one of them may read a texture.
    if (!hasTexture && ReadsTexture(colorOp, p.colorArg1, p.colorArg2)) {
      p.colorOp = D3DTOP_SELECTARG1;
      p.colorArg1 = D3DTA_CURRENT;
    }
    if (!hasTexture && ReadsTexture(alphaOp, p.alphaArg1, p.alphaArg2)) {
      p.alphaOp = D3DTOP_SELECTARG1;
      p.alphaArg1 = D3DTA_CURRENT;
    }
    // Tests the operations as rewritten above. A bound texture that neither operation reads leaves
    // needTexture false, and the sampler is then not filled in.
    if (hasTexture && (ReadsTexture(p.colorOp, p.colorArg1, p.colorArg2) ||
                       ReadsTexture(p.alphaOp, p.alphaArg1, p.alphaArg2)))
      ps.needTexture = true;
    ps.stages[ps.stageCount++] = p;
  }
  if (ps.needTexture) {
    const DWORD* ts = state_.stageStates[0];
    Sampler& sm = ps.sampler;
    sm.levelCount = static_cast<int>(std::min<UINT>(texture->levelCount(), kMaxLevels));
    for (int i = 0; i < sm.levelCount; ++i) {
      const Image& l = texture->level(static_cast<UINT>(i));
      sm.levels[i] = {l.Texels(), static_cast<int>(l.width), static_cast<int>(l.height)};
    }
    // Keeps the most detailed allowed level inside the chain: with 8 levels, a setting of 10
    // becomes 7.
    sm.base = static_cast<int>(std::min<DWORD>(ts[D3DTSS_MAXMIPLEVEL], static_cast<DWORD>(sm.levelCount - 1)));
    sm.magFilter = ReduceFilter(ts[D3DTSS_MAGFILTER], false);
    sm.minFilter = ReduceFilter(ts[D3DTSS_MINFILTER], false);
    sm.mipFilter = ReduceFilter(ts[D3DTSS_MIPFILTER], true);
    // A value outside the known modes falls back to wrapping.
    auto address = [](DWORD mode) {
      return (mode >= D3DTADDRESS_WRAP && mode <= D3DTADDRESS_MIRRORONCE) ? static_cast<int>(mode)
                                                                           : static_cast<int>(D3DTADDRESS_WRAP);
    };
    sm.addressU = address(ts[D3DTSS_ADDRESSU]);
    sm.addressV = address(ts[D3DTSS_ADDRESSV]);
    sm.border = ts[D3DTSS_BORDERCOLOR];
    // The state holds the bits of a float in a DWORD, so they are reinterpreted and not converted
    // as a number. The test on the next line is written as a negated range so that NaN, which
    // fails every comparison, also becomes 0.
    sm.lodBias = DwordToFloat(ts[D3DTSS_MIPMAPLODBIAS]);
    if (!(sm.lodBias > -32.0f && sm.lodBias < 32.0f)) sm.lodBias = 0.0f;
    // A level of detail matters only when there are levels to choose between, or when shrinking
    // and enlarging use different filters. Otherwise the answer would change nothing.
    sm.needsLod = (sm.mipFilter != D3DTEXF_NONE && sm.levelCount > 1) || sm.minFilter != sm.magFilter;
  }
  // The factor is packed as ARGB and unpacked to red, green, blue, alpha in the range 0 to 1.
  // 0x80FF4000 gives 1.0, about 0.251, 0 and about 0.502.
  const DWORD tf = rs[D3DRS_TEXTUREFACTOR];
  ps.factor[0] = static_cast<float>((tf >> 16) & 0xFF) / 255.0f;
  ps.factor[1] = static_cast<float>((tf >> 8) & 0xFF) / 255.0f;
  ps.factor[2] = static_cast<float>(tf & 0xFF) / 255.0f;
  ps.factor[3] = static_cast<float>(tf >> 24) / 255.0f;
  ps.flat = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
  ps.specularAdd = rs[D3DRS_SPECULARENABLE] != FALSE;
  // D3DZB_USEW is treated as D3DZB_TRUE: depth is always z/w.
  ps.depthTest = rs[D3DRS_ZENABLE] != D3DZB_FALSE && frame_.hasDepth();
  ps.depthWrite = rs[D3DRS_ZWRITEENABLE] != FALSE;
  ps.depthFunc = static_cast<int>(rs[D3DRS_ZFUNC]);
  ps.alphaTest = rs[D3DRS_ALPHATESTENABLE] != FALSE;
  ps.alphaFunc = static_cast<int>(rs[D3DRS_ALPHAFUNC]);
  ps.alphaRef = static_cast<int>(rs[D3DRS_ALPHAREF] & 0xFF);
  ps.blend = rs[D3DRS_ALPHABLENDENABLE] != FALSE;
  ps.srcBlend = static_cast<int>(rs[D3DRS_SRCBLEND]);
  ps.dstBlend = static_cast<int>(rs[D3DRS_DESTBLEND]);
  // These two source modes set both factors, so the destination blend state is ignored when either
  // is chosen.
  if (ps.srcBlend == D3DBLEND_BOTHSRCALPHA) {
    ps.srcBlend = D3DBLEND_SRCALPHA;
    ps.dstBlend = D3DBLEND_INVSRCALPHA;
  } else if (ps.srcBlend == D3DBLEND_BOTHINVSRCALPHA) {
    ps.srcBlend = D3DBLEND_INVSRCALPHA;
    ps.dstBlend = D3DBLEND_SRCALPHA;
  }
  ps.blendOp = static_cast<int>(rs[D3DRS_BLENDOP]);
  const DWORD cw = rs[D3DRS_COLORWRITEENABLE];
  // Widens each channel flag to the byte it covers in an ARGB pixel. Red and alpha together give
  // 0xFFFF0000.
  ps.writeMask = ((cw & D3DCOLORWRITEENABLE_RED) ? 0x00FF0000u : 0) | ((cw & D3DCOLORWRITEENABLE_GREEN) ? 0xFF00u : 0) |
                 ((cw & D3DCOLORWRITEENABLE_BLUE) ? 0xFFu : 0) | ((cw & D3DCOLORWRITEENABLE_ALPHA) ? 0xFF000000u : 0);
  const D3DVIEWPORT8& vp = state_.viewport;
  ps.clipX0 = static_cast<int>(vp.X);
  ps.clipY0 = static_cast<int>(vp.Y);
  // The right and bottom limits stop at the frame's edge. A viewport at X = 100 with width 640 in
  // a frame 640 wide ends at 640, not 740.
  ps.clipX1 = static_cast<int>(std::min<DWORD>(vp.X + vp.Width, frame_.width()));
  ps.clipY1 = static_cast<int>(std::min<DWORD>(vp.Y + vp.Height, frame_.height()));
  // Comes last because it is given the finished state. A field changed after this call would not
  // be taken into account in the choice.
  SelectSpanKernel(ps);
}

void Device::SetupChunk(size_t chunk, int binCount) {
  SetupOutput& out = setupOutputs_[1 + chunk];
  out.triangles.clear();
  const size_t from = chunk * kSetupChunk, to = std::min(assembled_.size(), from + kSetupChunk);
  // The draw of the first triangle: the last to begin at or before it.
  size_t draw = static_cast<size_t>(
      std::upper_bound(queuedDraws_.begin(), queuedDraws_.end(), from,
                       [](size_t n, const QueuedDraw& d) { return n < d.firstTriangle; }) -
      queuedDraws_.begin() - 1);
  for (size_t n = from; n < to; ++draw) {
    const QueuedDraw& d = queuedDraws_[draw];
    const size_t end = draw + 1 < queuedDraws_.size() ? std::min<size_t>(to, queuedDraws_[draw + 1].firstTriangle) : to;
    SetUpTriangles([this](size_t k) { return assembled_[k]; }, n, end, clipVertices_.data(), setupVertices_.data(),
                   d.state, d.cull, d.guardBand, d.viewport, pixelStates_[d.state], out.triangles);
    n = end;
  }
  MeasureOutput(out);
  if (binCount > 0) BinOutput(out, binCount);
}

void Device::MeasureOutput(SetupOutput& out) {
  // In locals: stores to out could alias the triangles and be redone per triangle.
  uint64_t area = 0;
  double rows = 0;
  int x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
  for (const Triangle& t : out.triangles) {
    const uint64_t box = static_cast<uint64_t>(t.xmax - t.xmin + 1) * static_cast<uint64_t>(t.ymax - t.ymin + 1);
    area += box;
    rows += static_cast<double>(box) * (t.ymin + t.ymax);
    x0 = std::min(x0, t.xmin), y0 = std::min(y0, t.ymin);
    x1 = std::max(x1, t.xmax), y1 = std::max(y1, t.ymax);
  }
  out.area = area;
  out.rows = rows;
  out.x0 = x0, out.y0 = y0, out.x1 = x1, out.y1 = y1;
}

void Device::BinOutput(SetupOutput& out, int binCount) {
  auto binOf = [binCount](int y) { return std::clamp(y >> kBinShift, 0, binCount - 1); };
  out.binStart.assign(static_cast<size_t>(binCount) + 1, 0);
  for (const Triangle& t : out.triangles)
    for (int b = binOf(t.ymin), last = binOf(t.ymax); b <= last; ++b) ++out.binStart[static_cast<size_t>(b) + 1];
  for (int b = 0; b < binCount; ++b) out.binStart[static_cast<size_t>(b) + 1] += out.binStart[static_cast<size_t>(b)];
  out.binned.resize(out.binStart[static_cast<size_t>(binCount)]);
  out.binFill.assign(out.binStart.begin(), out.binStart.end() - 1);
  for (size_t n = 0; n < out.triangles.size(); ++n) {
    const Triangle& t = out.triangles[n];
    for (int b = binOf(t.ymin), last = binOf(t.ymax); b <= last; ++b)
      out.binned[out.binFill[static_cast<size_t>(b)]++] = static_cast<uint32_t>(n);
  }
}

void Device::ProcessWaitingVertices(bool shared) {
  if (waitingVertices_.empty()) return;
  // Pieces of kVertexPiece vertices, numbered across the draws: piece p
  // belongs to the draw w with pieceStart_[w] <= p < pieceStart_[w + 1].
  constexpr UINT kVertexPiece = 256;
  pieceStart_.resize(waitingVertices_.size() + 1);
  pieceStart_[0] = 0;
  for (size_t w = 0; w < waitingVertices_.size(); ++w)
    pieceStart_[w + 1] = pieceStart_[w] + (waitingVertices_[w].count + kVertexPiece - 1) / kVertexPiece;
  auto piece = [&](size_t p) {
    const size_t w = static_cast<size_t>(std::upper_bound(pieceStart_.begin(), pieceStart_.end(), p) -
                                         pieceStart_.begin() - 1);
    const WaitingVertices& v = waitingVertices_[w];
    const UINT from = static_cast<UINT>(p - pieceStart_[w]) * kVertexPiece;
    ProcessRange(waitingSetups_[v.setup], v.first, v.stride, v.viewport, from, std::min(v.count, from + kVertexPiece),
                 clipVertices_.data() + v.base, setupVertices_.data() + v.base);
  };
  const size_t pieces = pieceStart_.back();
  if (shared && pieces > 1) {
    // From the same end as the setup chunks (setupFromEnd_).
    workers_.RunItems(static_cast<int>(std::min<size_t>(pieces, BandWorkers::kMaxItems)), [&](int item, int) {
      for (size_t p = static_cast<size_t>(item); p < pieces; p += BandWorkers::kMaxItems)
        piece(setupFromEnd_ ? pieces - 1 - p : p);
    });
  } else {
    for (size_t p = 0; p < pieces; ++p) piece(p);
  }
  waitingVertices_.clear();
  waitingSetupCount_ = 0;
}

void Device::VertexBufferChanging(const BufferStore& store) {
  for (const WaitingVertices& v : waitingVertices_)
    if (v.source == &store) {
      ProcessWaitingVertices(assembled_.size() >= kSharedSetup);
      return;
    }
}

bool Device::ClearsWait() const { return workers_.threads() > 1 && lastQueue_ >= kSharedSetup; }

void Device::FillWaitingClears() {
  for (const FrameBuffer::ClearFill& fill : waitingClears_) frame_.Fill(fill, workers_);
  waitingClears_.clear();
}

void Device::RasterizeQueued() {
  RenderTarget rt = frame_.Target();
  const bool several = workers_.threads() > 1 && rt.height > 0;
  const int binCount = several ? ((rt.height - 1) >> kBinShift) + 1 : 0;
  // Output 0 holds what draws set up at once; the chunks of the triangles
  // that waited follow.
  const size_t waiting = (assembled_.size() + kSetupChunk - 1) / kSetupChunk;
  const size_t outputs = 1 + waiting;
  if (setupOutputs_.size() < outputs) setupOutputs_.resize(outputs);
  MeasureOutput(setupOutputs_[0]);
  // Shared chunks sort themselves into bins; the others are sorted only if
  // the bins are used (below).
  const bool shared = assembled_.size() >= kSharedSetup;
  ProcessWaitingVertices(shared);
  if (!shared) {
    for (size_t c = 0; c < waiting; ++c) SetupChunk(c, 0);
  } else {
    workers_.RunItems(static_cast<int>(std::min<size_t>(waiting, BandWorkers::kMaxItems)), [&](int item, int) {
      for (size_t c = static_cast<size_t>(item); c < waiting; c += BandWorkers::kMaxItems)
        SetupChunk(setupFromEnd_ ? waiting - 1 - c : c, binCount);
    });
    // Which end of the queue lies higher on the screen, for the next queue.
    double rows[2] = {0, 0}, area[2] = {0, 0};
    for (size_t c = 0; c < waiting; ++c) {
      const SetupOutput& out = setupOutputs_[1 + c];
      rows[2 * c >= waiting] += out.rows;
      area[2 * c >= waiting] += static_cast<double>(out.area);
    }
    setupFromEnd_ = rows[0] * area[1] > rows[1] * area[0];
  }
  // A frame with less than 65536 pixels of triangle boxes per thread stays on
  // the calling thread.
  uint64_t area = 0;
  int x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;  // the boxes' union, inclusive
  for (size_t c = 0; c < outputs; ++c) {
    const SetupOutput& out = setupOutputs_[c];
    area += out.area;
    x0 = std::min(x0, out.x0), y0 = std::min(y0, out.y0);
    x1 = std::max(x1, out.x1), y1 = std::max(y1, out.y1);
  }
  if (x0 <= x1) frame_.Drawn(x0, y0, x1 + 1, y1 + 1);
  const int drawBands = several ? workers_.BandsFor(area, 65536) : 1;
  if (drawBands == 1) {
    FillWaitingClears();
    for (size_t c = 0; c < outputs; ++c) {
      const std::vector<Triangle>& tris = setupOutputs_[c].triangles;
      RasterizeBand(tris.data(), tris.size(), pixelStates_.data(), rt, 0, 1, 0);
    }
  } else {
    BinOutput(setupOutputs_[0], binCount);
    if (!shared)
      for (size_t c = 1; c < outputs; ++c) BinOutput(setupOutputs_[c], binCount);
    // The bins with any triangles or rows of a waiting clear, top to bottom:
    // in a run of like frames each thread then takes about the same rows
    // each time (BandWorkers).
    busyBins_.clear();
    for (int b = 0; b < binCount; ++b) {
      bool busy = false;
      for (const FrameBuffer::ClearFill& fill : waitingClears_)
        busy |= fill.top < (b + 1) << kBinShift && fill.bottom > b << kBinShift;
      for (size_t c = 0; c < outputs && !busy; ++c)
        busy = setupOutputs_[c].binStart[static_cast<size_t>(b) + 1] > setupOutputs_[c].binStart[static_cast<size_t>(b)];
      if (busy) busyBins_.push_back(static_cast<uint32_t>(b));
    }
    // As many threads as the triangles' area and the clears are worth wake
    // for the bins: a small frame (the viewer's) keeps the other workers
    // asleep.
    uint64_t cleared = 0;
    for (const FrameBuffer::ClearFill& fill : waitingClears_) cleared += fill.Pixels();
    const int helpers = std::max(drawBands, workers_.BandsFor(cleared, 262144)) - 1;
    if (!busyBins_.empty()) workers_.RunItems(static_cast<int>(busyBins_.size()), [&](int item, int) {
      const uint32_t b = busyBins_[static_cast<size_t>(item)];
      // The bin's rows of the clears first, then its triangles.
      const int from = static_cast<int>(b) << kBinShift;
      const int to = b + 1 == static_cast<uint32_t>(binCount) ? rt.height : from + (1 << kBinShift);
      for (const FrameBuffer::ClearFill& fill : waitingClears_) frame_.FillRows(fill, from, to);
      for (size_t c = 0; c < outputs; ++c) {
        const SetupOutput& out = setupOutputs_[c];
        const uint32_t begin = out.binStart[b], end = out.binStart[b + 1];
        if (begin < end)
          RasterizeBand(out.triangles.data(), out.binned.data() + begin, end - begin, pixelStates_.data(), rt,
                        static_cast<int>(b), binCount, kBinShift);
      }
    }, helpers);
    waitingClears_.clear();
  }
  setupOutputs_[0].triangles.clear();
  lastQueue_ = setUpAtOnce_ + assembled_.size();
  setUpAtOnce_ = 0;
  assembled_.clear();
  queuedDraws_.clear();
  queuedVertices_ = 0;
  pixelStates_.clear();
}

}  // namespace vokd3d8
