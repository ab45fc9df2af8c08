// Walks the data objects of a .x file (either encoding) and hands every Mesh,
// at the top level or inside Frames, to the merger with its frame's matrix.
// Templates and objects the loader has no use for are passed over whole.
// Frames nest on an explicit stack, so any depth the file holds is walked
// without recursion; what references may repeat is bounded by what the
// file produces.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include "mszip.h"
#include "system.h"
#include "x_binary_reader.h"
#include "x_errors.h"
#include "x_merge.h"
#include "x_text_reader.h"
#include "xfile.h"

namespace vok::d3dx {
namespace {

enum Kind : uint8_t { kMesh, kFrame, kMaterial, kOther, kKinds };
using KindSet = unsigned;
constexpr KindSet Bit(Kind k) { return 1u << k; }
constexpr KindSet kPassReferences = 0;  // references are passed over unread
constexpr KindSet kAnyKind = (1u << kKinds) - 1;
constexpr uint32_t kNoIndex = 0xFFFFFFFFu;
constexpr size_t kNoResume = ~size_t(0);

bool SameName(std::string_view a, std::string_view b) { return TextReader::EqualsNoCase(a, b); }

Kind KindOf(std::string_view type) {
  if (SameName(type, "Mesh")) return kMesh;
  if (SameName(type, "Frame")) return kFrame;
  if (SameName(type, "Material")) return kMaterial;
  return kOther;
}

// A named object, in file order.
struct Named {
  Kind kind;
  bool open = false;  // a Frame being walked: a reference to it would loop
  size_t body;        // position right after the object's `{` and GUID
};

// The first object of a name for each kind, as an index into the named
// objects (kNoIndex: none).
struct FirstOfName {
  uint32_t index[kKinds] = {kNoIndex, kNoIndex, kNoIndex, kNoIndex};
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
  Walker(R* reader, MeshMerger* merger, size_t fileBytes, XLoadError* error)
      : r_(*reader), merger_(*merger), fileBytes_(fileBytes), error_(error) {}

  // The whole file: top-level objects, and frames to any depth.
  HRESULT File() {
    try {
      return Frames();
    } catch (const std::exception&) {
      return Fail(E_OUTOFMEMORY, "out of memory");
    }
  }

 private:
  // One item among an object's children.
  struct Child {
    enum Type { Closed, Object, Reference, Passed } type = Passed;
    std::string_view typeName;  // Object: its template's name
    Kind kind = kOther;         // Object: its kind
    uint32_t named = kNoIndex;  // Object: its entry when named; Reference: the object referred to
    size_t at = 0;              // where it starts
  };

  // A frame being walked: its matrix (an index into matrices_, shared with
  // the parent until a FrameTransformMatrix changes it), its named entry,
  // and where to go on after it when it was reached through a reference.
  struct Level {
    uint32_t matrix;
    bool ownMatrix;
    uint32_t named;
    size_t resume;
    size_t body;
  };

  // Records the first failure with its place (the reader's position unless
  // given); returns `hr`. Kept out of line, off the hot loops.
  [[gnu::noinline, gnu::cold]] HRESULT Fail(HRESULT hr, std::string_view reason, size_t at = kNoResume) {
    if (error_ && !failed_) {
      failed_ = true;
      error_->reason.assign(reason.data(), reason.size());
      error_->placed = true;
      error_->offset = at == kNoResume ? r_.Tell() : at;
      if constexpr (std::is_same_v<R, TextReader>) {
        error_->text = true;
        r_.Place(error_->offset, &error_->line, &error_->column);
      }
    }
    return hr;
  }
  HRESULT Syntax(std::string_view reason) { return Fail(DXFILEERR_PARSEERROR, reason); }

  // The next of an object's children (at the top level: of the file's
  // objects). `refs` are the kinds its references may name; with none,
  // references are passed over.
  HRESULT NextChild(KindSet refs, bool topLevel, Child* c) {
    const Tok t = r_.Peek();
    c->at = r_.Tell();
    switch (t) {
      case Tok::RBrace:
        // At the top level: some exporters close one brace too many at the
        // end; what came before is complete.
        if (!topLevel) r_.Consume(Tok::RBrace);
        c->type = Child::Closed;
        return S_OK;
      case Tok::End:
        if (!topLevel) return Syntax("the file ends inside an object");
        c->type = Child::Closed;
        return S_OK;
      case Tok::Template: {
        std::string_view name;
        if (!topLevel) return Syntax("a template inside an object");
        if (!r_.Consume(Tok::Template) || !r_.ReadName(&name) || !r_.Consume(Tok::LBrace))
          return Syntax("a template without a name and `{`");
        if (!r_.SkipBody()) return Syntax("a template is not closed");
        c->type = Child::Passed;
        return S_OK;
      }
      case Tok::LBrace:
        if (refs == kPassReferences) {
          r_.Consume(Tok::LBrace);
          if (!r_.SkipBody()) return Syntax("a reference is not closed");
          c->type = Child::Passed;
          return S_OK;
        }
        return Reference(refs, c);
      case Tok::Name:
        return Header(c);
      default:
        return Syntax("expected an object, a reference or `}`");
    }
  }

  // Type, optional name, `{`, optional GUID. Named objects read for the
  // first time are remembered for references.
  HRESULT Header(Child* c) {
    std::string_view type, name;
    if (!r_.ReadName(&type) || !r_.ReadOptionalName(&name) || !r_.Consume(Tok::LBrace))
      return Syntax("expected an object's type, its name and `{`");
    if (r_.Peek() == Tok::Guid && !r_.Consume(Tok::Guid)) return Syntax("a GUID is not closed");
    c->type = Child::Object;
    c->typeName = type;
    c->kind = KindOf(type);
    c->named = kNoIndex;
    if (!name.empty() && rereading_ == 0) {
      const uint32_t index = static_cast<uint32_t>(named_.size());
      named_.push_back({c->kind, false, r_.Tell()});
      auto it = names_.find(name);
      if (it == names_.end()) {
        // The key is a copy: the text it was read from may be let go.
        it = names_.emplace(nameStore_.emplace_back(name), FirstOfName()).first;
      }
      uint32_t& first = it->second.index[c->kind];
      if (first == kNoIndex) first = index;
      c->named = index;
    }
    // Read again through a reference, a frame is not marked as open: a
    // reference to it opens it as the reference's target, which is marked.
    return S_OK;
  }

  // `{ name }` or `{ name <GUID> }`, the `{` seen by Peek: the first object
  // of that name among the kinds in `refs`. A reference by GUID alone
  // names nothing the loader can find (kNoIndex).
  HRESULT Reference(KindSet refs, Child* c) {
    std::string_view name;
    if (!r_.Consume(Tok::LBrace)) return Syntax("expected a reference");
    if (r_.Peek() == Tok::Name && !r_.ReadName(&name)) return Syntax("a reference without a name");
    if (r_.Peek() == Tok::Guid && !r_.Consume(Tok::Guid)) return Syntax("a GUID is not closed");
    if (!r_.Consume(Tok::RBrace)) return Syntax("a reference is not closed with `}`");
    c->type = Child::Reference;
    c->named = kNoIndex;
    if (name.empty()) return S_OK;
    const auto it = names_.find(name);
    if (it != names_.end()) {
      for (int k = 0; k < kKinds; ++k)
        if ((refs & Bit(static_cast<Kind>(k))) && it->second.index[k] < c->named) c->named = it->second.index[k];
    }
    if (c->named != kNoIndex) return S_OK;
    std::string reason = "no earlier ";
    reason += refs == Bit(kMaterial) ? "Material" : "object";
    reason += " is named ";
    reason.append(name.data(), name.size());
    return Fail(DXFILEERR_BADDATAREFERENCE, reason, c->at);
  }

  // Passes over the rest of an object whose header has been read.
  HRESULT Pass() { return r_.SkipBody() ? S_OK : Syntax("an object is not closed"); }

  // The children of an object, its closing brace included: `object(child)`
  // reads a nested object whose header has been read, `reference(child)`
  // follows a reference to one of the kinds in `refs`.
  template <class OnObject, class OnReference>
  HRESULT Children(KindSet refs, OnObject&& object, OnReference&& reference) {
    for (;;) {
      Child c;
      HRESULT hr = NextChild(refs, false, &c);
      if (FAILED(hr)) return hr;
      switch (c.type) {
        case Child::Closed: return S_OK;
        case Child::Object: hr = object(c); break;
        case Child::Reference: hr = reference(c); break;
        case Child::Passed: break;
      }
      if (FAILED(hr)) return hr;
    }
  }

  // The children of an object whose members have been read: all passed over.
  HRESULT End() {
    return Children(kPassReferences, [&](const Child&) { return Pass(); }, [](const Child&) { return S_OK; });
  }

  // What references may re-read: four times the file, more as the file
  // produces vertices, triangles and materials; past that a file that
  // names its objects over and over is refused.
  uint64_t RereadAllowance() const {
    return 4 * static_cast<uint64_t>(fileBytes_) + (1u << 20) +
           16 * static_cast<uint64_t>(merger_.VertexCount() + merger_.TriangleCount()) +
           256 * static_cast<uint64_t>(merger_.MaterialCount());
  }
  HRESULT Reread(size_t from) {
    reread_ += r_.Tell() - from;
    if (reread_ <= RereadAllowance()) return S_OK;
    return Fail(DXFILEERR_BADDATAREFERENCE,
                "references re-read more of the file than its meshes and materials account for (" +
                    std::to_string(reread_) + " bytes)");
  }

  // Parses the body of a named object through a reference, then comes back.
  template <class F>
  HRESULT AtReference(uint32_t index, F&& parse) {
    const size_t back = r_.Tell();
    const size_t body = named_[index].body;
    r_.Seek(body);
    ++rereading_;
    HRESULT hr = parse();
    --rereading_;
    if (SUCCEEDED(hr)) hr = Reread(body);
    r_.Seek(back);
    return hr;
  }

  const D3DXMATRIX& Current() const { return matrices_[levels_.back().matrix]; }

  HRESULT OpenFrame(uint32_t named, size_t resume, size_t at) {
    if (named != kNoIndex) {
      if (named_[named].open) return Fail(DXFILEERR_PARSEERROR, "a frame refers to itself", at);
      named_[named].open = true;
    }
    const Level& parent = levels_.back();
    levels_.push_back({parent.matrix, false, named, resume, r_.Tell()});
    return S_OK;
  }

  HRESULT CloseFrame() {
    const Level l = levels_.back();
    levels_.pop_back();
    if (l.ownMatrix) matrices_.pop_back();
    if (l.named != kNoIndex) named_[l.named].open = false;
    if (l.resume == kNoResume) return S_OK;
    --rereading_;
    const HRESULT hr = Reread(l.body);
    r_.Seek(l.resume);
    return hr;
  }

  HRESULT FrameMatrix() {
    D3DXMATRIX local;
    if (!r_.ReadFloats(&local.m[0][0], 16)) return Syntax("a frame matrix needs 16 numbers");
    HRESULT hr = End();
    if (FAILED(hr)) return hr;
    Level& l = levels_.back();
    if (!l.ownMatrix) {
      matrices_.push_back(matrices_[l.matrix]);
      l.matrix = static_cast<uint32_t>(matrices_.size() - 1);
      l.ownMatrix = true;
    }
    // Child matrix first, then the parent's.
    D3DXMatrixMultiply(&matrices_[l.matrix], &local, &matrices_[l.matrix]);
    return S_OK;
  }

  // The file's objects and, level by level, the frames among them.
  HRESULT Frames() {
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    matrices_.assign(1, identity);
    levels_.assign(1, Level{0, false, kNoIndex, kNoResume, 0});
    for (;;) {
      const bool top = levels_.size() == 1;
      Child c;
      HRESULT hr = NextChild(top ? kPassReferences : kAnyKind, top, &c);
      if (FAILED(hr)) return hr;
      switch (c.type) {
        case Child::Passed: continue;
        case Child::Closed:
          if (top) return S_OK;
          hr = CloseFrame();
          break;
        case Child::Reference:
          if (c.named == kNoIndex) continue;
          if (named_[c.named].kind == kMesh) {
            hr = AtReference(c.named, [&] { return Mesh(Current()); });
          } else if (named_[c.named].kind == kFrame) {
            const size_t resume = r_.Tell();
            r_.Seek(named_[c.named].body);
            ++rereading_;
            hr = OpenFrame(c.named, resume, c.at);
            if (FAILED(hr)) {
              --rereading_;
              r_.Seek(resume);
            }
          }
          // Other kinds mean nothing inside a frame.
          break;
        case Child::Object:
          if (c.kind == kMesh) hr = Mesh(Current());
          else if (c.kind == kFrame) hr = OpenFrame(c.named, kNoResume, c.at);
          else if (!top && SameName(c.typeName, "FrameTransformMatrix")) hr = FrameMatrix();
          else hr = Pass();
          break;
      }
      if (FAILED(hr)) return hr;
    }
  }

  bool Count(uint32_t* n, uint64_t valuesEach) {
    if (!r_.ReadDword(n)) return false;
    return static_cast<uint64_t>(*n) * valuesEach <= r_.MaxValues();
  }

  HRESULT Mesh(const D3DXMATRIX& world) {
    FileMesh m;
    HRESULT hr = MeshBody(&m);
    if (FAILED(hr)) return hr;
    if (m.vertexCount == 0) return S_OK;  // an empty mesh adds nothing
    hr = merger_.Add(m, world);
    return FAILED(hr) ? Fail(hr, merger_.Problem()) : S_OK;
  }

  HRESULT MeshBody(FileMesh* m) {
    uint32_t nV, nF;
    r_.Peek();
    size_t at = r_.Tell();
    if (!r_.ReadDword(&nV)) return Syntax("expected the mesh's vertex count");
    if (static_cast<uint64_t>(nV) * 3 > r_.MaxValues())
      return Fail(DXFILEERR_BADARRAYSIZE, "more vertices than the rest of the file can hold", at);
    m->vertexCount = nV;
    m->positions.resize(3 * static_cast<size_t>(nV));
    if (!r_.ReadFloats(m->positions.data(), m->positions.size())) return Syntax("expected a vertex coordinate");
    r_.Peek();
    at = r_.Tell();
    if (!r_.ReadDword(&nF)) return Syntax("expected the mesh's face count");
    if (static_cast<uint64_t>(nF) * 4 > r_.MaxValues())
      return Fail(DXFILEERR_BADARRAYSIZE, "more faces than the rest of the file can hold", at);
    m->polygonSizes.resize(nF);
    m->corners.resize(3 * static_cast<size_t>(nF));
    HRESULT hr = Polygons(nF, nV, &m->polygonSizes, &m->corners, true);
    if (FAILED(hr)) return hr;
    return Children(
        kPassReferences,
        [&](const Child& c) {
          if (SameName(c.typeName, "MeshNormals")) return Normals(m);
          if (SameName(c.typeName, "MeshTextureCoords")) return TextureCoords(m);
          if (SameName(c.typeName, "MeshVertexColors")) return VertexColors(m);
          if (SameName(c.typeName, "MeshMaterialList")) return MaterialList(m);
          return Pass();
        },
        [](const Child&) { return S_OK; });
  }

  // One polygon's corner count: checked, or compared with the count the
  // faces gave.
  HRESULT CornerCount(uint32_t n, uint32_t f, RawVector<uint32_t>* sizes, bool first) {
    if (first) {
      if (n >= 3) {
        (*sizes)[f] = n;
        return S_OK;
      }
      return Fail(E_FAIL, "a face has fewer than three corners");
    }
    if (n == (*sizes)[f]) return S_OK;
    return Fail(E_FAIL, "a face's normals have a different corner count than the face");
  }

  // nF polygons of 3 or more corners whose indices are below `limit`; with
  // `sizes` filled, a later call checks that the counts match.
  // `corners` comes sized for triangles and leaves sized to what was read.
  HRESULT Polygons(uint32_t nF, uint32_t limit, RawVector<uint32_t>* sizes, RawVector<uint32_t>* corners,
                   bool first) {
    const char* const past = first ? "a face's vertex index is past the vertices"
                                   : "a face's normal index is past the normals";
    size_t used = 0;
    uint32_t f = 0;
    HRESULT hr;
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
        if (n == 3 && end - p >= 16 && corners->size() >= used + 3 && (first || (*sizes)[f] == 3)) {
          // A triangle, the usual face: its indices checked in registers
          // rather than read back from where they were copied.
          uint32_t t[3];
          std::memcpy(t, p + 4, 12);
          if (first) (*sizes)[f] = 3;
          uint32_t* c = corners->data() + used;
          c[0] = t[0];
          c[1] = t[1];
          c[2] = t[2];
          bad |= (t[0] >= limit) | (t[1] >= limit) | (t[2] >= limit);
          used += 3;
          p += 16;
          continue;
        }
        if (static_cast<size_t>(end - p) / 4 - 1 < n) break;  // the face goes on in the next list
        if (FAILED(hr = CornerCount(n, f, sizes, first))) return hr;
        if (corners->size() < used + n) corners->resize(std::max(2 * corners->size(), used + n));
        uint32_t* c = corners->data() + used;
        std::memcpy(c, p + 4, 4 * static_cast<size_t>(n));
        for (uint32_t k = 0; k < n; ++k) bad |= c[k] >= limit;
        used += n;
        p += 4 * (static_cast<size_t>(n) + 1);
      }
      r_.SkipIntegers(static_cast<uint32_t>((p - run) / 4));
      if (bad) return Fail(E_FAIL, past);
      if (p == run) break;
    }
    // Text: every face read first and the indices checked together after,
    // which is cheaper than a check per face. Anything amiss reads the faces
    // again from there with each one checked, so the failure is the same
    // and placed at the same face.
    const size_t from = r_.Tell();
    const uint32_t fromFace = f;
    const size_t fromCorner = used;
    if (UncheckedPolygons(nF, limit, sizes, corners, first, &f, &used)) {
      corners->resize(used);
      return S_OK;
    }
    r_.Seek(from);
    f = fromFace;
    used = fromCorner;
    for (; f < nF; ++f) {
      uint32_t n;
      if (!r_.ReadDword(&n)) return Syntax("expected a face's corner count");
      if (first && n > r_.MaxValues()) return Fail(DXFILEERR_BADARRAYSIZE, "a face has more corners than the file can hold");
      if (FAILED(hr = CornerCount(n, f, sizes, first))) return hr;
      if (corners->size() < used + n) corners->resize(std::max(2 * corners->size(), used + n));
      uint32_t* c = corners->data() + used;
      if (!r_.ReadDwords(c, n)) return Syntax("expected a face's corner index");
      bool bad = false;
      for (uint32_t k = 0; k < n; ++k) bad |= c[k] >= limit;
      if (bad) return Fail(E_FAIL, past);
      used += n;
    }
    corners->resize(used);
    return S_OK;
  }

  // The faces of Polygons from face *f on, with nothing reported: false
  // at the first thing Polygons would fail on, or when an index is past
  // `limit`.
  bool UncheckedPolygons(uint32_t nF, uint32_t limit, RawVector<uint32_t>* sizes, RawVector<uint32_t>* corners,
                         bool first, uint32_t* face, size_t* corner) {
    size_t used = *corner;
    const size_t start = used;
    uint32_t f = *face;
    if constexpr (std::is_same_v<R, TextReader>) {
      if (!BufferedPolygons(nF, sizes, corners, first, &f, &used)) return false;
    }
    for (; f < nF; ++f) {
      uint32_t n;
      if (!r_.ReadDword(&n) || !FaceSize(n, f, first, sizes, corners, used)) return false;
      if (!r_.ReadDwords(corners->data() + used, n)) return false;
      used += n;
    }
    const uint32_t* c = corners->data();
    bool bad = false;
    for (size_t k = start; k < used; ++k) bad |= c[k] >= limit;
    *face = nF;
    *corner = used;
    return !bad;
  }

  // Face f's corner count n: at least three and within what the file can
  // hold on the first list, the first list's count on the second; room made
  // for its corners after the first `used`.
  bool FaceSize(uint32_t n, uint32_t f, bool first, RawVector<uint32_t>* sizes, RawVector<uint32_t>* corners,
                size_t used) {
    if (first) {
      if (n > r_.MaxValues() || n < 3) return false;
      (*sizes)[f] = n;
    } else if (n != (*sizes)[f]) {
      return false;
    }
    if (corners->size() < used + n) corners->resize(std::max(2 * corners->size(), used + n));
    return true;
  }

  // The faces of UncheckedPolygons from the text, their integers read many
  // at a time into a buffer; *face and *corner say how far it got. It never
  // reads past the faces when they are right: each face still to come has
  // at least four integers. False at a bad count.
  bool BufferedPolygons(uint32_t nF, RawVector<uint32_t>* sizes, RawVector<uint32_t>* corners, bool first,
                        uint32_t* face, size_t* corner) {
    constexpr size_t kBuffer = 256;
    uint32_t buffer[kBuffer];
    size_t used = *corner;
    uint32_t f = *face;
    size_t at = 0, have = 0;
    while (f < nF) {
      if (at == have) {
        at = 0;
        have = r_.ReadPlainDwords(buffer, std::min<uint64_t>(kBuffer, 4 * static_cast<uint64_t>(nF - f)));
        if (have == 0) break;
      }
      const uint32_t n = buffer[at];
      if (!FaceSize(n, f, first, sizes, corners, used)) return false;
      uint32_t* c = corners->data() + used;
      const size_t here = std::min<size_t>(n, have - at - 1);
      std::copy_n(buffer + at + 1, here, c);
      at += 1 + here;
      if (here < n && !r_.ReadDwords(c + here, n - here)) return false;
      used += n;
      ++f;
    }
    *face = f;
    *corner = used;
    return true;
  }

  HRESULT Normals(FileMesh* m) {
    uint32_t nN, nF;
    if (!r_.ReadDword(&nN)) return Syntax("expected the normal count");
    if (static_cast<uint64_t>(nN) * 3 > r_.MaxValues())
      return Fail(DXFILEERR_BADARRAYSIZE, "more normals than the rest of the file can hold");
    m->normals.resize(3 * static_cast<size_t>(nN));
    if (!r_.ReadFloats(m->normals.data(), m->normals.size())) return Syntax("expected a normal's coordinate");
    if (!r_.ReadDword(&nF)) return Syntax("expected the count of the normals' faces");
    if (nF == 0) {
      // Normals without face indices: the element is there, the normals zero.
      m->normals.assign(3, 0.0f);
      m->normalCorners.assign(m->corners.size(), 0);
      m->hasNormals = true;
      return End();
    }
    if (nF != m->polygonSizes.size()) return Fail(E_FAIL, "the normals have a different face count than the mesh");
    m->normalCorners.resize(m->corners.size());
    const HRESULT hr = Polygons(nF, nN, &m->polygonSizes, &m->normalCorners, false);
    if (FAILED(hr)) return hr;
    m->hasNormals = true;
    return End();
  }

  HRESULT TextureCoords(FileMesh* m) {
    uint32_t n;
    if (!Count(&n, 2))
      return Fail(DXFILEERR_BADARRAYSIZE, "more texture coordinates than the rest of the file can hold");
    if (n != m->vertexCount) return Fail(E_FAIL, "the texture coordinates are not one per vertex");
    m->uvs.resize(2 * static_cast<size_t>(n));
    if (!r_.ReadFloats(m->uvs.data(), m->uvs.size())) return Syntax("expected a texture coordinate");
    m->hasUvs = true;
    return End();
  }

  HRESULT VertexColors(FileMesh* m) {
    uint32_t n;
    if (!Count(&n, 5)) return Fail(DXFILEERR_BADARRAYSIZE, "more vertex colours than the rest of the file can hold");
    m->colors.assign(m->vertexCount, 0x00FFFFFFu);
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t index;
      float rgba[4];
      if (!r_.ReadDword(&index) || !r_.ReadFloats(rgba, 4)) return Syntax("expected a vertex index and a colour");
      if (index >= m->vertexCount) return Fail(E_FAIL, "a vertex colour's index is past the vertices");
      m->colors[index] = PackColor(rgba);
    }
    m->hasColors = true;
    return End();
  }

  HRESULT MaterialList(FileMesh* m) {
    uint32_t nM, nI;
    if (!Count(&nM, 1) || !Count(&nI, 1))
      return Fail(DXFILEERR_BADARRAYSIZE, "more materials than the rest of the file can hold");
    RawVector<uint32_t> indices(nI);
    if (!r_.ReadDwords(indices.data(), nI)) return Syntax("expected a face's material index");
    std::vector<XMaterial> materials;
    HRESULT hr = Children(
        Bit(kMaterial),
        [&](const Child& c) {
          if (c.kind != kMaterial) return Pass();
          materials.emplace_back();
          return Material(&materials.back());
        },
        [&](const Child& c) {
          if (c.named == kNoIndex) return Fail(DXFILEERR_BADDATAREFERENCE, "a material reference without a name");
          materials.emplace_back();
          return AtReference(c.named, [&] { return Material(&materials.back()); });
        });
    if (FAILED(hr)) return hr;
    if (materials.size() < nM) return Fail(E_FAIL, "the material list holds fewer materials than it counts");
    materials.resize(nM);
    for (uint32_t i : indices)
      if (i >= nM) return Fail(E_FAIL, "a face's material index is past the materials");
    const size_t faces = m->polygonSizes.size();
    if (nI == faces) {
      // One index per face, the usual case: the list is the faces' materials.
      m->polygonMaterials = std::move(indices);
    } else {
      m->polygonMaterials.assign(faces, 0);
      // Files that give fewer indices than faces (often just one) mean the
      // last index for the rest.
      for (size_t f = 0; f < faces; ++f) m->polygonMaterials[f] = f < nI ? indices[f] : (nI ? indices[nI - 1] : 0);
    }
    m->materials = std::move(materials);
    m->hasMaterialList = nM > 0;
    return S_OK;
  }

  HRESULT Material(XMaterial* out) {
    float v[11];
    if (!r_.ReadFloats(v, 11)) return Syntax("a material needs 11 numbers");
    D3DMATERIAL8& d = out->material;
    d.Diffuse = {v[0], v[1], v[2], v[3]};
    d.Power = v[4];
    d.Specular = {v[5], v[6], v[7], 1.0f};
    d.Emissive = {v[8], v[9], v[10], 1.0f};
    d.Ambient = {0.0f, 0.0f, 0.0f, 1.0f};
    return Children(
        kPassReferences,
        [&](const Child& c) {
          if (!SameName(c.typeName, "TextureFilename")) return Pass();
          std::string name;
          if (!r_.ReadString(&name)) return Syntax("expected a texture file name in quotes");
          out->hasTexture = true;
          out->texture = std::move(name);
          return End();
        },
        [](const Child&) { return S_OK; });
  }

  R& r_;
  MeshMerger& merger_;
  size_t fileBytes_;
  XLoadError* error_;
  bool failed_ = false;
  std::vector<Named> named_;
  std::unordered_map<std::string_view, FirstOfName> names_;
  std::deque<std::string> nameStore_;  // the keys of names_
  std::vector<Level> levels_;
  std::vector<D3DXMATRIX> matrices_;
  int rereading_ = 0;  // references being read again
  uint64_t reread_ = 0;
};

template <class R>
HRESULT Walk(R* reader, XMeshData* out, size_t bytes, XLoadError* error) {
  // A file's own meshes give at most one vertex per corner and one triangle
  // per two corners, and a corner takes at least two bytes; references may
  // repeat meshes and materials a few times over, no more.
  MeshMerger::Limits limits;
  limits.vertices = 4 * bytes + 65536;
  limits.triangles = 4 * bytes + 65536;
  limits.materials = bytes + 1024;
  MeshMerger merger(out, limits);
  Walker<R> walker(reader, &merger, bytes, error);
  try {
    HRESULT hr = walker.File();
    if (FAILED(hr)) return hr;
    hr = merger.Finish();
    if (FAILED(hr) && error) error->reason = merger.Problem();
    return hr;
  } catch (const std::exception&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace

HRESULT ParseXFile(const uint8_t* data, size_t size, XMeshData* out, XHeader* headerOut,
                   size_t threadedInflateFrom, XLoadError* error) {
  if (error) *error = XLoadError();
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
    // What the reader has left well behind is let go as it reads on.
    stream.LetGoBehindReader();
    // The reader asks for the text as it goes: inflated in its own thread,
    // by the inflating thread ahead of it, or block-parallel with workers on
    // the other cores it may use. Binary is not followed: it parses faster
    // than it inflates, so the reader would wait for every block, and being
    // woken costs more than the parse it overlaps (measured slower).
    if (stream.size() >= threadedInflateFrom) stream.Start(InflateWorkers());
    else if (text && threadedInflateFrom != SIZE_MAX && stream.size() >= kInflateAheadFrom) stream.StartAhead();
    source = &stream;
    body = stream.data();
    bodySize = stream.size();
  }
  if (text) {
    const char* b = reinterpret_cast<const char*>(body);
    TextReader reader(b, b + bodySize, source);
    hr = Walk(&reader, out, bodySize, error);
  } else {
    BinaryReader reader(body, body + bodySize, header.doubles, source);
    hr = Walk(&reader, out, bodySize, error);
  }
  if (source) {
    // A damaged block is reported as such, whatever the reader made of the
    // bytes before it.
    const HRESULT inflated = stream.Finish();
    if (FAILED(inflated)) {
      hr = inflated;
      if (error) {
        *error = XLoadError();
        error->reason = "a compressed block does not inflate to its stated size";
      }
    }
  }
  if (FAILED(hr)) *out = XMeshData();
  return hr;
}

size_t ThreadedInflateFrom() { return AvailableCores() > 1 ? kThreadedInflateFrom : SIZE_MAX; }

unsigned InflateWorkers() {
  // At least one, so that a caller that asks for threads gets them.
  const unsigned cores = std::min(AvailableCores(), kMaxInflateThreads);
  return cores > 1 ? cores - 1 : 1;
}

std::string DescribeLoadError(const XLoadError& e) {
  std::string place;
  if (e.placed && e.text) place = std::to_string(e.line) + ":" + std::to_string(e.column);
  else if (e.placed) place = "byte " + std::to_string(e.offset);
  if (place.empty()) return e.reason;
  return e.reason.empty() ? place : place + ": " + e.reason;
}

}  // namespace vok::d3dx
