// Textures.h - the sample character's texture images, drawn procedurally.
#ifndef ASSETGEN_TEXTURES_H
#define ASSETGEN_TEXTURES_H

#include "ImageFiles.h"

namespace assetgen {

Image FaceTexture();      // skin with eyes, brows and mouth at the front (u 0.5)
Image SkinTexture();      // forearms and hands
Image SleeveTexture();    // upper arms; has an alpha channel
Image ShirtTexture();     // torso: stripes, collar and buttons
Image TrousersTexture();  // pelvis and legs: a woven look
Image ShoeTexture();      // feet: leather with a sole and laces

}  // namespace assetgen

#endif  // ASSETGEN_TEXTURES_H
