// Windows paths in code page 932 opened on a UTF-8, case-sensitive file system.
#include <sys/stat.h>

#include "file_name.h"
#include "fixtures.h"

namespace vok::d3dx::test {
namespace {

TEST(FileNames, CodePage932BecomesUtf8) {
  std::string out;
  // Each two-byte character becomes three bytes of UTF-8, while the ASCII ".x" stays as it is.
  ASSERT_TRUE(Cp932ToUtf8("\x95\xe0\x82\xad.x", &out));
  EXPECT_EQ(out, "\xe6\xad\xa9\xe3\x81\x8f.x");
  EXPECT_FALSE(Cp932ToUtf8("\x82", &out)) << "a lead byte without its trail byte";
}

TEST(FileNames, BackslashesSeparateAndCaseIsIgnoredWhereNoExactMatch) {
  ScratchDir dir;
  // The same five characters appear below as CP932 byte pairs, so a lookup succeeds only after
  // conversion to UTF-8.
  const std::string folder = dir.path() + "/Parts/\xe3\x83\x86\xe3\x82\xaf\xe3\x82\xb9\xe3\x83\x81\xe3\x83\xa3";
  ASSERT_EQ(mkdir((dir.path() + "/Parts").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  std::ofstream(folder + "/Skin.PNG") << "x";
  std::ofstream(folder + "/\xe8\xa1\xa8.bmp") << "y";  // a name whose CP932 form holds byte 0x5C
  // These names differ only in case, and their contents have equal length, so it is the text read
  // back that tells which file was opened.
  std::ofstream(dir.path() + "/Parts/a.png") << "lower";
  std::ofstream(dir.path() + "/Parts/A.png") << "upper";

  std::string resolved;
  const std::string base = dir.path();
  ASSERT_TRUE(ResolveWindowsPath((base + "\\parts\\\x83\x65\x83\x4e\x83\x58\x83\x60\x83\x83\\skin.png").c_str(), &resolved));
  EXPECT_EQ(resolved, folder + "/Skin.PNG");
  // The last character is the pair 0x95 0x5C, whose second byte equals an ASCII backslash.
  // Splitting the raw bytes at backslashes would cut the name in two.
  ASSERT_TRUE(ResolveWindowsPath((base + "\\Parts\\\x83\x65\x83\x4e\x83\x58\x83\x60\x83\x83\\\x95\x5c.BMP").c_str(), &resolved));
  EXPECT_EQ(resolved, folder + "/\xe8\xa1\xa8.bmp");
  // A doubled backslash counts as one separator.
  ASSERT_TRUE(ResolveWindowsPath((base + "\\\\Parts\\\\A.png").c_str(), &resolved));
  EXPECT_EQ(resolved, base + "/Parts/A.png") << "an exact match wins";
  EXPECT_FALSE(ResolveWindowsPath((base + "\\Parts\\missing.png").c_str(), &resolved));

  FileBytes bytes;
  // Ignoring case, both a.png and A.png fit this name, and neither matches it exactly; A.png is
  // the one expected.
  ASSERT_EQ(ReadWindowsFile((base + "\\PARTS\\A.PNG").c_str(), E_FAIL, &bytes), S_OK);
  EXPECT_EQ(bytes.size(), 5u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()), 5), "upper");
}

// Small files are read into memory, large ones mapped: either way the bytes
// come back whole, and moving the holder keeps them.
TEST(FileNames, FilesOfEverySizeReadBackWhole) {
  ScratchDir dir;
  // The sizes include empty, one byte under 4096, both sides of 2 MiB, and a large file that does
  // not end on a 4096-byte boundary.
  for (const size_t size : {size_t(0), size_t(1), size_t(4095), size_t(2 << 20) - 1, size_t(2 << 20),
                            size_t(3 << 20) + 17}) {
    std::string bytes(size, '\0');
    // The first term repeats every 256 bytes, so i / 4096 is added to tell blocks apart: byte 0 is
    // 0 and byte 4096 is 1. A block read from the wrong place would show.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 4096) & 0xFF);
    const std::string path = dir.path() + "/f" + std::to_string(size) + ".bin";
    std::ofstream(path, std::ios::binary) << bytes;
    FileBytes read;
    ASSERT_EQ(ReadWindowsFile(path.c_str(), E_FAIL, &read), S_OK) << size;
    const FileBytes moved = std::move(read);
    // The moved-from holder must report itself empty, not still claim the bytes it handed over.
    EXPECT_EQ(read.size(), 0u);
    ASSERT_EQ(moved.size(), size);
    if (size) {
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(moved.data()), size), bytes) << size;
    }
  }
}

}  // namespace
}  // namespace vok::d3dx::test
