// Trace sinks: a file and a callback, guarded by one lock.
#include "trace.h"

#include <vok_d3d8_trace.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

namespace vokd3d8::trace {

// Sends finished trace lines to a file, a callback or both. gActive mirrors whether either sink is
// set, and each change of a sink updates it under the same lock that Emit takes, so lines from
// different threads do not mix.
std::atomic<bool> gActive{false};

namespace {

std::mutex& Lock() {
  static std::mutex m;
  return m;
}
FILE* gFile = nullptr;
VokD3D8_TraceCallback gCallback = nullptr;
void* gUser = nullptr;

// Callers hold Lock().
void UpdateActive() { gActive.store(gFile != nullptr || gCallback != nullptr); }

bool OpenLocked(const char* path) {
  if (gFile) {
    std::fclose(gFile);
    gFile = nullptr;
  }
  if (path && *path) gFile = std::fopen(path, "a");
  UpdateActive();
  // A null or empty path just closes the file and counts as success.
  return !path || !*path || gFile != nullptr;
}

}  // namespace

void OpenFromEnvironment() {
  const char* path = std::getenv("VOK_D3D8_TRACE");
  if (!path || !*path) return;
  std::lock_guard<std::mutex> lock(Lock());
  // Keeps a file that is already open.
  if (!gFile) OpenLocked(path);
}

void Emit(const std::string& line) {
  std::lock_guard<std::mutex> lock(Lock());
  if (gFile) {
    std::fputs(line.c_str(), gFile);
    std::fputc('\n', gFile);
  }
  // Runs under the non-recursive lock, so the callback must not cause another trace line.
  if (gCallback) gCallback(line.c_str(), gUser);
}

void Flush() {
  std::lock_guard<std::mutex> lock(Lock());
  if (gFile) std::fflush(gFile);
}

std::string NewObjectName(const char* kind) {
  static std::mutex m;
  static std::map<std::string, unsigned> counts;
  std::lock_guard<std::mutex> lock(m);
  // Numbers start at 1 for each kind, as in "texture#1".
  return std::string(kind) + "#" + std::to_string(++counts[kind]);
}

}  // namespace vokd3d8::trace

extern "C" BOOL VokD3D8_SetTraceFile(const char* path) {
  std::lock_guard<std::mutex> lock(vokd3d8::trace::Lock());
  return vokd3d8::trace::OpenLocked(path) ? TRUE : FALSE;
}

extern "C" void VokD3D8_SetTraceCallback(VokD3D8_TraceCallback callback, void* user) {
  std::lock_guard<std::mutex> lock(vokd3d8::trace::Lock());
  vokd3d8::trace::gCallback = callback;
  vokd3d8::trace::gUser = user;
  vokd3d8::trace::UpdateActive();
}
