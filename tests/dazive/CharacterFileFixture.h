// CharacterFileFixture.h - writes character files into a fresh temporary
// folder and loads them through the library's exported functions.
#ifndef TESTS_DAZIVE_CHARACTER_FILE_FIXTURE_H
#define TESTS_DAZIVE_CHARACTER_FILE_FIXTURE_H

#include <dazive.h>
#include <dazive_layout.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

// Flags every small test file needs before its parts and motions.
inline const char* const kHeader = "vok 1\ncull-mode ccw\nright-handed no\nextra-flag 0\n";

class CharacterFile : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           ("dazive_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::memset(static_cast<void*>(&object_), 0, sizeof object_);
  }
  void TearDown() override {
    Vok_Func_Delete(&object_);
    std::filesystem::remove_all(dir_);
  }

  std::string Write(const std::string& bytes, const std::string& name = "c.vok") {
    const std::filesystem::path path = dir_ / name;
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }

  // Loads bytes as a character file into object_ (deleting what it held).
  int Load(const std::string& bytes) {
    Vok_Func_Delete(&object_);
    const std::string path = Write(bytes);
    return Vok_Func_Load(&object_, path.c_str(), "");
  }

  // True when the library half says: no character.
  static bool HoldsNoCharacter(const VokObject& object) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&object);
    for (size_t i = 0; i < DAZIVE_VIEWER_OFFSET; ++i) {
      if (bytes[i] != 0) return false;
    }
    return true;
  }

  std::filesystem::path dir_;
  VokObject object_;
};

#endif  // TESTS_DAZIVE_CHARACTER_FILE_FIXTURE_H
