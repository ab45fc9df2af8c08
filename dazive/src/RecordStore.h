// RecordStore.h - moves a parsed character into the record's library half,
// and frees it again. Every array hung on the record comes from one
// allocator, so that tests can make any allocation fail.
#ifndef DAZIVE_RECORD_STORE_H
#define DAZIVE_RECORD_STORE_H

#include <dazive.h>

#include <cstddef>

#include "CharacterData.h"

namespace dazive {

struct Allocator {
  void* (*zeroed)(size_t count, size_t size, void* context);  // like calloc
  void (*release)(void* block, void* context);                // like free
  void* context;
};

// calloc and free.
const Allocator& SystemAllocator();

// Sets the library half of the record to hold no character.
void ClearLibraryHalf(VokObject* object);

// Fills the library half of the record from data, giving back each motion's
// parsed frames once they are copied, so that a large character is not held
// twice. False when an allocation failed; then nothing stays allocated and
// the record holds no character. Never writes the viewer's half.
bool StoreCharacter(CharacterData&& data, VokObject* object, const Allocator& allocator);

// Frees what StoreCharacter hung on the record and clears the library half.
// Harmless on a record that holds no character.
void FreeCharacter(VokObject* object, const Allocator& allocator);

}  // namespace dazive

#endif  // DAZIVE_RECORD_STORE_H
