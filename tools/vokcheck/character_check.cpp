// The checks behind vokcheck. Each part is loaded the way the viewer loads
// it (mesh, materials with ambient set to diffuse, one texture per material
// from the part path's folder up to its last backslash, a clone to the
// position-normal-texture format with computed normals), then the character
// is posed by its keys and projected with the viewer's view, projection and
// cull mode to judge its size on screen and the winding of what the camera
// sees.
#include "character_check.h"

#include <d3dx8.h>
#include <dazive.h>
#include <iconv.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "file_name.h"
#include "memory_device.h"
#include "x_errors.h"

namespace vokcheck {

namespace {

constexpr DWORD kPartFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
constexpr size_t kPathBufferSize = 1024;
constexpr float kDegToRad = 0.017453292f;
constexpr float kFieldOfView = 0.7853982f;
constexpr float kNearPlane = 1.0f;
constexpr float kFarPlane = 100000.0f;
constexpr char kWalkName[] = "\x95\xE0\x82\xAD";  // 歩く in code page 932
// Below this height on screen a character reads as a dot.
constexpr double kSmallPixels = 50.0;
// The winding grid: the larger side of a part's box on screen is sampled
// this many times, whatever its size in pixels.
constexpr int kWindingGrid = 128;
// Share of what the camera sees of a part that may be culled before it is
// reported (edges seen exactly side-on make a few cells either way).
constexpr double kCulledShare = 0.25;
// Vertices projected at most to find the character's box on screen.
constexpr size_t kProjectionBudget = size_t(1) << 22;

std::string Str(unsigned v) { return std::to_string(v); }

std::string Hex(unsigned v, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*x", digits, v);
  return text;
}

std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// The folder of a part file as the viewer takes it: everything up to and
// including the last 0x5C byte, empty without one.
std::string BackslashPrefix(const char* path) {
  const char* last = std::strrchr(path, '\\');
  return last ? std::string(path, last + 1) : std::string();
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

std::string PartName(unsigned p, const char* path) { return "part " + Str(p) + " " + Quoted(ToUtf8(path)); }

// The effective cull mode at start-up: the viewer sets none, clockwise or
// counter-clockwise for 0, 1, 2; "keep" keeps its own (none at start-up);
// any other value leaves the device's default (counter-clockwise culled).
D3DCULL StartupCull(unsigned flag) {
  switch (flag) {
    case 0:
    case 0xFF:
      return D3DCULL_NONE;
    case 1:
      return D3DCULL_CW;
    default:
      return D3DCULL_CCW;
  }
}

const char* CullWords(D3DCULL cull) {
  return cull == D3DCULL_CW ? "clockwise" : cull == D3DCULL_CCW ? "counter-clockwise" : "none";
}

// A part's triangles after the viewer's load: positions and three indices
// per face.
struct Geometry {
  std::vector<D3DXVECTOR3> positions;
  std::vector<uint32_t> indices;
};

bool ReadGeometry(ID3DXMesh* mesh, Geometry* out) {
  const UINT stride = D3DXGetFVFVertexSize(mesh->GetFVF());
  BYTE* vertices = nullptr;
  if (FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &vertices))) return false;
  out->positions.resize(mesh->GetNumVertices());
  for (DWORD v = 0; v < mesh->GetNumVertices(); ++v)
    std::memcpy(&out->positions[v], vertices + static_cast<size_t>(v) * stride, sizeof(D3DXVECTOR3));
  mesh->UnlockVertexBuffer();
  BYTE* indices = nullptr;
  if (FAILED(mesh->LockIndexBuffer(D3DLOCK_READONLY, &indices))) return false;
  const bool wide = (mesh->GetOptions() & D3DXMESH_32BIT) != 0;
  out->indices.resize(static_cast<size_t>(mesh->GetNumFaces()) * 3);
  for (size_t i = 0; i < out->indices.size(); ++i) {
    if (wide) {
      std::memcpy(&out->indices[i], indices + 4 * i, 4);
    } else {
      uint16_t s;
      std::memcpy(&s, indices + 2 * i, 2);
      out->indices[i] = s;
    }
  }
  mesh->UnlockIndexBuffer();
  return true;
}

// Loads one part as the viewer does and fills its record; the geometry for
// the camera checks when the mesh loads.
void LoadPart(IDirect3DDevice8* device, unsigned p, const char* path, PartCheck* part, Geometry* geometry,
              std::vector<Problem>* problems) {
  std::string resolved;
  part->path = ToUtf8(path);
  part->present = vok::d3dx::ResolveWindowsPath(path, &resolved);

  if (std::strchr(path, '/')) {
    const std::string prefix = BackslashPrefix(path);
    problems->push_back({false, "slash-path", static_cast<int>(p),
                         PartName(p, path) + " has '/': the mesh loads, but its textures are looked up from the " +
                             "folder up to the last backslash (" +
                             (prefix.empty() ? std::string("the working directory") : Quoted(ToUtf8(prefix.c_str()))) +
                             "); write the folders with '\\'"});
  }

  char name[kPathBufferSize] = {};
  std::memcpy(name, path, strnlen(path, sizeof name - 1));
  ID3DXMesh* mesh = nullptr;
  ID3DXBuffer* materialBuffer = nullptr;
  DWORD count = 0;
  const HRESULT hr = D3DXLoadMeshFromX(name, D3DXMESH_MANAGED, device, nullptr, &materialBuffer, &count, &mesh);
  if (FAILED(hr)) {
    part->reason = part->present
                       ? std::string(vok::d3dx::DescribeStatus(hr)) + " (" + Hex(static_cast<unsigned>(hr), 8) + ")"
                       : "no such file";
    problems->push_back(
        {true, part->present ? "mesh" : "part-missing", static_cast<int>(p),
         PartName(p, path) + " does not load: " + part->reason + "; the viewer refuses the whole character"});
    return;
  }
  part->loaded = true;
  part->fileFvf = mesh->GetFVF();
  part->vertices = mesh->GetNumVertices();
  part->faces = mesh->GetNumFaces();

  const std::string prefix = BackslashPrefix(path);
  const auto* loaded = materialBuffer ? static_cast<const D3DXMATERIAL*>(materialBuffer->GetBufferPointer()) : nullptr;
  for (DWORD i = 0; i < count; ++i) {
    MaterialCheck material;
    if (loaded) {
      const D3DCOLORVALUE& d = loaded[i].MatD3D.Diffuse;
      material.diffuse[0] = d.r, material.diffuse[1] = d.g, material.diffuse[2] = d.b, material.diffuse[3] = d.a;
    }
    if (loaded && loaded[i].pTextureFilename) {
      TextureCheck texture;
      const std::string joined = prefix + loaded[i].pTextureFilename;
      texture.name = ToUtf8(loaded[i].pTextureFilename);
      texture.lookedUp = ToUtf8(joined.c_str());
      std::string where;
      texture.found = joined.size() < kPathBufferSize && vok::d3dx::ResolveWindowsPath(joined.c_str(), &where);
      IDirect3DTexture8* made = nullptr;
      const HRESULT th =
          joined.size() < kPathBufferSize ? D3DXCreateTextureFromFileA(device, joined.c_str(), &made) : E_FAIL;
      if (SUCCEEDED(th) && made) {
        texture.loaded = true;
        D3DSURFACE_DESC desc;
        if (SUCCEEDED(made->GetLevelDesc(0, &desc))) texture.width = desc.Width, texture.height = desc.Height;
        made->Release();
      } else {
        texture.reason = !texture.found ? "no such file" : vok::d3dx::DescribeStatus(th);
        std::string message = PartName(p, path) + " material " + Str(i) + ": texture " + Quoted(texture.name) +
                              " looked up as " + Quoted(texture.lookedUp) + ": " + texture.reason +
                              "; the part shows without it";
        // Where an author most likely put it: beside the mesh file, in the
        // folder of the part path taken up to its last backslash or '/'.
        const char* lastSeparator = std::strrchr(path, '/');
        if (!lastSeparator || std::strrchr(path, '\\') > lastSeparator) lastSeparator = std::strrchr(path, '\\');
        const std::string beside =
            (lastSeparator ? std::string(path, lastSeparator + 1) : std::string()) + loaded[i].pTextureFilename;
        if (!texture.found && beside != joined && vok::d3dx::ResolveWindowsPath(beside.c_str(), &where)) {
          message += " (there is " + Quoted(ToUtf8(beside.c_str())) +
                     " beside the mesh: the folder is taken only up to the last '\\')";
        }
        problems->push_back({false, "texture", static_cast<int>(p), message});
      }
      material.texture = texture;
    }
    part->materials.push_back(material);
  }
  if (materialBuffer) materialBuffer->Release();

  if ((part->fileFvf & D3DFVF_TEX1) == 0) {
    for (const MaterialCheck& m : part->materials) {
      if (m.texture && m.texture->loaded) {
        problems->push_back({false, "no-texture-coordinates", static_cast<int>(p),
                             PartName(p, path) + " has a texture but no texture coordinates: every corner takes "
                                                 "the texel at (0, 0), so the texture shows as one colour"});
        break;
      }
    }
  }

  if (part->fileFvf & D3DFVF_DIFFUSE) {
    problems->push_back({false, "vertex-colors", static_cast<int>(p),
                         PartName(p, path) + " has vertex colours: the viewer converts every mesh to positions, "
                                             "normals and texture coordinates, so they are dropped; use materials"});
  }

  if (mesh->GetFVF() != kPartFvf) {
    ID3DXMesh* clone = nullptr;
    mesh->CloneMeshFVF(mesh->GetOptions(), kPartFvf, device, &clone);
    mesh->Release();
    mesh = clone;
    if (clone) D3DXComputeNormals(clone, nullptr);
  }
  if (mesh) {
    ReadGeometry(mesh, geometry);
    mesh->Release();
  }
}

// The viewer's part world matrix: key scale, key turns about X, Y, Z, key
// move; the object transform is the identity at start-up.
D3DXMATRIX KeyWorld(const VokKey& key) {
  D3DXMATRIX world, factor;
  D3DXMatrixScaling(&world, static_cast<float>(key.keyScale.x), static_cast<float>(key.keyScale.y),
                    static_cast<float>(key.keyScale.z));
  const float turn[3] = {static_cast<float>(key.keyRotation.x), static_cast<float>(key.keyRotation.y),
                         static_cast<float>(key.keyRotation.z)};
  if (turn[0] != 0.0f) D3DXMatrixMultiply(&world, &world, D3DXMatrixRotationX(&factor, turn[0] * kDegToRad));
  if (turn[1] != 0.0f) D3DXMatrixMultiply(&world, &world, D3DXMatrixRotationY(&factor, turn[1] * kDegToRad));
  if (turn[2] != 0.0f) D3DXMatrixMultiply(&world, &world, D3DXMatrixRotationZ(&factor, turn[2] * kDegToRad));
  const float move[3] = {static_cast<float>(key.keyTranslation.x), static_cast<float>(key.keyTranslation.y),
                         static_cast<float>(key.keyTranslation.z)};
  if (move[0] != 0.0f || move[1] != 0.0f || move[2] != 0.0f)
    D3DXMatrixMultiply(&world, &world, D3DXMatrixTranslation(&factor, move[0], move[1], move[2]));
  return world;
}

// The viewer's view and projection for the character's handedness.
D3DXMATRIX ViewProjection(bool rightHanded) {
  const float e = static_cast<float>(kCameraElevation) * kDegToRad;
  const float a = static_cast<float>(kCameraAzimuth) * kDegToRad;
  const float d = static_cast<float>(kCameraDistance);
  const D3DXVECTOR3 eye(d * std::cos(e) * std::sin(a), d * std::sin(e), d * std::cos(e) * std::cos(a));
  const D3DXVECTOR3 target(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
  const float aspect = static_cast<float>(static_cast<double>(kWindowWidth) / kWindowHeight);
  D3DXMATRIX view, projection, both;
  if (rightHanded) {
    D3DXMatrixLookAtRH(&view, &eye, &target, &up);
    D3DXMatrixPerspectiveFovRH(&projection, kFieldOfView, aspect, kNearPlane, kFarPlane);
  } else {
    D3DXMatrixLookAtLH(&view, &eye, &target, &up);
    D3DXMatrixPerspectiveFovLH(&projection, kFieldOfView, aspect, kNearPlane, kFarPlane);
  }
  return *D3DXMatrixMultiply(&both, &view, &projection);
}

// A vertex in window pixels (y downwards) with its depth; w <= 0 behind the eye.
struct ScreenPoint {
  double x, y, z, w;
};

ScreenPoint Project(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
  // The row vector (x, y, z, 1) times the matrix, as the device transforms.
  const double x = v.x * m._11 + v.y * m._21 + v.z * m._31 + m._41;
  const double y = v.x * m._12 + v.y * m._22 + v.z * m._32 + m._42;
  const double z = v.x * m._13 + v.y * m._23 + v.z * m._33 + m._43;
  const double w = v.x * m._14 + v.y * m._24 + v.z * m._34 + m._44;
  ScreenPoint s{0, 0, 0, w};
  if (w > 0.0) {
    s.x = (x / w + 1.0) * 0.5 * kWindowWidth;
    s.y = (1.0 - y / w) * 0.5 * kWindowHeight;
    s.z = z / w;
  }
  return s;
}

// Of what the camera sees of one posed part (the nearest face at each cell
// of a grid over its box on screen, culling off), the share of cells whose
// nearest face the cull mode removes. -1 when nothing of it is in front.
double CulledShare(const Geometry& g, const D3DXMATRIX& worldViewProjection, D3DCULL cull) {
  std::vector<ScreenPoint> s(g.positions.size());
  double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
  for (size_t i = 0; i < s.size(); ++i) {
    s[i] = Project(g.positions[i], worldViewProjection);
    if (s[i].w < kNearPlane) continue;
    left = std::min(left, s[i].x), right = std::max(right, s[i].x);
    top = std::min(top, s[i].y), bottom = std::max(bottom, s[i].y);
  }
  if (left > right) return -1;
  const double cell = std::max({right - left, bottom - top, 1e-9}) / kWindingGrid;
  const int columns = static_cast<int>((right - left) / cell) + 1, rows = static_cast<int>((bottom - top) / cell) + 1;
  std::vector<double> depth(static_cast<size_t>(columns) * rows, 1e300);
  std::vector<signed char> culled(depth.size(), -1);  // -1: no face here
  for (size_t f = 0; f + 2 < g.indices.size(); f += 3) {
    const ScreenPoint* v[3] = {&s[g.indices[f]], &s[g.indices[f + 1]], &s[g.indices[f + 2]]};
    if (v[0]->w < kNearPlane || v[1]->w < kNearPlane || v[2]->w < kNearPlane) continue;
    // area > 0: clockwise on screen, y growing downwards.
    const double area = (v[1]->x - v[0]->x) * (v[2]->y - v[0]->y) - (v[2]->x - v[0]->x) * (v[1]->y - v[0]->y);
    if (area == 0) continue;
    const bool removed = (cull == D3DCULL_CCW && area < 0) || (cull == D3DCULL_CW && area > 0);
    const double x0 = std::min({v[0]->x, v[1]->x, v[2]->x}), x1 = std::max({v[0]->x, v[1]->x, v[2]->x});
    const double y0 = std::min({v[0]->y, v[1]->y, v[2]->y}), y1 = std::max({v[0]->y, v[1]->y, v[2]->y});
    const int c0 = std::max(0, static_cast<int>((x0 - left) / cell)),
              c1 = std::min(columns - 1, static_cast<int>((x1 - left) / cell));
    const int r0 = std::max(0, static_cast<int>((y0 - top) / cell)),
              r1 = std::min(rows - 1, static_cast<int>((y1 - top) / cell));
    for (int r = r0; r <= r1; ++r) {
      for (int c = c0; c <= c1; ++c) {
        const double px = left + (c + 0.5) * cell, py = top + (r + 0.5) * cell;
        // Barycentric weights from the edge functions.
        const double w0 = ((v[1]->x - px) * (v[2]->y - py) - (v[2]->x - px) * (v[1]->y - py)) / area;
        const double w1 = ((v[2]->x - px) * (v[0]->y - py) - (v[0]->x - px) * (v[2]->y - py)) / area;
        const double w2 = 1.0 - w0 - w1;
        if (w0 < 0 || w1 < 0 || w2 < 0) continue;
        const double z = w0 * v[0]->z + w1 * v[1]->z + w2 * v[2]->z;
        const size_t at = static_cast<size_t>(r) * columns + c;
        if (z <= depth[at]) {
          depth[at] = z;
          culled[at] = removed ? 1 : 0;
        }
      }
    }
  }
  size_t seen = 0, lost = 0;
  for (signed char c : culled) {
    if (c < 0) continue;
    ++seen;
    if (c) ++lost;
  }
  return seen ? static_cast<double>(lost) / static_cast<double>(seen) : -1;
}

// The motion the viewer shows at start-up ("歩く"), else motion 0 (what a
// reload shows); -1 without motions.
int ShownMotion(const VokObject& object) {
  for (unsigned m = 0; m < object.motionCount; ++m)
    if (std::strcmp(object.motions[m].name, kWalkName) == 0) return static_cast<int>(m);
  return object.motionCount > 0 ? 0 : -1;
}

void CheckMotions(const VokObject& object, CharacterCheck* check, std::vector<bool>* posed) {
  bool hasWalk = false;
  std::vector<Problem>& problems = check->problems;
  for (unsigned m = 0; m < object.motionCount; ++m) {
    const VokMotion& motion = object.motions[m];
    const std::string name = ToUtf8(motion.name);
    const std::string label = "motion " + Str(m) + " " + Quoted(name);
    if (std::strcmp(motion.name, kWalkName) == 0) hasWalk = true;
    MotionCheck record{name, motion.frameCount, 0, 0};
    unsigned empty = 0;
    for (unsigned f = 0; f < motion.frameCount; ++f) {
      const VokFrame& frame = motion.frames[f];
      record.fewestKeys = f == 0 ? frame.keyCount : std::min<unsigned>(record.fewestKeys, frame.keyCount);
      record.mostKeys = std::max<unsigned>(record.mostKeys, frame.keyCount);
      if (frame.keyCount == 0) ++empty;
      std::vector<bool> seen(object.partCount, false);
      for (unsigned k = 0; k < frame.keyCount; ++k) {
        const auto part = static_cast<unsigned>(frame.keys[k].part);
        if (seen[part]) {
          problems.push_back({false, "posed-twice", static_cast<int>(part),
                              label + " frame " + Str(f) + ": part " + Str(part) + " is posed twice and drawn twice"});
        }
        seen[part] = true;
        (*posed)[part] = true;
      }
    }
    check->motions.push_back(record);
    if (motion.frameCount == 0) problems.push_back({false, "motion-empty", -1, label + " has no frames"});
    if (empty > 0) {
      problems.push_back(
          {false, "frame-empty", -1, label + " has " + Str(empty) + " frames without keys; they show nothing"});
    }
    for (unsigned n = 0; n < m; ++n) {
      if (std::strcmp(object.motions[n].name, motion.name) == 0) {
        problems.push_back(
            {false, "motion-name", -1,
             "motion " + Str(m) + " has the name of motion " + Str(n) + " and can never be selected by name"});
        break;
      }
    }
  }
  for (unsigned p = 0; p < object.partCount; ++p) {
    if (!(*posed)[p])
      problems.push_back(
          {false, "unposed", static_cast<int>(p), "part " + Str(p) + " is posed by no key and never drawn"});
  }
  if (!hasWalk)
    problems.push_back({false, "no-walk", -1, "no motion is named \"歩く\": the viewer shows nothing at start-up"});
}

// A part whose every material stays at alpha 0 or below under every key
// that poses it is drawn fully transparent: the viewer blends by alpha.
void CheckAlpha(const VokObject& object, CharacterCheck* check) {
  for (unsigned p = 0; p < object.partCount; ++p) {
    const PartCheck& part = check->parts[p];
    if (!part.loaded || part.materials.empty()) continue;
    double mostOffset = -1e300;
    for (unsigned m = 0; m < object.motionCount; ++m)
      for (unsigned f = 0; f < object.motions[m].frameCount; ++f)
        for (unsigned k = 0; k < object.motions[m].frames[f].keyCount; ++k) {
          const VokKey& key = object.motions[m].frames[f].keys[k];
          if (static_cast<unsigned>(key.part) == p) mostOffset = std::max(mostOffset, key.diffuseOffset.a);
        }
    if (mostOffset == -1e300) continue;  // never drawn: reported already
    unsigned invisible = 0;
    const MaterialCheck* first = nullptr;
    bool defaultLike = false;
    for (const MaterialCheck& m : part.materials) {
      if (m.diffuse[3] + mostOffset > 0.0) continue;
      if (++invisible == 1) first = &m;
      if (m.diffuse[0] == 0.5f && m.diffuse[1] == 0.5f && m.diffuse[2] == 0.5f && m.diffuse[3] == 0.0f && !m.texture)
        defaultLike = true;
    }
    if (invisible == 0) continue;
    std::string message = "part " + Str(p) + " " + Quoted(part.path) + ": ";
    message += invisible == part.materials.size()
                   ? std::string("invisible: ")
                   : Str(invisible) + " of its " + Str(static_cast<unsigned>(part.materials.size())) +
                         " materials are invisible: ";
    message += "diffuse alpha " + Number(first->diffuse[3]) + " plus the keys' diffuse alpha (at most " +
               Number(mostOffset) + ") is not above 0, and the viewer blends by alpha";
    if (defaultLike) message += " (a mesh without a material list gets a grey default material of alpha 0)";
    check->problems.push_back({false, "invisible", static_cast<int>(p), message});
  }
}

// Size on screen over every frame of the shown motion, and the winding of
// each part at its first key in that motion.
void CheckCamera(const VokObject& object, const std::vector<Geometry>& geometry, CharacterCheck* check) {
  const int shown = ShownMotion(object);
  if (shown < 0) return;
  const VokMotion& motion = object.motions[shown];
  // "keep" keeps the viewer's own handedness: left-handed at start-up.
  const D3DXMATRIX viewProjection = ViewProjection(object.rightHanded != 0 && object.rightHanded != 0xFF);
  const D3DCULL cull = StartupCull(object.cullMode);

  ScreenBox box{ToUtf8(motion.name), 1e300, 1e300, -1e300, -1e300};
  bool behind = false;
  std::vector<bool> judged(object.partCount, false);
  // A long motion of large parts is measured on every n-th frame only, so
  // the check stays quick; the first frame is always among them.
  size_t work = 0;
  for (unsigned f = 0; f < motion.frameCount; ++f)
    for (unsigned k = 0; k < motion.frames[f].keyCount; ++k)
      work += geometry[static_cast<unsigned>(motion.frames[f].keys[k].part)].positions.size();
  const unsigned step = static_cast<unsigned>(std::max<size_t>(1, (work + kProjectionBudget - 1) / kProjectionBudget));
  for (unsigned f = 0; f < motion.frameCount; f += step) {
    for (unsigned k = 0; k < motion.frames[f].keyCount; ++k) {
      const VokKey& key = motion.frames[f].keys[k];
      const auto p = static_cast<unsigned>(key.part);
      if (geometry[p].positions.empty()) continue;
      D3DXMATRIX world = KeyWorld(key), all;
      D3DXMatrixMultiply(&all, &world, &viewProjection);
      for (const D3DXVECTOR3& v : geometry[p].positions) {
        const ScreenPoint s = Project(v, all);
        if (s.w < kNearPlane) {
          behind = true;
          continue;
        }
        box.left = std::min(box.left, s.x), box.right = std::max(box.right, s.x);
        box.top = std::min(box.top, s.y), box.bottom = std::max(box.bottom, s.y);
      }
      if (judged[p] || cull == D3DCULL_NONE) continue;
      judged[p] = true;
      const double share = CulledShare(geometry[p], all, cull);
      if (share >= kCulledShare) {
        const D3DCULL other = cull == D3DCULL_CW ? D3DCULL_CCW : D3DCULL_CW;
        check->problems.push_back({false, "winding", static_cast<int>(p),
                                   "part " + Str(p) + " " + Quoted(check->parts[p].path) + ": " +
                                       Str(static_cast<unsigned>(share * 100 + 0.5)) +
                                       "% of what the camera sees of it is wound " + CullWords(cull) +
                                       " on screen, and cull-mode " + Str(object.cullMode) + " culls " +
                                       CullWords(cull) + " faces: it shows inside out or not at all; wind its faces " +
                                       CullWords(other) + " as seen from outside, or change cull-mode"});
      }
    }
  }
  if (box.left > box.right) {
    if (behind || motion.frameCount > 0)
      check->problems.push_back(
          {false, "off-screen", -1, "motion " + Quoted(box.motion) + " puts nothing in front of the camera"});
    return;
  }
  check->screen = box;
  const std::string window = Str(kWindowWidth) + "x" + Str(kWindowHeight) + " window";
  const double tall = box.bottom - box.top, wide = box.right - box.left;
  const std::string size = "about " + Str(static_cast<unsigned>(std::lround(tall))) + " px tall and " +
                           Str(static_cast<unsigned>(std::lround(wide))) + " px wide in the " + window;
  if (box.right < 0 || box.left > kWindowWidth || box.bottom < 0 || box.top > kWindowHeight) {
    check->problems.push_back({false, "off-screen", -1, "the character is outside the " + window + " (" + size + ")"});
  } else if (box.left < 0 || box.top < 0 || box.right > kWindowWidth || box.bottom > kWindowHeight || behind) {
    check->problems.push_back(
        {false, "size", -1,
         "the character reaches past the edges of the " + window + " (" + size + "): it is cut off"});
  } else if (tall < kSmallPixels) {
    const double fills = 2.0 * kCameraDistance * std::tan(kFieldOfView / 2.0);
    check->problems.push_back({false, "size", -1,
                               "the character is " + size + ": at the camera's distance of " + Str(kCameraDistance) +
                                   " a height of about " + Str(static_cast<unsigned>(fills)) +
                                   " model units fills the window"});
  }
}

}  // namespace

bool CharacterCheck::ViewerLoads() const {
  return libraryLoads && std::none_of(problems.begin(), problems.end(), [](const Problem& p) { return p.error; });
}

bool CharacterCheck::HasWarnings() const {
  return std::any_of(problems.begin(), problems.end(), [](const Problem& p) { return !p.error; });
}

std::string ToUtf8(const char* cp932) {
  std::string out;
  iconv_t cd = iconv_open("UTF-8", "CP932");
  const size_t length = std::strlen(cp932);
  if (cd == reinterpret_cast<iconv_t>(-1)) return cp932;
  size_t at = 0;
  while (at < length) {
    char buffer[16];
    char* in = const_cast<char*>(cp932 + at);
    // One character at a time: a lead byte and its trail, or one byte.
    const auto lead = static_cast<unsigned char>(cp932[at]);
    size_t inLeft = ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) && at + 1 < length ? 2 : 1;
    const size_t taken = inLeft;
    char* dst = buffer;
    size_t outLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &in, &inLeft, &dst, &outLeft) == static_cast<size_t>(-1)) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", lead);
      out += hex;
      ++at;
    } else {
      out.append(buffer, dst);
      at += taken;
    }
  }
  iconv_close(cd);
  return out;
}

CharacterCheck CheckCharacter(const char* path) {
  CharacterCheck check;
  check.file = path;
  VokObject object;
  std::memset(static_cast<void*>(&object), 0, sizeof object);
  Vok_Func_ObjectInit(&object);
  check.libraryCode = Vok_Func_Load(&object, path, "");
  if (check.libraryCode != VOK_OK) {
    const int count = Vok_Func_GetProblemCount();
    for (int i = 0; i < count; ++i) check.problems.push_back({true, "format", -1, Vok_Func_GetProblem(i)});
    return check;
  }
  check.libraryLoads = true;
  check.cullMode = object.cullMode;
  check.rightHanded = object.rightHanded;
  check.extraFlag = object.extraFlag;
  if (object.cullMode > 2 && object.cullMode != 0xFF) {
    check.problems.push_back({false, "cull-mode", -1,
                              "cull-mode " + Str(object.cullMode) +
                                  " is no cull mode: the viewer leaves the device's own, which culls "
                                  "counter-clockwise faces"});
  }

  vok::d3dx::MemoryDevice* device = vok::d3dx::CreateMemoryDevice();
  std::vector<Geometry> geometry(object.partCount);
  check.parts.resize(object.partCount);
  for (unsigned p = 0; p < object.partCount; ++p)
    LoadPart(device, p, object.partFiles[p].path, &check.parts[p], &geometry[p], &check.problems);
  device->Release();

  std::vector<bool> posed(object.partCount, false);
  CheckMotions(object, &check, &posed);
  CheckAlpha(object, &check);
  CheckCamera(object, geometry, &check);
  Vok_Func_Delete(&object);
  return check;
}

}  // namespace vokcheck
