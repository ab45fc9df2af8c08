// Skeleton.h - the sample character's joint hierarchy and how a pose of
// joint angles becomes keys: each part's world rotation comes from its
// parent's rotation as the key stores it (rounded to whole degrees), and each
// joint's position from the parent's rounded rotation too, so that a child
// stays attached to its parent exactly as the viewer draws them.
#ifndef ASSETGEN_SKELETON_H
#define ASSETGEN_SKELETON_H

#include <array>

#include "Geometry.h"

namespace assetgen {

enum PartId {
  kPelvis,
  kTorso,
  kHead,
  kUpperArmL,
  kLowerArmL,
  kUpperArmR,
  kLowerArmR,
  kThighL,
  kShinL,
  kFootL,
  kThighR,
  kShinR,
  kFootR,
  kPartCount
};

struct Joint {
  const char* name;  // also the part's file name
  int parent;        // -1 for the root
  Vec3 offset;       // the pivot relative to the parent's pivot, in the parent's rest frame
};

// Parts in key order. The character stands facing -Z with its left side at
// +X, feet on y = -85, in the model units of the viewer's camera.
const std::array<Joint, kPartCount>& Joints();

constexpr double kGroundY = -85.0;

// Points on the sole of a foot, in the foot's frame.
const std::array<Vec3, 3>& SolePoints();

struct Pose {
  Vec3 root;                               // the pelvis pivot
  std::array<Euler, kPartCount> local{};   // each joint relative to its parent, degrees
  std::array<Vec3, kPartCount> scale;      // key scale per part
  std::array<double, 4> ambient{};         // colour offsets for every part
  std::array<double, 4> diffuse{};
  Pose() { scale.fill(Vec3{1, 1, 1}); }
};

struct PartKey {
  int part;
  Vec3 move;    // the pivot's world position
  Euler turn;   // whole degrees
  Vec3 scale;
  std::array<double, 4> ambient, diffuse;
};

std::array<PartKey, kPartCount> Solve(const Pose& pose);

// Moves the pose up or down so that the lowest sole point touches the ground.
void PlaceOnGround(Pose& pose);

}  // namespace assetgen

#endif  // ASSETGEN_SKELETON_H
