// Recording stand-ins for the device, a mesh and a texture: each call the
// viewer makes lands in one shared log, one line per call.
#ifndef VOK_TESTS_RECORDING_H
#define VOK_TESTS_RECORDING_H

#include <cstdarg>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "NullObjects.h"

using CallLog = std::vector<std::string>;

// Declared apart from its body because GCC does not accept the attribute in this place on a
// definition. It has the compiler check the arguments from the second on against the format.
inline std::string Fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline std::string Fmt(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  // Stops at 511 characters plus the terminator, so a longer line is cut short and never overruns
  // the buffer.
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

// The log lines, built the same way by the device and by the tests.
inline std::string RS(DWORD state, DWORD value) { return Fmt("SetRenderState(%u, 0x%X)", state, value); }
inline std::string TSS(DWORD stage, DWORD state, DWORD value) {
  return Fmt("SetTextureStageState(%u, %u, %u)", stage, state, value);
}
inline std::string Transform(DWORD state) { return Fmt("SetTransform(%u)", state); }

// Turns the base's default around: overridden calls succeed unless results names them. The log is
// borrowed and must outlive the device.
class RecordingDevice : public NullDevice {
 public:
  explicit RecordingDevice(CallLog* sharedLog) : log(sharedLog) {}

  // The result a method gives; D3D_OK unless a test says otherwise.
  HRESULT Result(const std::string& name) const {
    // A lookup with find adds no entry, so this can stay const.
    const auto it = results.find(name);
    return it == results.end() ? D3D_OK : it->second;
  }
  HRESULT Note(const std::string& line, const std::string& name) {
    // Logged before the result is looked up, so a refused call still leaves its line.
    log->push_back(line);
    return Result(name);
  }

  HRESULT Reset(D3DPRESENT_PARAMETERS* p) override {
    return Note(Fmt("Reset(%ux%u)", p->BackBufferWidth, p->BackBufferHeight), "Reset");
  }
  HRESULT Present(const RECT* src, const RECT* dst, HWND, const RGNDATA*) override {
    // A null rectangle is kept as all zeros, so the two cannot be told apart afterwards.
    presentSource = src ? *src : RECT{};
    presentDest = dst ? *dst : RECT{};
    return Note("Present", "Present");
  }
  HRESULT BeginScene() override { return Note("BeginScene", "BeginScene"); }
  HRESULT EndScene() override { return Note("EndScene", "EndScene"); }
  HRESULT Clear(DWORD count, const D3DRECT*, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override {
    return Note(Fmt("Clear(%u, 0x%X, 0x%08X, %g, %u)", count, flags, color, z, stencil), "Clear");
  }
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* m) override {
    transforms[state] = *m;
    // The map keeps the last matrix for each state; this list keeps every world matrix in call
    // order.
    if (state == D3DTS_WORLD) worlds.push_back(*m);
    return Note(Transform(state), "SetTransform");
  }
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
    renderStates[state] = value;
    return Note(RS(state, value), "SetRenderState");
  }
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) override {
    // Results for this method go by call number: the third call looks up "SetTextureStageState#3",
    // and the plain name has no effect. The count runs across all stages and is not reset when the
    // log is cleared.
    return Note(TSS(stage, state, value), Fmt("SetTextureStageState#%d", ++stageCalls));
  }
  HRESULT SetLight(DWORD index, const D3DLIGHT8* l) override {
    // One slot for all indices, so a later light replaces an earlier one.
    light = *l;
    return Note(Fmt("SetLight(%u)", index), "SetLight");
  }
  HRESULT LightEnable(DWORD index, BOOL enable) override {
    return Note(Fmt("LightEnable(%u, %d)", index, enable), "LightEnable");
  }
  HRESULT SetMaterial(const D3DMATERIAL8* m) override {
    materials.push_back(*m);
    return Note("SetMaterial", "SetMaterial");
  }
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* t) override {
    // Stores the bare pointer without AddRef, nulls included.
    textures.push_back(t);
    return Note(Fmt("SetTexture(%u, %s)", stage, t ? "texture" : "null"), "SetTexture");
  }

  CallLog* log;
  std::map<std::string, HRESULT> results;
  int stageCalls = 0;
  std::map<DWORD, D3DMATRIX> transforms;
  std::vector<D3DMATRIX> worlds;
  std::map<DWORD, DWORD> renderStates;
  std::vector<D3DMATERIAL8> materials;
  std::vector<IDirect3DBaseTexture8*> textures;
  D3DLIGHT8 light{};
  RECT presentSource{}, presentDest{};
};

class RecordingMesh : public NullMesh {
 public:
  explicit RecordingMesh(CallLog* sharedLog) : log(sharedLog) {}
  HRESULT DrawSubset(DWORD subset) override {
    log->push_back(Fmt("DrawSubset(%u)", subset));
    return D3D_OK;
  }
  // Position, normal and one set of texture coordinates, instead of the base's zero.
  DWORD GetFVF() override { return D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1; }
  CallLog* log;
};

// Lines of a log that start with one of the prefixes, in order.
inline CallLog Only(const CallLog& log, const std::vector<std::string>& prefixes) {
  CallLog out;
  for (const auto& line : log)
    for (const auto& p : prefixes)
      if (line.rfind(p, 0) == 0) {
        out.push_back(line);
        // A line that matches two prefixes is still added once.
        break;
      }
  return out;
}

#endif  // VOK_TESTS_RECORDING_H
