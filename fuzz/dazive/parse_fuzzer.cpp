// libFuzzer target: any bytes through the parser and the record store in
// memory, without the file system, so that many more inputs run in the same
// time than through Vok_Func_Load. A parse that succeeds must store and free
// cleanly; one that fails must have reported a problem.
#include <dazive_layout.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "CharacterParser.h"
#include "RecordStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dazive::LoadReport report("fuzz.vok");
  dazive::CharacterData character;
  const bool parsed = dazive::ParseCharacter(std::string_view(reinterpret_cast<const char*>(data), size), character,
                                             report);
  if (parsed != report.Empty()) std::abort();
  if (!parsed) return 0;
  for (const auto& motion : character.motions) {
    for (const auto& frame : motion.frames) {
      for (const VokKey& key : frame) {
        if (key.part < 0 || static_cast<size_t>(key.part) >= character.partPaths.size()) std::abort();
      }
    }
  }
  VokObject object;
  std::memset(static_cast<void*>(&object), 0, sizeof object);
  if (!dazive::StoreCharacter(std::move(character), &object, dazive::SystemAllocator())) return 0;
  dazive::FreeCharacter(&object, dazive::SystemAllocator());
  return 0;
}
