// Loading and unloading a character: the library's data, then the part
// meshes; unloading in the reverse order.
#include <cstdio>
#include <new>

#include "../app/SampleApp.h"
#include "../app/Texts.h"

int CSampleApp::LoadCharacter(VokObject* object, const char* path, const char* second) {
  UnloadCharacter(object);
  ResetObject(object);
  const int code = Vok_Func_Load(object, path, second);
  if (code != 0) return code;
  if (!LoadPartMeshes(object)) return -4;
  object->active = 1;
  return 0;
}

void CSampleApp::UnloadCharacter(VokObject* object) {
  object->active = 0;
  FreePartMeshes(object);  // reads partCount, so before the library's delete
  Vok_Func_Delete(object);
}

void CSampleApp::FreePartMeshes(VokObject* object) {
  if (!object->partMeshes) return;
  for (int i = 0; i < object->partCount; ++i) ReleasePartMesh(&object->partMeshes[i]);
  delete[] object->partMeshes;
  object->partMeshes = nullptr;
}

bool CSampleApp::LoadPartMeshes(VokObject* object) {
  if (object->partCount == 0) return true;
  PartMesh* entries = new (std::nothrow) PartMesh[object->partCount];
  // Without an array no part can load: report it as a failed part.
  if (!entries) return false;
  object->partMeshes = entries;
  for (int i = 0; i < object->partCount; ++i) entries[i].mesh = nullptr;

  bool result = true;
  for (int i = 0; i < object->partCount; ++i) {
    const char* name = object->partFiles[i].path;
    if (!LoadPartMesh(name, &entries[i])) {
      std::snprintf(message, sizeof message, kPartFailedFormat, name);
      ReleasePartMesh(&entries[i]);
      result = false;
    }
  }
  return result;
}
