// Walks the data objects of a .x file (either encoding) and hands every Mesh,
// at the top level or inside Frames, to the merger with its frame's matrix.
// Templates and objects the loader has no use for are passed over whole.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "mszip.h"
#include "x_binary_reader.h"
#include "x_errors.h"
#include "x_merge.h"
#include "x_text_reader.h"
#include "xfile.h"

namespace vok::d3dx {
namespace {

constexpr int kMaxDepth = 64;         // nesting of frames and references
constexpr int kMaxReferences = 256;  // references followed per file

enum class Kind { Mesh, Frame, Material, Other };

Kind KindOf(std::string_view type) {
  if (TextReader::EqualsNoCase(type, "Mesh")) return Kind::Mesh;
  if (TextReader::EqualsNoCase(type, "Frame")) return Kind::Frame;
  if (TextReader::EqualsNoCase(type, "Material")) return Kind::Material;
  return Kind::Other;
}

struct Named {
  std::string name;
  Kind kind;
  size_t body;  // position right after the object's `{` and GUID
};

uint32_t PackColor(const float* rgba) {
  auto channel = [](float v) {
    if (!(v > 0.0f)) return 0u;
    if (v >= 1.0f) return 255u;
    return static_cast<uint32_t>(v * 255.0f + 0.5f);
  };
  return (channel(rgba[3]) << 24) | (channel(rgba[0]) << 16) | (channel(rgba[1]) << 8) | channel(rgba[2]);
}

template <class R>
class Walker {
 public:
  Walker(R* reader, MeshMerger* merger) : r_(*reader), merger_(*merger) {}

  HRESULT File() {
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    for (;;) {
      const Tok t = r_.Peek();
      if (t == Tok::End) return S_OK;
      // Some exporters close one brace too many at the end; what came
      // before is complete.
      if (t == Tok::RBrace) return S_OK;
      HRESULT hr;
      if (t == Tok::Template) {
        std::string_view name;
        if (!r_.Consume(Tok::Template) || !r_.ReadName(&name) || !r_.Consume(Tok::LBrace) || !r_.SkipBody())
          return DXFILEERR_PARSEERROR;
        continue;
      }
      if (t == Tok::LBrace) {
        if (!r_.Consume(Tok::LBrace) || !r_.SkipBody()) return DXFILEERR_PARSEERROR;
        continue;
      }
      if (t != Tok::Name) return DXFILEERR_PARSEERROR;
      Kind kind;
      if (FAILED(hr = Header(&kind))) return hr;
      switch (kind) {
        case Kind::Mesh: hr = Mesh(identity); break;
        case Kind::Frame: hr = Frame(identity, 0); break;
        default: hr = r_.SkipBody() ? S_OK : DXFILEERR_PARSEERROR; break;
      }
      if (FAILED(hr)) return hr;
    }
  }

 private:
  // Type, optional name, `{`, optional GUID. Named objects are remembered
  // for references.
  HRESULT Header(Kind* kind) {
    std::string_view type, name;
    if (!r_.ReadName(&type) || !r_.ReadOptionalName(&name) || !r_.Consume(Tok::LBrace)) return DXFILEERR_PARSEERROR;
    if (r_.Peek() == Tok::Guid && !r_.Consume(Tok::Guid)) return DXFILEERR_PARSEERROR;
    *kind = KindOf(type);
    if (KindIs(type, "TextureFileName")) *kind = Kind::Other;
    lastType_ = type;
    if (!name.empty() && *kind != Kind::Other) {
      try {
        named_.push_back({std::string(name), *kind, r_.Tell()});
      } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
      }
    }
    return S_OK;
  }

  static bool KindIs(std::string_view a, std::string_view b) { return TextReader::EqualsNoCase(a, b); }

  // `{ name }` or `{ name <GUID> }`, the `{` already seen by Peek.
  HRESULT Reference(const Named** target) {
    *target = nullptr;
    std::string_view name;
    if (!r_.Consume(Tok::LBrace)) return DXFILEERR_PARSEERROR;
    if (r_.Peek() == Tok::Name && !r_.ReadName(&name)) return DXFILEERR_PARSEERROR;
    if (r_.Peek() == Tok::Guid && !r_.Consume(Tok::Guid)) return DXFILEERR_PARSEERROR;
    if (!r_.Consume(Tok::RBrace)) return DXFILEERR_PARSEERROR;
    if (name.empty()) return S_OK;
    for (auto it = named_.rbegin(); it != named_.rend(); ++it) {
      if (it->name == name) {
        if (++references_ > kMaxReferences) return DXFILEERR_BADDATAREFERENCE;
        *target = &*it;
        return S_OK;
      }
    }
    return DXFILEERR_BADDATAREFERENCE;
  }

  // Parses the body of a remembered object, then comes back.
  template <class F>
  HRESULT AtReference(const Named& target, F&& parse) {
    const size_t back = r_.Tell();
    r_.Seek(target.body);
    const HRESULT hr = parse();
    r_.Seek(back);
    return hr;
  }

  HRESULT Frame(const D3DXMATRIX& parent, int depth) {
    if (depth >= kMaxDepth) return DXFILEERR_PARSEERROR;
    D3DXMATRIX current = parent;
    for (;;) {
      const Tok t = r_.Peek();
      if (t == Tok::RBrace) {
        r_.Consume(Tok::RBrace);
        return S_OK;
      }
      HRESULT hr;
      if (t == Tok::LBrace) {
        const Named* target;
        if (FAILED(hr = Reference(&target))) return hr;
        if (!target) continue;
        if (target->kind == Kind::Mesh)
          hr = AtReference(*target, [&] { return Mesh(current); });
        else if (target->kind == Kind::Frame)
          hr = AtReference(*target, [&] { return Frame(current, depth + 1); });
        if (FAILED(hr)) return hr;
        continue;
      }
      if (t != Tok::Name) return DXFILEERR_PARSEERROR;
      Kind kind;
      if (FAILED(hr = Header(&kind))) return hr;
      if (kind == Kind::Mesh) {
        hr = Mesh(current);
      } else if (kind == Kind::Frame) {
        hr = Frame(current, depth + 1);
      } else if (KindIs(lastType_, "FrameTransformMatrix")) {
        D3DXMATRIX local;
        if (!r_.ReadFloats(&local.m[0][0], 16) || !End()) return DXFILEERR_PARSEERROR;
        D3DXMatrixMultiply(&current, &local, &current);
        hr = S_OK;
      } else {
        hr = r_.SkipBody() ? S_OK : DXFILEERR_PARSEERROR;
      }
      if (FAILED(hr)) return hr;
    }
  }

  // The closing brace of an object whose members have been read; nested
  // objects there are passed over.
  bool End() {
    for (;;) {
      const Tok t = r_.Peek();
      if (t == Tok::RBrace) return r_.Consume(Tok::RBrace);
      if (t == Tok::LBrace) {
        if (!r_.Consume(Tok::LBrace) || !r_.SkipBody()) return false;
        continue;
      }
      if (t != Tok::Name) return false;
      Kind kind;
      if (FAILED(Header(&kind)) || !r_.SkipBody()) return false;
    }
  }

  bool Count(uint32_t* n, uint64_t valuesEach) {
    if (!r_.ReadDword(n)) return false;
    return static_cast<uint64_t>(*n) * valuesEach <= r_.MaxValues();
  }

  HRESULT Mesh(const D3DXMATRIX& world) {
    FileMesh m;
    try {
      HRESULT hr = MeshBody(&m);
      if (FAILED(hr)) return hr;
      if (m.vertexCount == 0) return S_OK;  // an empty mesh adds nothing
      return merger_.Add(m, world);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }

  HRESULT MeshBody(FileMesh* m) {
    uint32_t nV, nF;
    if (!r_.ReadDword(&nV)) return DXFILEERR_PARSEERROR;
    if (static_cast<uint64_t>(nV) * 3 > r_.MaxValues()) return DXFILEERR_BADARRAYSIZE;
    m->vertexCount = nV;
    m->positions.resize(3 * static_cast<size_t>(nV));
    if (!r_.ReadFloats(m->positions.data(), m->positions.size())) return DXFILEERR_PARSEERROR;
    if (!r_.ReadDword(&nF)) return DXFILEERR_PARSEERROR;
    if (static_cast<uint64_t>(nF) * 4 > r_.MaxValues()) return DXFILEERR_BADARRAYSIZE;
    m->polygonSizes.resize(nF);
    m->corners.resize(3 * static_cast<size_t>(nF));
    HRESULT hr = Polygons(nF, nV, &m->polygonSizes, &m->corners, true);
    if (FAILED(hr)) return hr;

    for (;;) {
      const Tok t = r_.Peek();
      if (t == Tok::RBrace) {
        r_.Consume(Tok::RBrace);
        return S_OK;
      }
      if (t == Tok::LBrace) {
        if (!r_.Consume(Tok::LBrace) || !r_.SkipBody()) return DXFILEERR_PARSEERROR;
        continue;
      }
      if (t != Tok::Name) return DXFILEERR_PARSEERROR;
      Kind kind;
      if (FAILED(hr = Header(&kind))) return hr;
      const std::string_view type = lastType_;
      if (KindIs(type, "MeshNormals")) hr = Normals(m);
      else if (KindIs(type, "MeshTextureCoords")) hr = TextureCoords(m);
      else if (KindIs(type, "MeshVertexColors")) hr = VertexColors(m);
      else if (KindIs(type, "MeshMaterialList")) hr = MaterialList(m);
      else hr = r_.SkipBody() ? S_OK : DXFILEERR_PARSEERROR;
      if (FAILED(hr)) return hr;
    }
  }

  // nF polygons of 3 or more corners whose indices are below `limit`; with
  // `sizes` filled, a later call checks that the counts match.
  // `corners` comes sized for triangles and leaves sized to what was read.
  HRESULT Polygons(uint32_t nF, uint32_t limit, RawVector<uint32_t>* sizes, RawVector<uint32_t>* corners,
                   bool first) {
    size_t used = 0;
    uint32_t f = 0;
    // Binary files hold the faces in integer lists: read them in place.
    for (;;) {
      uint32_t available;
      const uint8_t* run = r_.IntegerRun(&available);
      if (!run || f == nF) break;
      const uint8_t* p = run;
      const uint8_t* end = run + 4 * static_cast<size_t>(available);
      bool bad = false;
      for (; f < nF && end - p >= 4; ++f) {
        uint32_t n;
        std::memcpy(&n, p, 4);
        if (static_cast<size_t>(end - p) / 4 - 1 < n) break;  // the face goes on in the next list
        if (first) {
          if (n < 3) return E_FAIL;
          (*sizes)[f] = n;
        } else if (n != (*sizes)[f]) {
          return E_FAIL;
        }
        if (corners->size() < used + n) corners->resize(std::max(2 * corners->size(), used + n));
        uint32_t* c = corners->data() + used;
        std::memcpy(c, p + 4, 4 * static_cast<size_t>(n));
        for (uint32_t k = 0; k < n; ++k) bad |= c[k] >= limit;
        used += n;
        p += 4 * (static_cast<size_t>(n) + 1);
      }
      r_.SkipIntegers(static_cast<uint32_t>((p - run) / 4));
      if (bad) return E_FAIL;
      if (p == run) break;
    }
    for (; f < nF; ++f) {
      uint32_t n;
      if (!r_.ReadDword(&n)) return DXFILEERR_PARSEERROR;
      if (first) {
        if (n < 3) return E_FAIL;
        if (n > r_.MaxValues()) return DXFILEERR_BADARRAYSIZE;
        (*sizes)[f] = n;
      } else if (n != (*sizes)[f]) {
        return E_FAIL;
      }
      if (corners->size() < used + n) corners->resize(std::max(2 * corners->size(), used + n));
      uint32_t* c = corners->data() + used;
      if (!r_.ReadDwords(c, n)) return DXFILEERR_PARSEERROR;
      bool bad = false;
      for (uint32_t k = 0; k < n; ++k) bad |= c[k] >= limit;
      if (bad) return E_FAIL;
      used += n;
    }
    corners->resize(used);
    return S_OK;
  }

  HRESULT Normals(FileMesh* m) {
    uint32_t nN, nF;
    if (!r_.ReadDword(&nN)) return DXFILEERR_PARSEERROR;
    if (static_cast<uint64_t>(nN) * 3 > r_.MaxValues()) return DXFILEERR_BADARRAYSIZE;
    m->normals.resize(3 * static_cast<size_t>(nN));
    if (!r_.ReadFloats(m->normals.data(), m->normals.size())) return DXFILEERR_PARSEERROR;
    if (!r_.ReadDword(&nF)) return DXFILEERR_PARSEERROR;
    if (nF == 0) {
      // Normals without face indices: the element is there, the normals zero.
      m->normals.assign(3, 0.0f);
      m->normalCorners.assign(m->corners.size(), 0);
      m->hasNormals = true;
      return End() ? S_OK : DXFILEERR_PARSEERROR;
    }
    if (nF != m->polygonSizes.size()) return E_FAIL;
    m->normalCorners.resize(m->corners.size());
    const HRESULT hr = Polygons(nF, nN, &m->polygonSizes, &m->normalCorners, false);
    if (FAILED(hr)) return hr;
    m->hasNormals = true;
    return End() ? S_OK : DXFILEERR_PARSEERROR;
  }

  HRESULT TextureCoords(FileMesh* m) {
    uint32_t n;
    if (!Count(&n, 2)) return DXFILEERR_BADARRAYSIZE;
    if (n != m->vertexCount) return E_FAIL;
    m->uvs.resize(2 * static_cast<size_t>(n));
    if (!r_.ReadFloats(m->uvs.data(), m->uvs.size())) return DXFILEERR_PARSEERROR;
    m->hasUvs = true;
    return End() ? S_OK : DXFILEERR_PARSEERROR;
  }

  HRESULT VertexColors(FileMesh* m) {
    uint32_t n;
    if (!Count(&n, 5)) return DXFILEERR_BADARRAYSIZE;
    m->colors.assign(m->vertexCount, 0x00FFFFFFu);
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t index;
      float rgba[4];
      if (!r_.ReadDword(&index) || !r_.ReadFloats(rgba, 4)) return DXFILEERR_PARSEERROR;
      if (index >= m->vertexCount) return E_FAIL;
      m->colors[index] = PackColor(rgba);
    }
    m->hasColors = true;
    return End() ? S_OK : DXFILEERR_PARSEERROR;
  }

  HRESULT MaterialList(FileMesh* m) {
    uint32_t nM, nI;
    if (!Count(&nM, 1) || !Count(&nI, 1)) return DXFILEERR_BADARRAYSIZE;
    RawVector<uint32_t> indices(nI);
    if (!r_.ReadDwords(indices.data(), nI)) return DXFILEERR_PARSEERROR;
    std::vector<XMaterial> materials;
    HRESULT hr;
    for (;;) {
      const Tok t = r_.Peek();
      if (t == Tok::RBrace) {
        r_.Consume(Tok::RBrace);
        break;
      }
      if (t == Tok::LBrace) {
        const Named* target;
        if (FAILED(hr = Reference(&target))) return hr;
        if (!target || target->kind != Kind::Material) return DXFILEERR_BADDATAREFERENCE;
        XMaterial mat;
        if (FAILED(hr = AtReference(*target, [&] { return Material(&mat); }))) return hr;
        materials.push_back(std::move(mat));
        continue;
      }
      if (t != Tok::Name) return DXFILEERR_PARSEERROR;
      Kind kind;
      if (FAILED(hr = Header(&kind))) return hr;
      if (kind == Kind::Material) {
        XMaterial mat;
        if (FAILED(hr = Material(&mat))) return hr;
        materials.push_back(std::move(mat));
      } else if (!r_.SkipBody()) {
        return DXFILEERR_PARSEERROR;
      }
    }
    if (materials.size() < nM) return E_FAIL;
    materials.resize(nM);
    for (uint32_t i : indices)
      if (i >= nM) return E_FAIL;
    const size_t faces = m->polygonSizes.size();
    m->polygonMaterials.assign(faces, 0);
    // Files that give fewer indices than faces (often just one) mean the
    // last index for the rest.
    for (size_t f = 0; f < faces; ++f) m->polygonMaterials[f] = f < nI ? indices[f] : (nI ? indices[nI - 1] : 0);
    m->materials = std::move(materials);
    m->hasMaterialList = nM > 0;
    return S_OK;
  }

  HRESULT Material(XMaterial* out) {
    float v[11];
    if (!r_.ReadFloats(v, 11)) return DXFILEERR_PARSEERROR;
    D3DMATERIAL8& d = out->material;
    d.Diffuse = {v[0], v[1], v[2], v[3]};
    d.Power = v[4];
    d.Specular = {v[5], v[6], v[7], 1.0f};
    d.Emissive = {v[8], v[9], v[10], 1.0f};
    d.Ambient = {0.0f, 0.0f, 0.0f, 1.0f};
    for (;;) {
      const Tok t = r_.Peek();
      if (t == Tok::RBrace) {
        r_.Consume(Tok::RBrace);
        return S_OK;
      }
      if (t == Tok::LBrace) {
        if (!r_.Consume(Tok::LBrace) || !r_.SkipBody()) return DXFILEERR_PARSEERROR;
        continue;
      }
      if (t != Tok::Name) return DXFILEERR_PARSEERROR;
      Kind kind;
      HRESULT hr;
      if (FAILED(hr = Header(&kind))) return hr;
      if (KindIs(lastType_, "TextureFilename")) {
        std::string name;
        if (!r_.ReadString(&name) || !End()) return DXFILEERR_PARSEERROR;
        out->hasTexture = true;
        out->texture = std::move(name);
      } else if (!r_.SkipBody()) {
        return DXFILEERR_PARSEERROR;
      }
    }
  }

  R& r_;
  MeshMerger& merger_;
  std::vector<Named> named_;
  std::string_view lastType_;
  int references_ = 0;
};

template <class R>
HRESULT Walk(R* reader, XMeshData* out, size_t bytes) {
  // A file's own meshes give at most one vertex per corner, and a corner
  // takes at least two bytes; references may repeat meshes a few times over.
  MeshMerger merger(out, 4 * bytes + 65536);
  Walker<R> walker(reader, &merger);
  HRESULT hr = walker.File();
  if (FAILED(hr)) return hr;
  return merger.Finish();
}

}  // namespace

HRESULT ParseXFile(const uint8_t* data, size_t size, XMeshData* out, XHeader* headerOut,
                   size_t threadedInflateFrom) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = XMeshData();
  XHeader header;
  HRESULT hr = ReadXHeader(data, size, &header);
  if (FAILED(hr)) return hr;
  if (headerOut) *headerOut = header;
  const uint8_t* body = data + 16;
  size_t bodySize = size - 16;
  const bool text = header.encoding == XEncoding::Text || header.encoding == XEncoding::CompressedText;
  const bool compressed =
      header.encoding == XEncoding::CompressedText || header.encoding == XEncoding::CompressedBinary;
  InflateStream stream;
  ByteSource* source = nullptr;
  if (compressed) {
    if (FAILED(hr = stream.Open(body, bodySize))) return hr;
    const bool threaded = stream.size() >= threadedInflateFrom;
    stream.Start(threaded);
    if (threaded) {
      source = &stream;
    } else if (FAILED(hr = stream.Finish(false))) {
      return hr;
    }
    body = stream.data();
    bodySize = stream.size();
  }
  if (text) {
    const char* b = reinterpret_cast<const char*>(body);
    TextReader reader(b, b + bodySize, source);
    hr = Walk(&reader, out, bodySize);
  } else {
    BinaryReader reader(body, body + bodySize, header.doubles, source);
    hr = Walk(&reader, out, bodySize);
  }
  if (source) {
    // A damaged block is reported as such, whatever the reader made of the
    // bytes before it.
    const HRESULT inflated = stream.Finish(FAILED(hr));
    if (FAILED(inflated)) hr = inflated;
  }
  if (FAILED(hr)) *out = XMeshData();
  return hr;
}

}  // namespace vok::d3dx
