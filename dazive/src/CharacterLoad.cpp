// Reading, parsing and storing a character, with every failure turned into
// a reported code: nothing thrown leaves the library.
#include "CharacterLoad.h"

#include <new>
#include <string>
#include <utility>

#include "CharacterParser.h"
#include "SourceFile.h"

namespace dazive {

int LoadCharacterFile(VokObject* object, const char* path, const Allocator& allocator, LoadReport& report) {
  ClearLibraryHalf(object);
  try {
    std::string text;
    if (!ReadSourceFile(path, text, report)) return report.FirstCode();
    CharacterData data;
    if (!ParseCharacter(text, data, report)) return report.FirstCode();
    text.clear();
    text.shrink_to_fit();
    if (!StoreCharacter(std::move(data), object, allocator)) {
      report.AddFileProblem(VOK_ERR_NO_MEMORY, "out of memory while storing the character");
      return VOK_ERR_NO_MEMORY;
    }
    return VOK_OK;
  } catch (const std::bad_alloc&) {
    ClearLibraryHalf(object);
    report.AddFileProblem(VOK_ERR_NO_MEMORY, "out of memory while reading the character");
    return report.FirstCode();
  }
}

}  // namespace dazive
