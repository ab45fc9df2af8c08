// dazive.h - the character library: its record and its three functions.
//
// A character file names the parts of a character (one .x mesh file each),
// three display flags, and motions made of frames of keys. Vok_Func_Load
// reads such a file into a VokObject record; Vok_Func_Delete frees what it
// allocated. The record is shared byte for byte with the viewer: bytes 0-199
// (with 4-byte pointers) belong to the library, the rest to the viewer, and
// the library never writes the viewer's half during a load or a delete.
//
// With 4-byte pointers the layout is the exchanged one (288 bytes). With
// 8-byte pointers the fields keep their order, widths and meanings; the
// pointers grow and the offsets behind them move.
#ifndef DAZIVE_H
#define DAZIVE_H

#include <stdint.h>

#if defined(_WIN32) && defined(DAZIVE_BUILDING)
#define DAZIVE_API __declspec(dllexport)
#elif defined(_WIN32)
#define DAZIVE_API __declspec(dllimport)
#elif defined(DAZIVE_BUILDING)
#define DAZIVE_API __attribute__((visibility("default")))
#else
#define DAZIVE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

struct PartMesh;  // the viewer's entry per part; the library never touches it

enum {
  VOK_PART_PATH_SIZE = 66,   // a part path holds at most 65 bytes and its NUL
  VOK_MOTION_NAME_SIZE = 82  // a motion name holds at most 81 bytes and its NUL
};

typedef struct VokVec3d {
  double x, y, z;
} VokVec3d;

typedef struct VokVec3i {
  int32_t x, y, z;
} VokVec3i;

typedef struct VokVec3s {
  int16_t x, y, z;
} VokVec3s;

typedef struct VokColor4d {
  double r, g, b, a;
} VokColor4d;

// One part's mesh file: a NUL-terminated code-page-932 path.
typedef struct VokPartFile {
  char path[VOK_PART_PATH_SIZE];
} VokPartFile;

// One key poses one part in one frame.
typedef struct VokKey {
  int16_t part;                // index of the posed part
  uint8_t library2[6];
  VokColor4d ambientOffset;    // added to the part's material ambient colour
  VokColor4d diffuseOffset;    // added to the part's material diffuse colour
  VokVec3d keyScale;
  VokVec3d keyTranslation;
  VokVec3s keyRotation;        // whole degrees
  uint8_t library126[2];
} VokKey;

typedef struct VokFrame {
  uint16_t keyCount;
  uint8_t library2[18];
  VokKey* keys;
} VokFrame;

typedef struct VokMotion {
  uint16_t frameCount;
  char name[VOK_MOTION_NAME_SIZE];  // NUL-terminated within the field
  VokFrame* frames;
} VokMotion;

typedef struct VokObject {
  // The library's half.
  uint8_t library0[26];
  uint16_t partCount;
  uint16_t motionCount;
  uint8_t library30[58];
  uint8_t cullMode;     // 0 none, 1 clockwise, 2 counter-clockwise
  uint8_t library89[31];
  uint8_t rightHanded;  // nonzero: right-handed view and projection
  uint8_t extraFlag;    // third display flag, stored only
  uint8_t library122[70];
  VokPartFile* partFiles;
  VokMotion* motions;
  // The viewer's half.
  struct PartMesh* partMeshes;
  uint8_t reserved[sizeof(void*)];
  VokVec3d scale;
  VokVec3d position;
  VokVec3i rotation;    // whole degrees
  int32_t motionFrames;
  int32_t motionIndex;
  int32_t frame;
  int32_t motionAux;
  uint8_t active;
  uint8_t reserved285[3];
} VokObject;

// Sets the record to hold no character. Never frees: call it on a blank or a
// deleted record.
DAZIVE_API void Vok_Func_ObjectInit(VokObject* object);

// Loads the character file at path into the record. Returns 0 on success, or
// one of the VOK_ERR_ codes; after a failure the record holds no character.
// The second text is accepted for compatibility and must be a string.
DAZIVE_API int Vok_Func_Load(VokObject* object, const char* path, const char* second);

// Frees everything Vok_Func_Load allocated. Harmless on a blank, a freshly
// initialised or an already deleted record.
DAZIVE_API void Vok_Func_Delete(VokObject* object);

// The text of the last failure of Vok_Func_Load on the calling thread, as
// "file:line:column: message" (or "file: message" for a problem of the whole
// file); empty after a success. Not used by the viewer.
DAZIVE_API const char* Vok_Func_GetLastError(void);

// Every problem the last Vok_Func_Load on the calling thread found, in file
// order, up to 20: a load goes on past a faulty line to report more. Problem
// 0 is the last error. Vok_Func_GetProblem gives null and
// Vok_Func_GetProblemCode VOK_OK for an index outside 0 to count - 1. Not
// used by the viewer; vokcheck lists them.
DAZIVE_API int Vok_Func_GetProblemCount(void);
DAZIVE_API const char* Vok_Func_GetProblem(int index);
DAZIVE_API int Vok_Func_GetProblemCode(int index);

// Failure codes of Vok_Func_Load.
enum {
  VOK_OK = 0,
  VOK_ERR_OPEN = 1,          // the file cannot be opened or read
  VOK_ERR_SYNTAX = 2,        // the text does not follow the format
  VOK_ERR_RANGE = 3,         // a number is not a number or out of its range
  VOK_ERR_PART_INDEX = 4,    // a key names a part outside the part list
  VOK_ERR_LIMIT = 5,         // a count, name or size exceeds the record's limits
  VOK_ERR_NO_MEMORY = 6,     // out of memory
  VOK_ERR_ENCODING = 7,      // bad encoding, or a character with no code-page-932 form
  VOK_ERR_ARGUMENT = 8       // a null record, path or second text
};

#ifdef __cplusplus
}
#endif

#endif  // DAZIVE_H
