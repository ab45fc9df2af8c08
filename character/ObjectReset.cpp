// Resetting the character record: no character, the object transform at its
// defaults, playback stopped.
#include "../app/SampleApp.h"

void CSampleApp::ResetObject(VokObject* object) {
  Vok_Func_ObjectInit(object);
  object->scale = {1.0, 1.0, 1.0};
  object->position = {0.0, 0.0, 0.0};
  object->rotation = {0, 0, 0};
  object->motionFrames = 0;
  object->motionIndex = 0;
  object->frame = 0;
  object->motionAux = 0;
  object->active = 0;
}
