// The record's limits, checked at their edges: 16-bit counts, the part path
// and motion name fields, and the largest file a load reads.
#include <dazive.h>
#include <gtest/gtest.h>

#include <string>

#include "CharacterFileFixture.h"

namespace {

using Limits = CharacterFile;

// Builds files that sit exactly on a limit, then one step past it, and expects the first to load
// and the second to fail with VOK_ERR_LIMIT. The texts are made by repeating one line, so line
// numbers and counts can be worked out from the number of repeats. The last test is about bytes
// and not sizes: it checks that a path and a name arrive the same from code page 932 and from
// UTF-8.
std::string Repeat(const std::string& piece, size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST_F(Limits, PartCountFitsSixteenBits) {
  const std::string parts = std::string(kHeader) + Repeat("part \"p.x\"\n", 65535);
  ASSERT_EQ(Load(parts), VOK_OK) << Vok_Func_GetLastError();
  EXPECT_EQ(object_.partCount, 65535);
  EXPECT_STREQ(object_.partFiles[65534].path, "p.x");
  EXPECT_EQ(Load(parts + "part \"p.x\"\n"), VOK_ERR_LIMIT);
  EXPECT_NE(std::string(Vok_Func_GetLastError()).find(":65540:1:"), std::string::npos) << Vok_Func_GetLastError();
}

// Lists 32769 parts so that index 32768 does exist. The second load then fails because the index
// doesn't fit the key's field, which is why it expects VOK_ERR_LIMIT and not VOK_ERR_PART_INDEX.
TEST_F(Limits, KeysNamePartsThatFitTheirSixteenBitField) {
  const std::string parts = std::string(kHeader) + Repeat("part \"p.x\"\n", 32769) + "motion \"m\"\nframe\n";
  ASSERT_EQ(Load(parts + "key 32767\nend\n"), VOK_OK) << Vok_Func_GetLastError();
  EXPECT_EQ(object_.motions[0].frames[0].keys[0].part, 32767);
  EXPECT_EQ(Load(parts + "key 32768\nend\n"), VOK_ERR_LIMIT);
}

TEST_F(Limits, MotionFrameAndKeyCountsFitSixteenBits) {
  const std::string header = std::string(kHeader) + "part \"p.x\"\n";
  // Motions without frames, and frames without keys below, are valid, which keeps these large
  // files small.
  ASSERT_EQ(Load(header + Repeat("motion \"m\"\nend\n", 65535)), VOK_OK);
  EXPECT_EQ(object_.motionCount, 65535);
  EXPECT_EQ(Load(header + Repeat("motion \"m\"\nend\n", 65536)), VOK_ERR_LIMIT);

  ASSERT_EQ(Load(header + "motion \"m\"\n" + Repeat("frame\n", 65535) + "end\n"), VOK_OK);
  EXPECT_EQ(object_.motions[0].frameCount, 65535);
  EXPECT_EQ(Load(header + "motion \"m\"\n" + Repeat("frame\n", 65536) + "end\n"), VOK_ERR_LIMIT);

  ASSERT_EQ(Load(header + "motion \"m\"\nframe\n" + Repeat("key 0\n", 65535) + "end\n"), VOK_OK);
  EXPECT_EQ(object_.motions[0].frames[0].keyCount, 65535);
  EXPECT_EQ(Load(header + "motion \"m\"\nframe\n" + Repeat("key 0\n", 65536) + "end\n"), VOK_ERR_LIMIT);
  EXPECT_TRUE(HoldsNoCharacter(object_));
}

TEST_F(Limits, PathsAndNamesAreCountedInCodePage932Bytes) {
  const std::string utf8 = "vok 1\nencoding utf-8\ncull-mode 0\nright-handed 0\nextra-flag 0\n";
  // "歩" is three bytes of UTF-8 and two of code page 932.
  const std::string name81 = Repeat("歩", 40) + "a";
  // The name is 40 characters of two bytes plus one letter, 81 bytes in the record although it
  // takes 121 in the file. A limit counted on the UTF-8 text would refuse it.
  ASSERT_EQ(Load(utf8 + "part \"" + std::string(65, 'p') + "\"\nmotion \"" + name81 + "\"\nend\n"), VOK_OK)
      << Vok_Func_GetLastError();
  EXPECT_EQ(std::string(object_.partFiles[0].path).size(), 65u);
  EXPECT_EQ(std::string(object_.motions[0].name).size(), 81u);
  EXPECT_EQ(Load(utf8 + "part \"" + std::string(66, 'p') + "\"\n"), VOK_ERR_LIMIT);
  // 41 characters of two bytes make 82, one byte over; the message has to give this converted
  // length.
  EXPECT_EQ(Load(utf8 + "motion \"" + Repeat("歩", 41) + "\"\nend\n"), VOK_ERR_LIMIT);
  EXPECT_NE(std::string(Vok_Func_GetLastError()).find("82 bytes"), std::string::npos) << Vok_Func_GetLastError();
}

TEST_F(Limits, FilesOverSixteenMebibytesAreRefused) {
  const size_t limit = size_t{16} << 20;
  std::string text = std::string(kHeader) + "#";
  // The filler is part of a comment, so size is the one thing under test. The text so far is 50
  // bytes and one is kept for the line end, leaving 16777165 to fill.
  const std::string atLimit = text + std::string(limit - text.size() - 1, 'x') + "\n";
  ASSERT_EQ(atLimit.size(), limit);
  EXPECT_EQ(Load(atLimit), VOK_OK) << Vok_Func_GetLastError();
  // One more empty line means nothing to the parser, so the refusal can come from the size alone.
  EXPECT_EQ(Load(atLimit + "\n"), VOK_ERR_LIMIT);
  EXPECT_NE(std::string(Vok_Func_GetLastError()).find("larger than 16777216 bytes"), std::string::npos);
}

TEST_F(Limits, CodePage932BytesPassThroughUnchanged) {
  // "表" ends in 0x5C, the backslash: it stays two bytes of one character.
  const std::string path = "parts\\\x95\x5C\\\x83\x5C.x";
  // There is no encoding line, so the bytes are read as code page 932. A backslash inside quotes
  // stands for itself, and a 0x5C that is the second half of a character must not be split off.
  ASSERT_EQ(Load(std::string(kHeader) + "part \"" + path + "\"\nmotion \"\x95\xE0\x82\xAD\xB1\"\nend\n"), VOK_OK)
      << Vok_Func_GetLastError();
  EXPECT_EQ(std::string(object_.partFiles[0].path), path);
  EXPECT_STREQ(object_.motions[0].name, "\x95\xE0\x82\xAD\xB1");  // half-width katakana too
  // The same texts written as UTF-8 arrive as the same bytes.
  ASSERT_EQ(Load("\xEF\xBB\xBFvok 1\nencoding utf-8\ncull-mode 0\nright-handed 0\nextra-flag 0\n"
                 "part \"parts\\表\\ソ.x\"\nmotion \"歩くｱ\"\nend\n"),
            VOK_OK)
      << Vok_Func_GetLastError();
  EXPECT_EQ(std::string(object_.partFiles[0].path), path);
  EXPECT_STREQ(object_.motions[0].name, "\x95\xE0\x82\xAD\xB1");
}

}  // namespace
