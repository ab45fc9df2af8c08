// A minimal character library: it meets the record's contract for a missing
// or empty file and loads nothing else yet.
#include <dazive.h>
#include <dazive_layout.h>

#include <cstdio>
#include <cstring>

namespace {
char lastError[512];
}

extern "C" {

DAZIVE_API void Vok_Func_ObjectInit(VokObject* object) {
  if (!object) return;
  // Only the library's half: the viewer's fields are the viewer's.
  std::memset(object, 0, DAZIVE_VIEWER_OFFSET);
}

DAZIVE_API int Vok_Func_Load(VokObject* object, const char* path, const char* second) {
  if (!object || !path || !second) return VOK_ERR_ARGUMENT;
  Vok_Func_ObjectInit(object);
  std::FILE* f = std::fopen(path, "rb");
  if (!f) {
    std::snprintf(lastError, sizeof lastError, "%s: cannot open the file", path);
    return VOK_ERR_OPEN;
  }
  std::fclose(f);
  std::snprintf(lastError, sizeof lastError, "%s:1:1: this library version reads no characters", path);
  return VOK_ERR_SYNTAX;
}

DAZIVE_API void Vok_Func_Delete(VokObject* object) {
  if (!object) return;
  Vok_Func_ObjectInit(object);
}

DAZIVE_API const char* Vok_Func_GetLastError(void) { return lastError; }

}  // extern "C"
