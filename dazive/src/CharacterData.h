// CharacterData.h - a parsed character before it moves into the record:
// the same content as the record's library half, in growable containers.
#ifndef DAZIVE_CHARACTER_DATA_H
#define DAZIVE_CHARACTER_DATA_H

#include <dazive.h>

#include <cstdint>
#include <string>
#include <vector>

namespace dazive {

// The record's counts are 16-bit.
constexpr size_t kMaxCount = 65535;
// Longest part path and motion name, in code-page-932 bytes, without the NUL.
constexpr size_t kMaxPathBytes = VOK_PART_PATH_SIZE - 1;
constexpr size_t kMaxNameBytes = VOK_MOTION_NAME_SIZE - 1;

struct MotionData {
  std::string name;                       // code page 932
  std::vector<std::vector<VokKey>> frames;
};

struct CharacterData {
  uint8_t cullMode = 0;
  uint8_t rightHanded = 0;
  uint8_t extraFlag = 0;
  std::vector<std::string> partPaths;     // code page 932
  std::vector<MotionData> motions;
};

}  // namespace dazive

#endif  // DAZIVE_CHARACTER_DATA_H
