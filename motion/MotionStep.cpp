// Choosing a motion by name and stepping it one frame per tick.
#include "../app/SampleApp.h"

namespace {

// Byte-for-byte comparison up to and including the NUL, never past the
// stored name's field: a stored name without a NUL matches nothing.
bool NameEquals(const char (&stored)[VOK_MOTION_NAME_SIZE], const char* wanted) {
  for (int i = 0; i < VOK_MOTION_NAME_SIZE; ++i) {
    if (stored[i] != wanted[i]) return false;
    if (stored[i] == '\0') return true;
  }
  return false;
}

}  // namespace

bool CSampleApp::SelectMotion(VokObject* object, const char* name) {
  object->active = 0;
  if (!object->motions) return false;
  for (int i = 0; i < object->motionCount; ++i) {
    const VokMotion& motion = object->motions[i];
    if (!NameEquals(motion.name, name)) continue;
    object->motionIndex = i;
    object->motionFrames = motion.frameCount;
    object->frame = 0;
    object->motionAux = 0;
    object->active = 1;
    return true;
  }
  return false;
}

void CSampleApp::AdvanceFrame(VokObject* object) {
  if (!object->active) return;
  if (object->motionCount == 0 || object->motionIndex < 0 || object->motionIndex >= object->motionCount) return;
  object->frame = object->frame + 1;
  if (object->frame >= static_cast<int32_t>(object->motions[object->motionIndex].frameCount)) object->frame = 0;
}
