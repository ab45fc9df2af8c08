// Poses from joint angles over a cycle; every frame stands on the ground.
#include "Motions.h"

#include <algorithm>
#include <cmath>

namespace assetgen {

namespace {

// Arms hang a little away from the body so the hands clear the thighs.
constexpr double kArmSpread = 7.0;

Pose Idle(int frame) {
  // One full turn of phi spans the motion: 0 at frame 0 and pi at frame 30 of 60.
  const double phi = 2 * kPi * frame / kIdleFrames;
  const double breath = std::sin(phi);
  Pose pose;
  pose.local[kPelvis] = {0, 0, 1.5 * std::sin(phi + 0.7)};
  // The thighs take the pelvis's sideways sway with the opposite sign, so that the legs do not
  // lean with it.
  pose.local[kThighL] = {0, 0, -1.5 * std::sin(phi + 0.7)};
  pose.local[kThighR] = pose.local[kThighL];
  pose.local[kTorso] = {-1 + 1.2 * breath, 0, 0};
  pose.scale[kTorso] = {1 + 0.012 * breath, 1 + 0.006 * breath, 1 + 0.015 * breath};
  pose.local[kHead] = {2 * std::sin(phi + 0.5), 3 * std::sin(phi * 0.5 + 0.3), 0};
  pose.local[kUpperArmL] = {2 * breath, 0, kArmSpread + breath};
  pose.local[kUpperArmR] = {2 * breath, 0, -kArmSpread - breath};
  pose.local[kLowerArmL] = {8, 0, 0};
  pose.local[kLowerArmR] = {8, 0, 0};
  return pose;
}

// Knee bend over a leg's cycle: most while the leg swings forward under the body.
double Knee(double phase) { return 4 + 40 * std::pow(std::max(0.0, std::cos(phase)), 2); }

// Both legs run the same formulas half a cycle apart, so one swings forward while the other goes
// back.
Pose Walk(int frame) {
  const double phi = 2 * kPi * frame / kWalkFrames;
  Pose pose;
  pose.local[kPelvis] = {0, 5 * std::sin(phi), 0};
  pose.local[kTorso] = {-3, -9 * std::sin(phi), 0};
  pose.local[kHead] = {2, 4 * std::sin(phi), 0};
  const struct {
    int thigh, shin, foot;
    double phase;
  } legs[] = {{kThighL, kShinL, kFootL, phi}, {kThighR, kShinR, kFootR, phi + kPi}};
  for (const auto& leg : legs) {
    const double hip = 20 * std::sin(leg.phase);
    const double knee = Knee(leg.phase);
    pose.local[leg.thigh] = {hip, 0, 0};
    pose.local[leg.shin] = {-knee, 0, 0};
    // The foot undoes 85% of the hip and knee angles together. At phase 0 the hip is 0 and the
    // knee 44, so the foot turns by 37.4 against the shin's -44.
    pose.local[leg.foot] = {-0.85 * (hip - knee), 0, 0};
  }
  // Each arm swings against the thigh of its own side.
  pose.local[kUpperArmL] = {-18 * std::sin(phi), 0, kArmSpread};
  pose.local[kUpperArmR] = {18 * std::sin(phi), 0, -kArmSpread};
  pose.local[kLowerArmL] = {14 - 8 * std::sin(phi), 0, 0};
  pose.local[kLowerArmR] = {14 + 8 * std::sin(phi), 0, 0};
  return pose;
}

Pose Bow(int frame) {
  const double t = static_cast<double>(frame) / kBowFrames;
  // s eases from 0 to 1 at frame 25 and back towards 0; the square makes it start and end without
  // a jerk. All the angles, scales and colours below follow it.
  const double s = std::pow(std::sin(kPi * t), 2);
  Pose pose;
  pose.local[kPelvis] = {-12 * s, 0, 0};
  pose.local[kThighL] = {12 * s, 0, 0};
  pose.local[kThighR] = {12 * s, 0, 0};
  pose.local[kTorso] = {-30 * s, 0, 0};
  pose.local[kHead] = {-12 * s, 0, 0};
  // The arms hang straight down while the body bends, a little forward.
  pose.local[kUpperArmL] = {36 * s, 0, kArmSpread * (1 - s) + 2 * s};
  // Mirrors the left arm: the spread narrows from 7 degrees at s 0 to 2 at s 1.
  pose.local[kUpperArmR] = {36 * s, 0, -kArmSpread * (1 - s) - 2 * s};
  pose.local[kLowerArmL] = {8 + 6 * s, 0, 0};
  pose.local[kLowerArmR] = {8 + 6 * s, 0, 0};
  pose.scale[kHead] = {1 + 0.08 * s, 1 + 0.08 * s, 1 + 0.08 * s};
  // The offsets are zero at s 0, so the bow starts from the plain colours.
  pose.diffuse = {0.35 * s, 0.18 * s, 0.04 * s, 0};
  pose.ambient = {0.25 * s, 0.1 * s, 0, 0};
  return pose;
}

// Samples poseAt at frames 0 to frames - 1. Grounding must come before Solve, because the solved
// keys are what gets stored.
template <typename PoseAt>
Motion Make(const char* name, const char* comment, int frames, PoseAt poseAt) {
  Motion motion{name, comment, {}};
  for (int f = 0; f < frames; ++f) {
    Pose pose = poseAt(f);
    PlaceOnGround(pose);
    motion.frames.push_back(Solve(pose));
  }
  return motion;
}

}  // namespace

// The position in this list is the motion's number, so reordering the entries would renumber them.
std::vector<Motion> SampleMotions() {
  return {
      Make("待機", "standing and breathing; a reload plays this one", kIdleFrames, Idle),
      Make("歩く", "a walk cycle in place, chosen at start-up", kWalkFrames, Walk),
      Make("お辞儀", "a bow with a warm glow (colour offsets) and a swelling head (scale)", kBowFrames, Bow),
  };
}

}  // namespace assetgen
