// f3d_camera WIDTH HEIGHT [right-handed]: prints the f3d options that place
// its camera as the viewer places its own: the eye at elevation 25, azimuth
// 200, distance 380 around the origin (computed in single precision as the
// viewer does), looking at the origin with +Y up and a vertical field of view
// of 45 degrees. A left-handed character is mirrored along z in its export,
// so the eye is too. The platform's rasteriser samples each pixel at its
// integer corner where OpenGL samples its centre, which shows the viewer's
// picture half a pixel right of and below f3d's; the eye and the focal point
// move by that half pixel, measured at the focal distance.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4 || (argc == 4 && std::strcmp(argv[3], "right-handed") != 0)) {
    std::fprintf(stderr, "usage: f3d_camera WIDTH HEIGHT [right-handed]\n");
    return 2;
  }
  const double height = std::atof(argv[2]);
  const bool mirror = argc < 4;
  constexpr float kDegToRad = 0.017453292f;
  const float e = 25 * kDegToRad, a = 200 * kDegToRad, d = 380;
  double eye[3] = {d * std::cos(e) * std::sin(a), d * std::sin(e), d * std::cos(e) * std::cos(a)};
  eye[0] = static_cast<float>(eye[0]), eye[1] = static_cast<float>(eye[1]), eye[2] = static_cast<float>(eye[2]);
  if (mirror) eye[2] = -eye[2];
  const double distance = std::sqrt(eye[0] * eye[0] + eye[1] * eye[1] + eye[2] * eye[2]);
  const double f[3] = {-eye[0] / distance, -eye[1] / distance, -eye[2] / distance};
  // right = forward x up, up' = right x forward
  double r[3] = {-f[2], 0, f[0]};
  const double rn = std::sqrt(r[0] * r[0] + r[2] * r[2]);
  r[0] /= rn, r[2] /= rn;
  const double u[3] = {r[1] * f[2] - r[2] * f[1], r[2] * f[0] - r[0] * f[2], r[0] * f[1] - r[1] * f[0]};
  const double halfPixel = 0.5 * 2 * distance * std::tan(M_PI / 8) / height;
  double shift[3];
  for (int i = 0; i < 3; ++i) shift[i] = halfPixel * (u[i] - r[i]);
  std::printf(
      "--camera-position=%.4f,%.4f,%.4f --camera-focal-point=%.4f,%.4f,%.4f --camera-view-up=0,1,0 "
      "--camera-view-angle=45\n",
      eye[0] + shift[0], eye[1] + shift[1], eye[2] + shift[2], shift[0], shift[1], shift[2]);
  return 0;
}
