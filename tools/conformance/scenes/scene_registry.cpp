// The list of scenes, with how each is compared.
#include "scenes.h"

namespace conformance {

// The list is built on the first call and lives until the program ends, so callers may keep
// references and pointers into it, as FindScene does. `scenes --list` prints the names in this
// order. A name must be unique, since FindScene returns the first match and would never reach a
// second, and must contain no space, since the driver cuts its command line at the first one.
const std::vector<SceneInfo>& AllScenes() {
  using R = Rounding;
  // Each entry follows the field order of SceneInfo: name, description, rounding, edgesCount,
  // copySwap, function. The two flags are adjacent bools, so swapping them still compiles. Only
  // fill_rule sets edgesCount, because the pixels along shared edges are what it tests. Only
  // present_rects sets copySwap, which RunScene hands to CreateSceneDevice to choose the COPY swap
  // effect; present_discard uses rectangles with the DISCARD effect instead. R::Exact still allows
  // one step per channel, so a scene that filters or blends with rounding belongs under
  // R::Filtered, which allows two.
  static const std::vector<SceneInfo> scenes = {
      {"clear_rects", "Clear: whole target, rectangles, an inverted rectangle, clipped to the viewport", R::Exact,
       false, false, SceneClearRects},
      {"light_directional", "directional light, global and light ambient, material and vertex diffuse", R::Exact,
       false, false, SceneLightDirectional},
      {"light_normalize", "NORMALIZENORMALS off and on under uniform and non-uniform world scales", R::Exact, false,
       false, SceneLightNormalize},
      {"light_overbright", "light and material colours above 1 and below 0 before the clamp", R::Exact, false, false,
       SceneLightOverbright},
      {"light_defaults", "the default light from LightEnable alone, the default material, no light at all",
       R::Exact, false, false, SceneLightDefaults},
      {"light_gouraud", "four normals on one face: Gouraud interpolation of lit colours, and FLAT shading",
       R::Filtered, false, false, SceneLightGouraud},
      {"cull_modes", "clockwise and counter-clockwise triangles under CULL_NONE, CW and CCW", R::Exact, false, false,
       SceneCullModes},
      {"depth_d16", "16-bit depth: LESSEQUAL, GREATER, depth writes off", R::Exact, false, false, SceneDepthD16},
      {"depth_380", "16-bit depth: parts 1, 3 and 10 units apart at distance 380, viewer projection", R::Exact, false,
       false, SceneDepth380},
      {"alpha_blend", "SRCALPHA / INVSRCALPHA blending of vertex alpha over two backgrounds", R::Filtered, false,
       false, SceneAlphaBlend},
      {"no_texture", "stage 0 reading TEXTURE with no texture bound, default and viewer stage states", R::Filtered,
       false, false, SceneNoTexture},
      {"near_clip", "geometry crossing the near plane and passing behind the eye", R::Filtered, false, false,
       SceneNearClip},
      {"guard_band", "a triangle far beyond every side of the viewport, a colour per corner", R::Filtered, false,
       false, SceneGuardBand},
      {"fill_rule", "shared edges through pixel centres, additive blending shows double or missing cover",
       R::Exact, true, false, SceneFillRule},
      {"tex_point_wrap", "point-sampled texture, wrap addressing", R::Exact, false, false, SceneTexPointWrap},
      {"tex_linear_clamp", "bilinear texture, clamp addressing", R::Filtered, false, false, SceneTexLinearClamp},
      {"tex_linear_wrap", "bilinear texture, wrap addressing", R::Filtered, false, false, SceneTexLinearWrap},
      {"tex_mip", "mipmaps: point and linear mip filters at known minifications", R::Filtered, false, false,
       SceneTexMip},
      {"tex_formats", "X8R8G8B8, R5G6B5, X1R5G5B5, A1R5G5B5, A4R4G4B4 and DXT1 textures blended by their alpha",
       R::Filtered, false, false, SceneTexFormats},
      {"viewer_states", "the viewer's fifteen scene states and four drawing states on lit boxes", R::Filtered, false,
       false, SceneViewerStates},
      {"viewer_textured", "a lit, textured part with texture and material alpha, the viewer's stage states",
       R::Filtered, false, false, SceneViewerTextured},
      {"indexed_buffers", "vertex and index buffers: base vertex index, start index, start vertex", R::Exact, false,
       false, SceneIndexedBuffers},
      {"present_rects", "Present with source and destination rectangles, 1:1 and shrunk", R::Filtered, false, true,
       ScenePresentRects},
      {"present_discard", "the viewer's Present: DISCARD swap effect with source and destination rectangles",
       R::Filtered, false, false, ScenePresentDiscard},
      {"viewer_resize", "window resized to 200 x 150, Reset to its client size, Present with the client rectangle",
       R::Exact, false, false, SceneViewerResize},
      {"reset_draw", "Reset to a new back buffer size, then drawing with the restored defaults", R::Exact, false,
       false, SceneResetDraw},
  };
  // Returned by reference: a copy would leave the pointers from FindScene dangling.
  return scenes;
}

}  // namespace conformance
