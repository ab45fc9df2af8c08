// The library's exported functions: check the arguments, run the load, keep
// its report for Vok_Func_GetLastError and Vok_Func_GetProblem.
#include <dazive.h>
#include <dazive_layout.h>
#include <vok_log.h>

#include <new>
#include <string>
#include <vector>

#include "CharacterLoad.h"
#include "LoadReport.h"
#include "RecordStore.h"

namespace {

// The report of the calling thread's last load.
struct LastLoad {
  std::string firstText;
  std::vector<dazive::Problem> problems;
};

LastLoad& Last() {
  thread_local LastLoad last;
  return last;
}

// With the dazive channel on: the load's outcome, then each problem as
// "file:line:column: message".
void LogLoad(const char* path, int code, const VokObject* object, const dazive::LoadReport& report) {
  if (!VokLog_Enabled("dazive")) return;
  if (code == VOK_OK)
    VokLog("dazive", "load \"%s\": ok: %u parts, %u motions, cull mode %u, %s-handed", path, object->partCount,
           object->motionCount, object->cullMode, object->rightHanded ? "right" : "left");
  else
    VokLog("dazive", "load \"%s\": failed with code %d, %zu problems", path, code, report.Problems().size());
  for (const dazive::Problem& problem : report.Problems()) VokLog("dazive", "  %s", problem.text.c_str());
}

void Remember(const dazive::LoadReport& report) {
  LastLoad& last = Last();
  try {
    last.problems = report.Problems();
    last.firstText = last.problems.empty() ? std::string() : last.problems.front().text;
  } catch (const std::bad_alloc&) {
    last.problems.clear();
    last.firstText.clear();
  }
}

}  // namespace

extern "C" {

DAZIVE_API void Vok_Func_ObjectInit(VokObject* object) {
  if (!object) return;
  // Only the library's half: the viewer's fields are the viewer's.
  dazive::ClearLibraryHalf(object);
}

DAZIVE_API int Vok_Func_Load(VokObject* object, const char* path, const char* second) {
  // The second text has no meaning in this format; it only has to be a text.
  if (!object) return VOK_ERR_ARGUMENT;
  dazive::ClearLibraryHalf(object);
  try {
    dazive::LoadReport report(path ? path : "(null)");
    if (!path || !second) {
      report.AddFileProblem(VOK_ERR_ARGUMENT, path ? "the second text is null" : "the path is null");
      Remember(report);
      return VOK_ERR_ARGUMENT;
    }
    const int code = dazive::LoadCharacterFile(object, path, dazive::SystemAllocator(), report);
    LogLoad(path, code, object, report);
    Remember(report);
    return code;
  } catch (const std::bad_alloc&) {
    dazive::ClearLibraryHalf(object);
    Remember(dazive::LoadReport(std::string()));
    return VOK_ERR_NO_MEMORY;
  }
}

DAZIVE_API void Vok_Func_Delete(VokObject* object) {
  if (!object) return;
  dazive::FreeCharacter(object, dazive::SystemAllocator());
}

DAZIVE_API const char* Vok_Func_GetLastError(void) { return Last().firstText.c_str(); }

DAZIVE_API int Vok_Func_GetProblemCount(void) { return static_cast<int>(Last().problems.size()); }

DAZIVE_API const char* Vok_Func_GetProblem(int index) {
  const LastLoad& last = Last();
  if (index < 0 || static_cast<size_t>(index) >= last.problems.size()) return nullptr;
  return last.problems[static_cast<size_t>(index)].text.c_str();
}

DAZIVE_API int Vok_Func_GetProblemCode(int index) {
  const LastLoad& last = Last();
  if (index < 0 || static_cast<size_t>(index) >= last.problems.size()) return VOK_OK;
  return last.problems[static_cast<size_t>(index)].code;
}

}  // extern "C"
