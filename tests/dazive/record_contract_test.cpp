// What the viewer relies on after each library call: the record's library
// half filled or empty, the viewer's half never written by a load or a
// delete, and a delete that is harmless on a record holding nothing.
#include <dazive.h>
#include <dazive_layout.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CharacterFileFixture.h"

namespace {

// Checks the record itself after loads, deletes and initialisation. The bytes below
// DAZIVE_VIEWER_OFFSET belong to the library and must be zero when no character is held; the bytes
// from there on belong to the viewer and must keep a known pattern through the calls. Most tests
// load this one text, with two parts and two motions, the second having a frame without keys.
// Records made locally in a test have to be deleted by it, because the fixture frees object_
// alone.
const char* const kTwoParts =
    "vok 1\n"
    "cull-mode 1\n"
    "right-handed yes\n"
    "extra-flag 0xFF\n"
    "part \"parts\\a.x\"\n"
    "part \"b.x\"\n"
    "motion \"idle\"\n"
    "frame\n"
    "key 1\n"
    "end\n"
    "motion \"walk\"\n"
    "frame\n"
    "key 0 move 1 2 3\n"
    "key 1 turn -90 180 32767\n"
    "frame\n"
    "frame\n"
    "key 0\n"
    "end\n";

// The viewer's half filled with a pattern that no library write would make.
void FillViewerHalf(VokObject& object) {
  auto* bytes = reinterpret_cast<unsigned char*>(&object);
  // The value depends on the position, so a block fill or a shifted copy shows up as well as a
  // single stray write. The cast keeps the low byte: offset 256 would give 0xA5 and offset 257
  // would give 0xA4.
  for (size_t i = DAZIVE_VIEWER_OFFSET; i < sizeof object; ++i) bytes[i] = static_cast<unsigned char>(0xA5 ^ i);
}

// Must use the same formula as FillViewerHalf, and makes sense only after that function has filled
// the record.
bool ViewerHalfIntact(const VokObject& object) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&object);
  for (size_t i = DAZIVE_VIEWER_OFFSET; i < sizeof object; ++i) {
    if (bytes[i] != static_cast<unsigned char>(0xA5 ^ i)) return false;
  }
  return true;
}

using RecordContract = CharacterFile;

TEST_F(RecordContract, SuccessfulLoadFillsCountsFlagsPathsMotionsFramesAndKeys) {
  ASSERT_EQ(Load(kTwoParts), VOK_OK) << Vok_Func_GetLastError();
  EXPECT_STREQ(Vok_Func_GetLastError(), "");
  EXPECT_EQ(Vok_Func_GetProblemCount(), 0);
  EXPECT_EQ(object_.cullMode, 1);
  EXPECT_EQ(object_.rightHanded, 1);
  EXPECT_EQ(object_.extraFlag, 0xFF);
  ASSERT_EQ(object_.partCount, 2);
  EXPECT_STREQ(object_.partFiles[0].path, "parts\\a.x");
  EXPECT_STREQ(object_.partFiles[1].path, "b.x");
  ASSERT_EQ(object_.motionCount, 2);
  EXPECT_STREQ(object_.motions[0].name, "idle");
  const VokMotion& walk = object_.motions[1];
  EXPECT_STREQ(walk.name, "walk");
  ASSERT_EQ(walk.frameCount, 3);
  ASSERT_EQ(walk.frames[0].keyCount, 2);
  EXPECT_EQ(walk.frames[1].keyCount, 0);
  // A frame without keys has a null pointer, so readers must go by keyCount before they touch
  // keys.
  EXPECT_EQ(walk.frames[1].keys, nullptr);
  EXPECT_EQ(walk.frames[2].keyCount, 1);

  // This key gives a move and nothing else; the checks below show that an absent scale becomes 1
  // and absent offsets and turns become 0.
  const VokKey& moved = walk.frames[0].keys[0];
  EXPECT_EQ(moved.part, 0);
  EXPECT_EQ(moved.keyTranslation.x, 1.0);
  EXPECT_EQ(moved.keyTranslation.y, 2.0);
  EXPECT_EQ(moved.keyTranslation.z, 3.0);
  // Fields a key leaves out take their neutral values.
  EXPECT_EQ(moved.keyScale.x, 1.0);
  EXPECT_EQ(moved.keyScale.z, 1.0);
  EXPECT_EQ(moved.ambientOffset.r, 0.0);
  EXPECT_EQ(moved.diffuseOffset.a, 0.0);
  EXPECT_EQ(moved.keyRotation.y, 0);

  const VokKey& turned = walk.frames[0].keys[1];
  EXPECT_EQ(turned.part, 1);
  EXPECT_EQ(turned.keyRotation.x, -90);
  EXPECT_EQ(turned.keyRotation.y, 180);
  EXPECT_EQ(turned.keyRotation.z, 32767);
}

// SetUp has zeroed the record, so after the fill the library half is still empty and can be loaded
// without a delete first.
TEST_F(RecordContract, LoadAndDeleteNeverWriteTheViewersHalf) {
  FillViewerHalf(object_);
  // The path is a temporary string that lives until the end of the full expression, long enough
  // for the call.
  ASSERT_EQ(Vok_Func_Load(&object_, Write(kTwoParts).c_str(), ""), VOK_OK);
  EXPECT_TRUE(ViewerHalfIntact(object_));
  Vok_Func_Delete(&object_);
  EXPECT_TRUE(ViewerHalfIntact(object_));
  EXPECT_TRUE(HoldsNoCharacter(object_));

  // Failed loads of every kind leave it alone as well.
  EXPECT_NE(Vok_Func_Load(&object_, (dir_ / "missing.vok").c_str(), ""), VOK_OK);
  EXPECT_TRUE(ViewerHalfIntact(object_));
  // The added key follows the last end and so lies outside a motion. The load fails only after a
  // whole character has been parsed, a later point than the missing file above.
  EXPECT_NE(Vok_Func_Load(&object_, Write(std::string(kTwoParts) + "key 0\n").c_str(), ""), VOK_OK);
  EXPECT_TRUE(ViewerHalfIntact(object_));
  EXPECT_EQ(Vok_Func_Load(&object_, nullptr, ""), VOK_ERR_ARGUMENT);
  EXPECT_TRUE(ViewerHalfIntact(object_));
  Vok_Func_ObjectInit(&object_);
  EXPECT_TRUE(ViewerHalfIntact(object_));
}

// The 0x5A bytes also fill the pointers, so the init has to overwrite them and can't follow or
// free them. TearDown's delete relies on the result, as it runs on this same record.
TEST_F(RecordContract, ObjectInitEmptiesAGarbageFilledLibraryHalf) {
  std::memset(static_cast<void*>(&object_), 0x5A, sizeof object_);
  Vok_Func_ObjectInit(&object_);
  EXPECT_TRUE(HoldsNoCharacter(object_));
  EXPECT_EQ(object_.partFiles, nullptr);
  EXPECT_EQ(object_.motions, nullptr);
  Vok_Func_ObjectInit(nullptr);  // no crash
}

TEST_F(RecordContract, DeleteIsHarmlessOnARecordHoldingNothing) {
  VokObject zero;
  std::memset(static_cast<void*>(&zero), 0, sizeof zero);
  Vok_Func_Delete(&zero);  // the zero-filled record
  EXPECT_TRUE(HoldsNoCharacter(zero));
  Vok_Func_ObjectInit(&zero);
  Vok_Func_Delete(&zero);  // just initialised
  ASSERT_EQ(Vok_Func_Load(&zero, Write(kTwoParts).c_str(), ""), VOK_OK);
  Vok_Func_Delete(&zero);
  // The second delete is harmless because the first one leaves the library half zeroed, with no
  // pointer left to free twice.
  Vok_Func_Delete(&zero);  // already deleted
  EXPECT_TRUE(HoldsNoCharacter(zero));
  Vok_Func_Delete(nullptr);
}

// The added motion is well formed except for its key: two parts allow the indexes 0 and 1, so "key
// 2" fails near the end of the file.
TEST_F(RecordContract, FailedLoadHoldsNoCharacterEvenAfterALoadedOne) {
  ASSERT_EQ(Load(kTwoParts), VOK_OK);
  Vok_Func_Delete(&object_);
  // A file that is good up to its last line: everything parsed so far is dropped.
  EXPECT_EQ(Load(std::string(kTwoParts) + "motion \"x\"\nframe\nkey 2\nend\n"), VOK_ERR_PART_INDEX);
  EXPECT_TRUE(HoldsNoCharacter(object_));
}

TEST_F(RecordContract, ArgumentsAreChecked) {
  EXPECT_EQ(Vok_Func_Load(nullptr, Write(kTwoParts).c_str(), ""), VOK_ERR_ARGUMENT);
  EXPECT_EQ(Vok_Func_Load(&object_, Write(kTwoParts).c_str(), nullptr), VOK_ERR_ARGUMENT);
  EXPECT_TRUE(HoldsNoCharacter(object_));
  // Reads the message of the null second text, the latest load at this point; the check in between
  // makes no library call.
  EXPECT_NE(std::string(Vok_Func_GetLastError()).find("second text"), std::string::npos);
  // Any second text is accepted; the viewer passes "".
  EXPECT_EQ(Vok_Func_Load(&object_, Write(kTwoParts).c_str(), "anything"), VOK_OK);
}

// Guards against loaded data that points into storage shared between loads: neither a good nor a
// failed load into another record may change what object_ holds.
TEST_F(RecordContract, LoadedDataStaysValidAcrossOtherLoads) {
  VokObject other;
  std::memset(static_cast<void*>(&other), 0, sizeof other);
  ASSERT_EQ(Load(kTwoParts), VOK_OK);
  // Saved under its own name so that the c.vok of the first character isn't overwritten.
  ASSERT_EQ(Vok_Func_Load(&other, Write("vok 1\ncull-mode 0\nright-handed 0\nextra-flag 0\n", "o.vok").c_str(), ""),
            VOK_OK);
  EXPECT_NE(Vok_Func_Load(&other, (dir_ / "missing.vok").c_str(), ""), VOK_OK);
  EXPECT_STREQ(object_.motions[1].name, "walk");
  EXPECT_EQ(object_.motions[1].frames[0].keys[1].keyRotation.z, 32767);
  Vok_Func_Delete(&other);
}

// A header without parts or motions is a complete file. Its null pointers match those of an empty
// record, but the flags are set: the ccw of the header is stored as 2.
TEST_F(RecordContract, AnEmptyCharacterLoads) {
  ASSERT_EQ(Load(kHeader), VOK_OK) << Vok_Func_GetLastError();
  EXPECT_EQ(object_.partCount, 0);
  EXPECT_EQ(object_.motionCount, 0);
  EXPECT_EQ(object_.partFiles, nullptr);
  EXPECT_EQ(object_.motions, nullptr);
  EXPECT_EQ(object_.cullMode, 2);
}

}  // namespace
