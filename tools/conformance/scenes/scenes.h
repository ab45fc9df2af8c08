// The scene functions, listed in scene_registry.cpp.
#ifndef VOK_CONFORMANCE_SCENES_H
#define VOK_CONFORMANCE_SCENES_H

#include "scene.h"

namespace conformance {

bool SceneClearRects(SceneRun& run);
bool SceneLightDirectional(SceneRun& run);
// Uniform scale 2 halves the normal, so the top-left quad gets 0.8 * 0.5 = 0.4 and the top-right
// one 0.8.
bool SceneLightNormalize(SceneRun& run);
bool SceneLightOverbright(SceneRun& run);
bool SceneCullModes(SceneRun& run);
bool SceneDepthD16(SceneRun& run);
// One unit at distance 380 spans about 0.45 of a 16-bit depth step and three units about 1.35, so
// only the one-unit pairs can tie.
bool SceneDepth380(SceneRun& run);
bool SceneAlphaBlend(SceneRun& run);
bool SceneNoTexture(SceneRun& run);
bool SceneNearClip(SceneRun& run);
bool SceneFillRule(SceneRun& run);
bool SceneTexPointWrap(SceneRun& run);
bool SceneTexLinearClamp(SceneRun& run);
bool SceneTexLinearWrap(SceneRun& run);
bool SceneTexMip(SceneRun& run);
bool SceneTexFormats(SceneRun& run);
bool SceneLightDefaults(SceneRun& run);
bool SceneGuardBand(SceneRun& run);
bool ScenePresentDiscard(SceneRun& run);
// Updates run.params only once Reset has succeeded, then captures the 200 x 150 client area into
// run.result itself.
bool SceneViewerResize(SceneRun& run);
bool SceneViewerStates(SceneRun& run);
bool ScenePresentRects(SceneRun& run);
bool SceneResetDraw(SceneRun& run);
bool SceneIndexedBuffers(SceneRun& run);
bool SceneLightGouraud(SceneRun& run);
bool SceneViewerTextured(SceneRun& run);

}  // namespace conformance

#endif  // VOK_CONFORMANCE_SCENES_H
