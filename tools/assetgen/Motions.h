// Motions.h - the sample character's three motions as poses per frame.
#ifndef ASSETGEN_MOTIONS_H
#define ASSETGEN_MOTIONS_H

#include <string>
#include <vector>

#include "Skeleton.h"

namespace assetgen {

struct Motion {
  std::string name;     // UTF-8
  std::string comment;  // one line for the character file
  std::vector<std::array<PartKey, kPartCount>> frames;
};

constexpr int kIdleFrames = 60;
constexpr int kWalkFrames = 48;
constexpr int kBowFrames = 50;

// Motion 0 "待機": standing and breathing. Motion 1 "歩く": a walk cycle in
// place. Motion 2 "お辞儀": a bow that glows warm and swells the head.
std::vector<Motion> SampleMotions();

}  // namespace assetgen

#endif  // ASSETGEN_MOTIONS_H
