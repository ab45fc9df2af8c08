// The joint hierarchy, solved parent first.
#include "Skeleton.h"

#include <algorithm>

namespace assetgen {

// Turns joint angles into world-space keys in one pass over the joint table. Rows follow PartId
// order and each parent stands before its children, because Solve reads the parent's finished key
// and rotation. PlaceOnGround only changes the pose's root, so keys solved before it are out of
// date.
const std::array<Joint, kPartCount>& Joints() {
  static const std::array<Joint, kPartCount> joints{{
      {"pelvis", -1, {0, 0, 0}},
      {"torso", kPelvis, {0, 8, 0}},
      {"head", kTorso, {0, 46, 0}},
      {"upperarm_l", kTorso, {16, 41, 0}},
      {"lowerarm_l", kUpperArmL, {0, -27, 0}},
      {"upperarm_r", kTorso, {-16, 41, 0}},
      {"lowerarm_r", kUpperArmR, {0, -27, 0}},
      {"thigh_l", kPelvis, {7.5, -3, 0}},
      {"shin_l", kThighL, {0, -39, 0}},
      {"foot_l", kShinL, {0, -38, 0}},
      {"thigh_r", kPelvis, {-7.5, -3, 0}},
      {"shin_r", kThighR, {0, -39, 0}},
      {"foot_r", kShinR, {0, -38, 0}},
  }};
  return joints;
}

const std::array<Vec3, 3>& SolePoints() {
  static const std::array<Vec3, 3> points{{{0, -5.0, 3}, {0, -5.3, -4}, {0, -4.9, -12}}};
  return points;
}

std::array<PartKey, kPartCount> Solve(const Pose& pose) {
  std::array<PartKey, kPartCount> keys{};
  std::array<Rotation, kPartCount> world;  // as stored: rounded
  for (int p = 0; p < kPartCount; ++p) {
    const Joint& joint = Joints()[p];
    Rotation wanted = FromEuler(pose.local[p]);
    Vec3 position = pose.root;
    if (joint.parent >= 0) {
      wanted = world[joint.parent] * wanted;
      position = keys[joint.parent].move + world[joint.parent] * joint.offset;
    }
    const Euler turn = Rounded(ToEuler(wanted));
    // Children start from the rounded rotation: a parent at 30.4 degrees counts as 30 for them, so
    // rounding errors do not add up along a limb.
    world[p] = FromEuler(turn);
    keys[p] = PartKey{p, position, turn, pose.scale[p], pose.ambient, pose.diffuse};
  }
  return keys;
}

void PlaceOnGround(Pose& pose) {
  const auto keys = Solve(pose);
  double lowest = 1e9;
  for (int foot : {kFootL, kFootR}) {
    const Rotation rotation = FromEuler(keys[foot].turn);
    for (const Vec3& point : SolePoints()) lowest = std::min(lowest, (keys[foot].move + rotation * point).y);
  }
  // With root and angles at zero the foot pivots are at -80 and the lowest sole point at -85.3, so
  // the root rises by 0.3.
  pose.root.y += kGroundY - lowest;
}

}  // namespace assetgen
