// The character file format as an author meets it: what loads, and for each
// kind of mistake the code and the place (line:column) the library reports.
#include <dazive.h>
#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include <sys/stat.h>

#include "CharacterFileFixture.h"

namespace {

using FileFormat = CharacterFile;

struct BadCase {
  // Becomes the test's name once punctuation and spaces are replaced by underscores, so two rows
  // must still differ after that replacement.
  const char* what;
  // A std::string and not a pointer, because some rows hold a NUL byte in the middle and need
  // their length kept.
  std::string text;
  int code;
  // Both numbers count from 1: in "vok one" the bad word starts at 1:5. A missing value is placed
  // just behind the last word, as in the short ambient field at 8:20.
  const char* place;  // "line:column" that the first problem names
};

std::string WithHeader(const std::string& rest) { return std::string(kHeader) + rest; }
std::string WithPart(const std::string& rest) { return WithHeader("part \"a.x\"\n" + rest); }

// CharacterFile derives from the plain test class, so the parameter interface has to be mixed in
// here for GetParam to work.
class BadFile : public CharacterFile, public ::testing::WithParamInterface<BadCase> {};

// The checks are EXPECT and not ASSERT, so a row with a wrong code still shows whether its place
// and its record are right.
TEST_P(BadFile, FailsWithItsCodeAndPlace) {
  const BadCase& c = GetParam();
  EXPECT_EQ(Load(c.text), c.code) << Vok_Func_GetLastError();
  EXPECT_TRUE(HoldsNoCharacter(object_));
  const std::string error = Vok_Func_GetLastError();
  // The colon and space after the place close the number: without them an expected "5:1" would
  // also be found in a message that names 5:12.
  EXPECT_NE(error.find(std::string("c.vok:") + c.place + ": "), std::string::npos) << error;
}

// Line 5 is the first line after the four of kHeader and the part line.
const BadCase kBadCases[] = {
    {"empty file", "", VOK_ERR_SYNTAX, "1:1"},
    {"no version line", "cull-mode 0\n", VOK_ERR_SYNTAX, "1:1"},
    {"newer version", "# made by a newer tool\nvok 2\n", VOK_ERR_SYNTAX, "2:5"},
    {"version not a number", "vok one\n", VOK_ERR_SYNTAX, "1:5"},
    {"missing flag", "vok 1\ncull-mode 0\nright-handed 0\n", VOK_ERR_SYNTAX, "4:1"},
    {"flag twice", WithHeader("cull-mode 0\n"), VOK_ERR_SYNTAX, "5:1"},
    {"flag word unknown", "vok 1\ncull-mode back\nright-handed 0\nextra-flag 0\n", VOK_ERR_RANGE, "2:11"},
    {"flag over a byte", "vok 1\ncull-mode 0\nright-handed 256\nextra-flag 0\n", VOK_ERR_RANGE, "3:14"},
    {"flag hex over a byte", "vok 1\ncull-mode 0\nright-handed 0\nextra-flag 0x100\n", VOK_ERR_RANGE, "4:12"},
    {"unknown keyword", WithHeader("  bone \"x\"\n"), VOK_ERR_SYNTAX, "5:3"},
    {"unquoted path", WithHeader("part parts\\a.x\n"), VOK_ERR_SYNTAX, "5:6"},
    {"unclosed quote", WithHeader("part \"a.x\n"), VOK_ERR_SYNTAX, "5:6"},
    {"empty path", WithHeader("part \"\"\n"), VOK_ERR_SYNTAX, "5:6"},
    {"extra value", WithHeader("part \"a.x\" \"b.x\"\n"), VOK_ERR_SYNTAX, "5:12"},
    {"encoding late", WithHeader("encoding utf-8\n"), VOK_ERR_SYNTAX, "5:1"},
    {"unknown encoding", "vok 1\nencoding latin1\n", VOK_ERR_SYNTAX, "2:10"},
    {"part after motion", WithHeader("motion \"m\"\nend\npart \"a.x\"\n"), VOK_ERR_SYNTAX, "7:1"},
    {"frame outside motion", WithHeader("frame\n"), VOK_ERR_SYNTAX, "5:1"},
    {"key before frame", WithPart("motion \"m\"\nkey 0\nend\n"), VOK_ERR_SYNTAX, "7:1"},
    {"end without motion", WithHeader("end\n"), VOK_ERR_SYNTAX, "5:1"},
    {"motion without end", WithPart("motion \"m\"\nframe\nkey 0\n"), VOK_ERR_SYNTAX, "9:1"},
    {"motion inside motion", WithPart("motion \"m\"\nmotion \"n\"\nend\n"), VOK_ERR_SYNTAX, "7:1"},
    {"part index past the list", WithPart("motion \"m\"\nframe\nkey 1\nend\n"), VOK_ERR_PART_INDEX, "8:5"},
    {"negative part index", WithPart("motion \"m\"\nframe\nkey -1\nend\n"), VOK_ERR_PART_INDEX, "8:5"},
    {"huge part index", WithPart("motion \"m\"\nframe\nkey 99999999999999999999\nend\n"), VOK_ERR_PART_INDEX, "8:5"},
    {"part index not a number", WithPart("motion \"m\"\nframe\nkey torso\nend\n"), VOK_ERR_RANGE, "8:5"},
    {"key field unknown", WithPart("motion \"m\"\nframe\nkey 0 rotate 1 2 3\nend\n"), VOK_ERR_SYNTAX, "8:7"},
    {"key field twice", WithPart("motion \"m\"\nframe\nkey 0 move 1 2 3 move 1 2 3\nend\n"), VOK_ERR_SYNTAX, "8:18"},
    {"key field short", WithPart("motion \"m\"\nframe\nkey 0 ambient 1 2 3\nend\n"), VOK_ERR_SYNTAX, "8:20"},
    {"real not a number", WithPart("motion \"m\"\nframe\nkey 0 scale 1 x 1\nend\n"), VOK_ERR_RANGE, "8:15"},
    {"real written as nan", WithPart("motion \"m\"\nframe\nkey 0 scale nan 1 1\nend\n"), VOK_ERR_RANGE, "8:13"},
    {"real written as hex", WithPart("motion \"m\"\nframe\nkey 0 scale 0x1p3 1 1\nend\n"), VOK_ERR_RANGE, "8:13"},
    {"real overflows", WithPart("motion \"m\"\nframe\nkey 0 move 0 1e309 0\nend\n"), VOK_ERR_RANGE, "8:14"},
    {"real underflows", WithPart("motion \"m\"\nframe\nkey 0 move 0 1e-400 0\nend\n"), VOK_ERR_RANGE, "8:14"},
    {"turn not whole", WithPart("motion \"m\"\nframe\nkey 0 turn 0 1.5 0\nend\n"), VOK_ERR_RANGE, "8:14"},
    {"turn over 16 bits", WithPart("motion \"m\"\nframe\nkey 0 turn 32768 0 0\nend\n"), VOK_ERR_RANGE, "8:12"},
    {"turn under 16 bits", WithPart("motion \"m\"\nframe\nkey 0 turn 0 0 -32769\nend\n"), VOK_ERR_RANGE, "8:16"},
    {"too many words on a line", WithPart("motion \"m\"\nframe\nkey 0" + [] {
       // "key 0" fills five columns and the n-th " 1" puts its digit at column 5 + 2n. The
       // expected column 131 gives n = 63, which is the 65th word of the line counting "key" and
       // "0", so 64 words still pass.
       std::string ones;
       for (int i = 0; i < 70; ++i) ones += " 1";
       return ones;
     }() + "\nend\n"), VOK_ERR_SYNTAX, "8:131"},
    {"control character", WithHeader("part \"a\x01.x\"\n"), VOK_ERR_SYNTAX, "5:8"},
    {"lone carriage return", WithHeader("cull-mode\r0\n"), VOK_ERR_SYNTAX, "5:10"},
    {"NUL byte", WithHeader(std::string("part \"a.x\"\0\n", 12)), VOK_ERR_ENCODING, "5:11"},
    {"NUL byte in a comment", WithHeader(std::string("# \0\n", 4)), VOK_ERR_ENCODING, "5:3"},
    {"bare non-ASCII word", WithHeader("part \xE6\xAD\xA9\n"), VOK_ERR_SYNTAX, "5:6"},
    {"cp932 lead byte alone", WithHeader("part \"a\x95\"\n"), VOK_ERR_ENCODING, "5:8"},
    {"cp932 bad single byte", WithHeader("part \"\xFD.x\"\n"), VOK_ERR_ENCODING, "5:7"},
    {"invalid UTF-8", "vok 1\nencoding utf-8\n# ok\npart \"\xC3\x28\"\n", VOK_ERR_ENCODING, "4:7"},
    {"overlong UTF-8", "vok 1\nencoding utf-8\npart \"\xC0\xAF\"\n", VOK_ERR_ENCODING, "3:7"},
    {"UTF-8 surrogate", "vok 1\nencoding utf-8\npart \"\xED\xA0\x80\"\n", VOK_ERR_ENCODING, "3:7"},
    {"no code-page-932 form", "vok 1\nencoding utf-8\npart \"ab\xF0\x9F\x98\x80.x\"\n", VOK_ERR_ENCODING, "3:9"},
    {"byte order mark without utf-8", "\xEF\xBB\xBFvok 1\ncull-mode 0\n", VOK_ERR_ENCODING, "2:1"},
    {"byte order mark with cp932", "\xEF\xBB\xBFvok 1\nencoding cp932\n", VOK_ERR_ENCODING, "2:10"},
};

// The generator turns a row's description into a legal test name, as GoogleTest takes letters,
// digits and underscores there: "invalid UTF-8" becomes "invalid_UTF_8". Duplicate names are
// rejected when the tests are registered.
INSTANTIATE_TEST_SUITE_P(Cases, BadFile, ::testing::ValuesIn(kBadCases),
                         [](const ::testing::TestParamInfo<BadCase>& info) {
                           std::string name;
                           for (const char* p = info.param.what; *p; ++p) {
                             // The cast matters because std::isalnum is undefined for negative
                             // values, which a plain char can hold.
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           }
                           return name;
                         });

// Puts the tolerated variations into one text: comments before the version line and behind values,
// blank lines, one CRLF among LF line ends, indentation, and a last line without a line end. The
// second key names its five fields in mixed order to show that the order is free.
TEST_F(FileFormat, CommentsMixedLineEndsAndEveryKeyFieldLoad) {
  const std::string text =
      "# A character file: the version line comes first.\n"
      "vok 1\n"
      "encoding utf-8\r\n"
      "\n"
      "cull-mode ccw      # none, cw, ccw, keep or 0-255\n"
      "right-handed no\n"
      "extra-flag keep\n"
      "\n"
      "part \"parts\\torso.x\"   # part 0\n"
      "part \"parts\\head.x\"    # part 1\n"
      "\n"
      "motion \"歩く\"\n"
      "  frame\n"
      "    key 0 move 0 10 0\n"
      "    key 1 move 0 40 0 turn -5 0 0 diffuse 0.25 0 0 0 ambient 0.1 0.1 0 0 scale 1.1 1 1.1\n"
      "  frame\n"
      "    key 0 move 0 10.5 0\n"
      "end";  // no line end after the last line
  ASSERT_EQ(Load(text), VOK_OK) << Vok_Func_GetLastError();
  EXPECT_EQ(object_.extraFlag, 0xFF);
  // The file is UTF-8 but the record holds code page 932, so the two characters of the name arrive
  // as four bytes.
  EXPECT_STREQ(object_.motions[0].name, "\x95\xE0\x82\xAD");
  const VokKey& key = object_.motions[0].frames[0].keys[1];
  EXPECT_EQ(key.keyRotation.x, -5);
  // Exact comparison is intended: the parsed decimal has to round to the same double as the
  // compiler's literal.
  EXPECT_EQ(key.diffuseOffset.r, 0.25);
  EXPECT_EQ(key.ambientOffset.g, 0.1);
  EXPECT_EQ(key.keyScale.x, 1.1);
  EXPECT_EQ(key.keyScale.y, 1.0);
}

// Keeps the documentation and the parser in step by loading the example straight from the Markdown
// file. If that file can't be read, the text is empty and the search for the fence fails the test.
TEST_F(FileFormat, TheExampleOfTheFormatDocumentLoads) {
  std::ifstream doc(std::string(VOK_SOURCE_DIR) + "/docs/character-format.md");
  std::stringstream all;
  all << doc.rdbuf();
  const std::string text = all.str();
  // Matches a fence with nothing behind its three backticks. The example must therefore stay the
  // first fenced block: an earlier block with a language word would have its closing fence taken
  // for this opening one.
  const size_t open = text.find("```\n");
  ASSERT_NE(open, std::string::npos);
  const size_t close = text.find("```", open + 4);
  ASSERT_NE(close, std::string::npos);
  // The 4 is the length of the opening fence with its line end, so the cut starts at the first
  // line of the example and stops right before the closing fence.
  ASSERT_EQ(Load(text.substr(open + 4, close - open - 4)), VOK_OK) << Vok_Func_GetLastError();
  EXPECT_EQ(object_.partCount, 2);
  ASSERT_EQ(object_.motionCount, 1);
  EXPECT_STREQ(object_.motions[0].name, "\x95\xE0\x82\xAD");
  EXPECT_EQ(object_.motions[0].frameCount, 2);
}

// Writes doubles as decimal text, loads them as the x of a move, and compares the bits. The fixed
// list covers negative zero, the smallest subnormal, the smallest normal and the largest finite
// value.
TEST_F(FileFormat, RealsKeepEveryBitOfADouble) {
  // A fixed seed gives the same bit patterns on each run, so a failure can be repeated.
  std::mt19937_64 random(7);
  std::vector<double> values = {0.1, -0.0, 1.0 / 3.0, 5e-324, 2.2250738585072014e-308, 1.7976931348623157e308,
                                123456789.123456789, -1e-300};
  for (int i = 0; i < 200; ++i) {
    uint64_t bits = random();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    // Random bits can also form an infinity or a NaN, which the format refuses and which would
    // fail the whole load.
    if (std::isfinite(value)) values.push_back(value);
  }
  std::string text = WithPart("motion \"m\"\nframe\n");
  for (double value : values) {
    char buffer[64];
    // Seventeen significant digits are enough to bring any double back exactly. std::to_chars adds
    // no terminating NUL, hence the string built from the two pointers below.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
    text += "key 0 move " + std::string(buffer, result.ptr) + " 0 0\n";
  }
  text += "end\n";
  ASSERT_EQ(Load(text), VOK_OK) << Vok_Func_GetLastError();
  const VokFrame& frame = object_.motions[0].frames[0];
  // Has to stop the test on a mismatch, because the loop below indexes keys by the size of values.
  ASSERT_EQ(frame.keyCount, values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    // Compares bytes since == treats -0.0 and 0.0 as equal and would miss a lost sign.
    EXPECT_EQ(std::memcmp(&frame.keys[i].keyTranslation.x, &values[i], sizeof(double)), 0) << values[i];
  }
}

// Covers a leading plus, also on the part index, a missing digit before or after the point, both
// cases of the exponent letter, and a signed zero for a whole number.
TEST_F(FileFormat, NumbersAcceptTheirDocumentedForms) {
  ASSERT_EQ(Load(WithPart("motion \"m\"\nframe\nkey +0 move +1.5 -.5 2. scale 1E2 1e+0 25e-1 turn +10 -0 0\nend\n")),
            VOK_OK)
      << Vok_Func_GetLastError();
  const VokKey& key = object_.motions[0].frames[0].keys[0];
  EXPECT_EQ(key.keyTranslation.x, 1.5);
  EXPECT_EQ(key.keyTranslation.y, -0.5);
  EXPECT_EQ(key.keyTranslation.z, 2.0);
  EXPECT_EQ(key.keyScale.x, 100.0);
  EXPECT_EQ(key.keyScale.z, 2.5);
  EXPECT_EQ(key.keyRotation.x, 10);
}

// Words and numbers end up in the same byte: none is 0, cw and yes are 1, keep is 0xFF. Numbers
// are stored as written, so 255 and keep can't be told apart after a load.
TEST_F(FileFormat, FlagsTakeWordsDecimalAndHexBytes) {
  ASSERT_EQ(Load("vok 1\ncull-mode keep\nright-handed 0x7f\nextra-flag 255\n"), VOK_OK);
  EXPECT_EQ(object_.cullMode, 0xFF);
  EXPECT_EQ(object_.rightHanded, 0x7F);
  EXPECT_EQ(object_.extraFlag, 0xFF);
  ASSERT_EQ(Load("vok 1\ncull-mode none\nright-handed keep\nextra-flag 3\n"), VOK_OK);
  EXPECT_EQ(object_.cullMode, 0);
  EXPECT_EQ(object_.rightHanded, 0xFF);
  ASSERT_EQ(Load("vok 1\ncull-mode cw\nright-handed yes\nextra-flag 0\n"), VOK_OK);
  EXPECT_EQ(object_.cullMode, 1);
  EXPECT_EQ(object_.rightHanded, 1);
}

TEST_F(FileFormat, EveryProblemOfAFileIsListedInOrder) {
  const std::string text = WithPart(
      "motion \"m\"\n"
      "frame\n"
      "key 3\n"             // line 8: part index
      "key 0 turn 0.5 0 0\n"  // line 9: whole degrees
      "key 0 spin 1\n");      // line 10, then no end at line 11
  EXPECT_EQ(Load(text), VOK_ERR_PART_INDEX);
  ASSERT_EQ(Vok_Func_GetProblemCount(), 4);
  EXPECT_STREQ(Vok_Func_GetProblem(0), Vok_Func_GetLastError());
  const char* places[] = {"c.vok:8:5:", "c.vok:9:12:", "c.vok:10:7:", "c.vok:11:1:"};
  const int codes[] = {VOK_ERR_PART_INDEX, VOK_ERR_RANGE, VOK_ERR_SYNTAX, VOK_ERR_SYNTAX};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NE(std::string(Vok_Func_GetProblem(i)).find(places[i]), std::string::npos) << Vok_Func_GetProblem(i);
    EXPECT_EQ(Vok_Func_GetProblemCode(i), codes[i]);
  }
  // Valid indexes run from 0 to the count less one; outside them the text is a null pointer, so
  // callers must test it before use.
  EXPECT_EQ(Vok_Func_GetProblem(4), nullptr);
  EXPECT_EQ(Vok_Func_GetProblem(-1), nullptr);

  // A file of nothing but mistakes stops at 20 of them.
  std::string many = kHeader;
  // A hundred bad lines against a cap of 20 shows that the list stops growing while the code of
  // the first problem is still returned.
  for (int i = 0; i < 100; ++i) many += "bogus\n";
  EXPECT_EQ(Load(many), VOK_ERR_SYNTAX);
  EXPECT_EQ(Vok_Func_GetProblemCount(), 20);

  // A good load empties the list and the error text, so nothing of the failed load before it
  // remains.
  ASSERT_EQ(Load(kHeader), VOK_OK);
  EXPECT_EQ(Vok_Func_GetProblemCount(), 0);
  EXPECT_STREQ(Vok_Func_GetLastError(), "");
}

// A word of 100000 letters must not be copied whole into the message: at least 40 of its letters
// stay, followed by the dots, and the message remains under 300 bytes.
TEST_F(FileFormat, MessagesQuoteLongWordsShortened) {
  EXPECT_EQ(Load(WithHeader(std::string(100000, 'w') + "\n")), VOK_ERR_SYNTAX);
  const std::string error = Vok_Func_GetLastError();
  EXPECT_LT(error.size(), 300u);
  EXPECT_NE(error.find(std::string(40, 'w') + "...'"), std::string::npos) << error;
}

// Calls Vok_Func_Load directly because Load would write a regular file first. The device at the
// end would deliver bytes without end if it were read.
TEST_F(FileFormat, OnlyRegularFilesAreRead) {
  EXPECT_EQ(Vok_Func_Load(&object_, (dir_ / "none.vok").c_str(), ""), VOK_ERR_OPEN);
  EXPECT_NE(std::string(Vok_Func_GetLastError()).find("none.vok: cannot open"), std::string::npos);
  EXPECT_EQ(Vok_Func_Load(&object_, dir_.c_str(), ""), VOK_ERR_OPEN);
  EXPECT_NE(std::string(Vok_Func_GetLastError()).find("it is a folder"), std::string::npos);
  // A FIFO nobody writes to would block a plain open; it is refused at once.
  const std::string fifo = (dir_ / "pipe.vok").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(Vok_Func_Load(&object_, fifo.c_str(), ""), VOK_ERR_OPEN);
  EXPECT_EQ(Vok_Func_Load(&object_, "/dev/zero", ""), VOK_ERR_OPEN);
  EXPECT_TRUE(HoldsNoCharacter(object_));
}

// Loads each proper prefix of a good file, so the text breaks off once at every byte, also between
// the two bytes of a character in the motion name.
TEST_F(FileFormat, EveryCutOfAGoodFileLoadsOrFailsCleanly) {
  const std::string text = WithPart(
      "part \"b.x\"\n"
      "motion \"\x95\xE0\x82\xAD\"\n"
      "frame\n"
      "key 0 ambient 0.5 0.25 0 1 diffuse 1 1 1 1 scale 1 2 3 move -4 5.5 6e1 turn 1 -2 3\n"
      "key 1 turn 10 20 30\n"
      "end\n");
  int loaded = 0;
  // The full text is left out, since cut stays below its size.
  for (size_t cut = 0; cut < text.size(); ++cut) {
    const int code = Load(text.substr(0, cut));
    if (code == VOK_OK) {
      ++loaded;
    } else {
      EXPECT_TRUE(HoldsNoCharacter(object_)) << cut;
    }
  }
  // Only the cuts at the end of the header and of each part line, with or
  // without their line end, and the whole file without its last line end
  // leave a complete file; every cut inside a line or a motion is caught.
  EXPECT_EQ(loaded, 7);
  EXPECT_EQ(Load(text.substr(0, text.size() - 1)), VOK_OK);  // without the last line end
}

}  // namespace
