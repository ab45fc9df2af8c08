// Posing and drawing the character: each key of the current frame draws its
// part with a world matrix composed from the key and the object transform,
// and with the part's materials shifted by the key's colour offsets.
#include "../app/SampleApp.h"

namespace {

// Pi / 180. Key and object rotations are held in degrees, while the D3DX rotation functions take
// radians.
constexpr float kDegToRad = 0.017453292f;
// Opaque dark grey in ARGB order, 60 of 255 in each colour channel.
constexpr D3DCOLOR kCharacterAmbient = 0xFF3C3C3C;

inline float F(double v) { return static_cast<float>(v); }

}  // namespace

bool CSampleApp::DrawCharacter(VokObject* object) {
  const double noTint[4] = {0.0, 0.0, 0.0, 0.0};
  return DrawCharacterTinted(object, noTint, noTint);
}

// Both tints are in r, g, b, a order and are added to every key's own offsets. The checks run
// before any device call, so a false return leaves the device state as it was. True means the
// frame had keys to go through, even if each one was skipped or had no mesh.
bool CSampleApp::DrawCharacterTinted(VokObject* object, const double ambientTint[4], const double diffuseTint[4]) {
  if (!object->active) return false;
  if (object->partCount == 0 || object->motionCount == 0) return false;
  if (object->motionIndex < 0 || object->motionIndex >= object->motionCount) return false;
  // The order of the checks matters: motionIndex is proved in range before motions is indexed, and
  // frame before frames is.
  const VokMotion& motion = object->motions[object->motionIndex];
  if (motion.frameCount == 0 || object->frame < 0 || object->frame >= motion.frameCount) return false;
  const VokFrame& frame = motion.frames[object->frame];
  if (frame.keyCount == 0) return false;
  // Without a part array there is nothing to draw the keys with.
  if (!object->partMeshes) return false;

  // These states are set once for all the parts and are not restored afterwards, so code that
  // draws later must set what it needs. The scene ambient is multiplied by each material's
  // Ambient, which is how the ambient offsets become visible.
  device->SetRenderState(D3DRS_AMBIENT, kCharacterAmbient);
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);

  // Parts are drawn in key order, which can affect the picture because blending is on. A part
  // named by several keys is drawn once for each.
  for (int k = 0; k < frame.keyCount; ++k) {
    const VokKey& key = frame.keys[k];
    // A key with a bad part index is skipped alone; the rest of the frame is still drawn.
    if (key.part < 0 || key.part >= object->partCount) continue;
    // The arguments run scale, translation, rotation for the key, then scale, position, rotation
    // for the object. They are matched by position only, and a swap between numbers would still
    // compile.
    DrawPart(&object->partMeshes[key.part],                                               //
             ambientTint[0] + key.ambientOffset.r, ambientTint[1] + key.ambientOffset.g,  //
             ambientTint[2] + key.ambientOffset.b, ambientTint[3] + key.ambientOffset.a,  //
             diffuseTint[0] + key.diffuseOffset.r, diffuseTint[1] + key.diffuseOffset.g,  //
             diffuseTint[2] + key.diffuseOffset.b, diffuseTint[3] + key.diffuseOffset.a,  //
             key.keyScale.x, key.keyScale.y, key.keyScale.z,                              //
             key.keyTranslation.x, key.keyTranslation.y, key.keyTranslation.z,            //
             key.keyRotation.x, key.keyRotation.y, key.keyRotation.z,                     //
             object->scale.x, object->scale.y, object->scale.z,                           //
             object->position.x, object->position.y, object->position.z,                  //
             object->rotation.x, object->rotation.y, object->rotation.z);
  }
  return true;
}

void CSampleApp::DrawPart(PartMesh* entry, double ambientR, double ambientG, double ambientB, double ambientA,
                          double diffuseR, double diffuseG, double diffuseB, double diffuseA, double keyScaleX,
                          double keyScaleY, double keyScaleZ, double keyTranslationX, double keyTranslationY,
                          double keyTranslationZ, int keyRotationX, int keyRotationY, int keyRotationZ,
                          double objectScaleX, double objectScaleY, double objectScaleZ, double objectPositionX,
                          double objectPositionY, double objectPositionZ, int objectRotationX, int objectRotationY,
                          int objectRotationZ) {
  D3DMATERIAL8 material;
  // Specular, emissive and power are the same for every part; those in the part's own materials
  // are not used.
  material.Specular = {1.0f, 1.0f, 1.0f, 1.0f};
  material.Emissive = {0.0f, 0.0f, 0.0f, 0.0f};
  material.Power = 50.0f;

  // An entry without a mesh draws nothing, and leaves the world matrix and the material as the
  // previous part set them.
  if (!entry->mesh) {
    device->SetTexture(0, nullptr);
    return;
  }

  // SetPartWorld takes rotation before translation, the reverse of this function's own parameters,
  // so the groups change places here.
  SetPartWorld(F(keyScaleX), F(keyScaleY), F(keyScaleZ),                                  //
               static_cast<float>(keyRotationX), static_cast<float>(keyRotationY),        //
               static_cast<float>(keyRotationZ),                                          //
               F(keyTranslationX), F(keyTranslationY), F(keyTranslationZ),                //
               F(objectScaleX), F(objectScaleY), F(objectScaleZ),                         //
               static_cast<float>(objectRotationX), static_cast<float>(objectRotationY),  //
               static_cast<float>(objectRotationZ),                                       //
               F(objectPositionX), F(objectPositionY), F(objectPositionZ));

  const float aR = F(ambientR), aG = F(ambientG), aB = F(ambientB), aA = F(ambientA);
  const float dR = F(diffuseR), dG = F(diffuseG), dB = F(diffuseB), dA = F(diffuseA);

  for (DWORD i = 0; i < entry->materialCount; ++i) {
    const D3DMATERIAL8& part = entry->materials[i];
    // The sums go into the local material, never back into the entry, so offsets do not build up
    // from frame to frame. A stored red of 0.75 with an offset of -0.25 is drawn as 0.5. Nothing
    // is clamped here.
    material.Diffuse = {part.Diffuse.r + dR, part.Diffuse.g + dG, part.Diffuse.b + dB, part.Diffuse.a + dA};
    material.Ambient = {part.Ambient.r + aR, part.Ambient.g + aG, part.Ambient.b + aB, part.Ambient.a + aA};
    device->SetMaterial(&material);
    // Materials, textures and mesh subsets share the index i, so the textures array must have at
    // least materialCount entries. A null texture leaves the subset untextured.
    device->SetTexture(0, entry->textures[i]);
    entry->mesh->DrawSubset(i);
  }
  // Unbinds the last texture so that whatever is drawn next does not pick it up.
  device->SetTexture(0, nullptr);
}

void CSampleApp::SetPartWorld(float keyScaleX, float keyScaleY, float keyScaleZ, float keyRotationX, float keyRotationY,
                              float keyRotationZ, float keyTranslationX, float keyTranslationY, float keyTranslationZ,
                              float objectScaleX, float objectScaleY, float objectScaleZ, float objectRotationX,
                              float objectRotationY, float objectRotationZ, float objectPositionX,
                              float objectPositionY, float objectPositionZ) {
  // M = key scale x key rotation (X, Y, Z) x key translation x object scale
  // x object rotation (X, Y, Z) x object position; factors that would be
  // identities are skipped.
  D3DXMATRIX world, factor;
  // The key scale is never skipped, because this call is what initialises world.
  D3DXMatrixScaling(&world, keyScaleX, keyScaleY, keyScaleZ);
  // D3DX lets the output matrix be one of the inputs, and the rotation function returns its output
  // pointer, so factor is filled and used in one expression. Each new factor goes on the right and
  // acts after those already there.
  if (keyRotationX != 0.0f) D3DXMatrixMultiply(&world, &world, D3DXMatrixRotationX(&factor, keyRotationX * kDegToRad));
  // Swapping the axes changes the pose: with 90 degrees about X then Y, the point (0, 1, 0) goes
  // to (0, 0, 1) and then (1, 0, 0); Y first would end at (0, 0, 1).
  if (keyRotationY != 0.0f) D3DXMatrixMultiply(&world, &world, D3DXMatrixRotationY(&factor, keyRotationY * kDegToRad));
  if (keyRotationZ != 0.0f) D3DXMatrixMultiply(&world, &world, D3DXMatrixRotationZ(&factor, keyRotationZ * kDegToRad));
  if (keyTranslationX != 0.0f || keyTranslationY != 0.0f || keyTranslationZ != 0.0f)
    D3DXMatrixMultiply(&world, &world,
                       D3DXMatrixTranslation(&factor, keyTranslationX, keyTranslationY, keyTranslationZ));
  // The object scale also stretches the key translation. With a key translation of 2, an object
  // scale of 3 and a position of 10 along X, and no rotation, the part's origin lands at 2 x 3 +
  // 10 = 16.
  if (objectScaleX != 1.0f || objectScaleY != 1.0f || objectScaleZ != 1.0f)
    D3DXMatrixMultiply(&world, &world, D3DXMatrixScaling(&factor, objectScaleX, objectScaleY, objectScaleZ));
  // Coming after the key translation, the object rotation swings each part around the object's
  // origin, so the whole character turns as one.
  if (objectRotationX != 0.0f)
    D3DXMatrixMultiply(&world, &world, D3DXMatrixRotationX(&factor, objectRotationX * kDegToRad));
  if (objectRotationY != 0.0f)
    D3DXMatrixMultiply(&world, &world, D3DXMatrixRotationY(&factor, objectRotationY * kDegToRad));
  if (objectRotationZ != 0.0f)
    D3DXMatrixMultiply(&world, &world, D3DXMatrixRotationZ(&factor, objectRotationZ * kDegToRad));
  // Applied last, so the position is neither scaled nor rotated.
  if (objectPositionX != 0.0f || objectPositionY != 0.0f || objectPositionZ != 0.0f)
    D3DXMatrixMultiply(&world, &world,
                       D3DXMatrixTranslation(&factor, objectPositionX, objectPositionY, objectPositionZ));
  device->SetTransform(D3DTS_WORLD, &world);
}
