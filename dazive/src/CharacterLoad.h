// CharacterLoad.h - one load: read the file, parse it, store it in the record.
#ifndef DAZIVE_CHARACTER_LOAD_H
#define DAZIVE_CHARACTER_LOAD_H

#include <dazive.h>

#include "LoadReport.h"
#include "RecordStore.h"

namespace dazive {

// Loads the character file at path into the record's library half. Returns
// VOK_OK, or the code of the first problem in report; after a failure the
// record holds no character and nothing stays allocated.
int LoadCharacterFile(VokObject* object, const char* path, const Allocator& allocator, LoadReport& report);

}  // namespace dazive

#endif  // DAZIVE_CHARACTER_LOAD_H
