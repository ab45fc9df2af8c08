// Procedural textures. Every pixel is a function of its coordinates and a
// fixed-seed hash, so the images never change between runs.
#include "Textures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace assetgen {

namespace {

// Draws each image in a double loop over its pixels: choose a base colour, lay features over it,
// add grain from Noise and store the result with Put. Colours stay doubles on a 0 to 255 scale
// until Put converts them, so blending loses nothing to rounding on the way. Later layers cover
// earlier ones, which makes the order of the statements part of the picture. Each image passes its
// own seed to Noise, so no two share a grain pattern.
struct Rgb {
  double r, g, b;
};

Image Blank(int width, int height) {
  Image image;
  image.width = width;
  image.height = height;
  // Starts opaque white. The cast comes first so that the product is computed in size_t.
  image.rgba.assign(static_cast<size_t>(width) * height * 4, 255);
  return image;
}

// A repeatable value in [0, 1) for a pixel.
double Noise(int x, int y, uint32_t seed) {
  // Unsigned arithmetic wraps around by definition, so the hash gives the same bits with each
  // compiler.
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  // Keeps 24 bits and divides by 2 to the 24th, so the largest result stays just below 1.
  return (h & 0xFFFFFF) / static_cast<double>(0x1000000);
}

void Put(Image& image, int x, int y, Rgb c, uint8_t alpha = 255) {
  uint8_t* p = image.At(x, y);
  // Converting a double outside the byte's range is undefined, so grain that pushes a channel past
  // either end must be clamped first. Fractions are cut off, not rounded.
  p[0] = static_cast<uint8_t>(std::clamp(c.r, 0.0, 255.0));
  p[1] = static_cast<uint8_t>(std::clamp(c.g, 0.0, 255.0));
  p[2] = static_cast<uint8_t>(std::clamp(c.b, 0.0, 255.0));
  p[3] = alpha;
}

Rgb Mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// 1 inside an ellipse around (cx, cy) with radii (rx, ry), fading to 0 over
// one pixel at its edge.
double Ellipse(double x, double y, double cx, double cy, double rx, double ry, double pixel) {
  // d is 0 at the centre and 1 on the outline. The next line turns the remaining distance into
  // pixels, using the smaller radius, and adds 0.5, so a point on the outline gets half cover and
  // one half a pixel inside gets full cover.
  const double d = std::sqrt(((x - cx) / rx) * ((x - cx) / rx) + ((y - cy) / ry) * ((y - cy) / ry));
  return std::clamp((1.0 - d) * std::min(rx, ry) / pixel + 0.5, 0.0, 1.0);
}

constexpr Rgb kSkin{236, 194, 162};

}  // namespace

Image FaceTexture() {
  const int w = 128, h = 64;
  Image image = Blank(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double u = (x + 0.5) / w, v = (y + 0.5) / h, px = 1.0 / w;
      Rgb c = Mix(kSkin, Rgb{214, 168, 140}, std::fabs(u - 0.5) * 0.8);
      c = Mix(c, Rgb{220, 150, 140}, 0.35 * (Ellipse(u, v, 0.43, 0.60, 0.03, 0.05, px) + Ellipse(u, v, 0.57, 0.60, 0.03, 0.05, px)));
      for (double side : {-1.0, 1.0}) {
        // The eyes lie at u 0.444 and 0.556. White, iris and brow are painted in that order, so
        // the iris covers the white.
        const double eu = 0.5 + side * 0.056;
        c = Mix(c, Rgb{250, 250, 246}, Ellipse(u, v, eu, 0.44, 0.022, 0.045, px));
        c = Mix(c, Rgb{60, 40, 30}, Ellipse(u, v, eu, 0.445, 0.012, 0.035, px));
        c = Mix(c, Rgb{90, 60, 40}, Ellipse(u, v, eu, 0.35, 0.03, 0.012, px));  // brow
      }
      // The mouth: a thin arc.
      const double du = (u - 0.5) / 0.045, arc = 0.73 - 0.025 * du * du;
      // The arc lies at v 0.73 in the middle and rises to 0.705 at the corners, a slight smile.
      // The colour fades out 1.2 rows above and below it.
      if (std::fabs(du) < 1.0) c = Mix(c, Rgb{170, 80, 80}, std::clamp(1.0 - std::fabs(v - arc) * h / 1.2, 0.0, 1.0));
      const double grain = (Noise(x, y, 1) - 0.5) * 6;
      Put(image, x, y, {c.r + grain, c.g + grain, c.b + grain});
    }
  }
  return image;
}

Image SkinTexture() {
  Image image = Blank(64, 64);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      // Grain of up to 4 either way, plus a slow darkening that reaches about 9 at the bottom row.
      const double shade = (Noise(x, y, 2) - 0.5) * 8 - y * 0.15;
      Put(image, x, y, {kSkin.r + shade, kSkin.g + shade, kSkin.b + shade});
    }
  }
  return image;
}

Image SleeveTexture() {
  Image image = Blank(64, 64);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      Rgb c = (y / 8) % 2 == 0 ? Rgb{58, 104, 186} : Rgb{70, 122, 204};
      if (y >= 54) c = Rgb{236, 236, 240};  // the cuff
      const double grain = (Noise(x, y, 3) - 0.5) * 10;
      Put(image, x, y, {c.r + grain, c.g + grain, c.b + grain}, 255);
    }
  }
  return image;
}

Image ShirtTexture() {
  Image image = Blank(128, 128);
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) {
      const double u = (x + 0.5) / 128;
      // One light stripe of ten rows, then twenty blue rows. The collar hides the first stripe, so
      // the first one seen covers rows 30 to 39.
      Rgb c = (y / 10) % 3 == 0 ? Rgb{236, 236, 240} : Rgb{64, 112, 196};
      if (y < 10) c = Rgb{30, 50, 100};                       // collar band
      // Only the two middle columns, 63 and 64, are close enough to the centre.
      if (std::fabs(u - 0.5) < 0.006 && y > 12) c = Rgb{40, 60, 110};  // placket
      for (int b = 0; b < 5; ++b) {
        c = Mix(c, Rgb{245, 245, 235}, Ellipse(u, (y + 0.5) / 128, 0.515, 0.2 + b * 0.14, 0.008, 0.016, 1.0 / 128));
      }
      if (y > 112) c = Rgb{60, 40, 30};  // the belt
      const double grain = (Noise(x, y, 4) - 0.5) * 8;
      Put(image, x, y, {c.r + grain, c.g + grain, c.b + grain});
    }
  }
  return image;
}

Image TrousersTexture() {
  Image image = Blank(64, 64);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      // The sum x + y makes diagonal stripes two pixels wide; with the noise, weave runs from -15
      // to 15.
      const double weave = ((x + y) % 4 < 2 ? 8 : -8) + (Noise(x, y, 5) - 0.5) * 14;
      Put(image, x, y, {52 + weave * 0.6, 64 + weave * 0.7, 92 + weave});
    }
  }
  return image;
}

Image ShoeTexture() {
  Image image = Blank(64, 64);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const double u = (x + 0.5) / 64;
      Rgb c{112, 70, 40};
      if (y > 44) c = Rgb{36, 30, 28};  // the sole
      // Two rows out of every five, so the laces start at rows 0, 5, 10 and 15.
      if (y < 20 && std::fabs(u - 0.5) < 0.08 && y % 5 < 2) c = Rgb{230, 220, 200};  // laces
      const double grain = (Noise(x, y, 6) - 0.5) * 12;
      Put(image, x, y, {c.r + grain, c.g + grain, c.b + grain});
    }
  }
  return image;
}

}  // namespace assetgen
