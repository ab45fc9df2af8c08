// dazive_layout.h - compile-time proof of the record's layout.
// Included by the library and the viewer; a 32-bit syntax check of this
// header proves the exchanged 288-byte layout.
#ifndef DAZIVE_LAYOUT_H
#define DAZIVE_LAYOUT_H

#include <stddef.h>

#include "dazive.h"

#ifdef __cplusplus
#define DAZIVE_ASSERT static_assert
#else
#define DAZIVE_ASSERT _Static_assert
#endif

#define DAZIVE_AT(type, field, offset) \
  DAZIVE_ASSERT(offsetof(type, field) == (offset), #type "." #field " must be at " #offset)

DAZIVE_ASSERT(sizeof(VokPartFile) == 66, "part file entry is 66 bytes");
DAZIVE_ASSERT(sizeof(VokKey) == 128, "VokKey is 128 bytes");
DAZIVE_AT(VokKey, part, 0);
DAZIVE_AT(VokKey, ambientOffset, 8);
DAZIVE_AT(VokKey, ambientOffset.a, 32);
DAZIVE_AT(VokKey, diffuseOffset, 40);
DAZIVE_AT(VokKey, diffuseOffset.a, 64);
DAZIVE_AT(VokKey, keyScale, 72);
DAZIVE_AT(VokKey, keyTranslation, 96);
DAZIVE_AT(VokKey, keyRotation, 120);
DAZIVE_AT(VokKey, keyRotation.z, 124);

DAZIVE_AT(VokObject, partCount, 26);
DAZIVE_AT(VokObject, motionCount, 28);
DAZIVE_AT(VokObject, cullMode, 88);
DAZIVE_AT(VokObject, rightHanded, 120);
DAZIVE_AT(VokObject, extraFlag, 121);
DAZIVE_AT(VokObject, partFiles, 192);
DAZIVE_AT(VokFrame, keyCount, 0);
DAZIVE_AT(VokMotion, frameCount, 0);
DAZIVE_AT(VokMotion, name, 2);

#if UINTPTR_MAX == 0xffffffffu
// The exchanged layout, with 4-byte pointers.
DAZIVE_ASSERT(sizeof(VokFrame) == 24, "VokFrame is 24 bytes");
DAZIVE_AT(VokFrame, keys, 20);
DAZIVE_ASSERT(sizeof(VokMotion) == 88, "VokMotion is 88 bytes");
DAZIVE_AT(VokMotion, frames, 84);
DAZIVE_ASSERT(sizeof(VokObject) == 288, "VokObject is 288 bytes");
DAZIVE_AT(VokObject, motions, 196);
DAZIVE_AT(VokObject, partMeshes, 200);
DAZIVE_AT(VokObject, scale, 208);
DAZIVE_AT(VokObject, scale.y, 216);
DAZIVE_AT(VokObject, scale.z, 224);
DAZIVE_AT(VokObject, position, 232);
DAZIVE_AT(VokObject, position.z, 248);
DAZIVE_AT(VokObject, rotation, 256);
DAZIVE_AT(VokObject, rotation.z, 264);
DAZIVE_AT(VokObject, motionFrames, 268);
DAZIVE_AT(VokObject, motionIndex, 272);
DAZIVE_AT(VokObject, frame, 276);
DAZIVE_AT(VokObject, motionAux, 280);
DAZIVE_AT(VokObject, active, 284);
#define DAZIVE_VIEWER_HALF 200
#else
// With 8-byte pointers: the same order and widths, pointers grown.
DAZIVE_ASSERT(sizeof(VokFrame) == 32, "VokFrame is 32 bytes with 8-byte pointers");
DAZIVE_AT(VokFrame, keys, 24);
DAZIVE_ASSERT(sizeof(VokMotion) == 96, "VokMotion is 96 bytes with 8-byte pointers");
DAZIVE_AT(VokMotion, frames, 88);
DAZIVE_ASSERT(sizeof(VokObject) == 304, "VokObject is 304 bytes with 8-byte pointers");
DAZIVE_AT(VokObject, motions, 200);
DAZIVE_AT(VokObject, partMeshes, 208);
DAZIVE_AT(VokObject, scale, 224);
DAZIVE_AT(VokObject, position, 248);
DAZIVE_AT(VokObject, rotation, 272);
DAZIVE_AT(VokObject, motionFrames, 284);
DAZIVE_AT(VokObject, motionIndex, 288);
DAZIVE_AT(VokObject, frame, 292);
DAZIVE_AT(VokObject, motionAux, 296);
DAZIVE_AT(VokObject, active, 300);
#define DAZIVE_VIEWER_HALF 208
#endif

// Where the viewer's half of the record starts; the library never writes
// from here on during a load or a delete.
#define DAZIVE_VIEWER_OFFSET offsetof(VokObject, partMeshes)

#endif  // DAZIVE_LAYOUT_H
