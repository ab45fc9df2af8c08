// Sutherland-Hodgman clipping, one plane at a time, with every attribute
// interpolated linearly in clip space.
#include "clipper.h"

namespace vokd3d8 {

namespace {

// Signed distance to the plane: inside when >= 0.
inline float Distance(const ClipVertex& v, uint32_t plane, float g) {
  switch (plane) {
    case kClipNear: return v.pos[2];
    case kClipFar: return v.pos[3] - v.pos[2];
    case kClipLeft: return v.pos[0] + g * v.pos[3];
    case kClipRight: return g * v.pos[3] - v.pos[0];
    case kClipBottom: return v.pos[1] + g * v.pos[3];
    default: return g * v.pos[3] - v.pos[1];
  }
}

void Lerp(const ClipVertex& a, const ClipVertex& b, float t, ClipVertex& out) {
  for (int i = 0; i < 4; ++i) out.pos[i] = a.pos[i] + (b.pos[i] - a.pos[i]) * t;
  for (int i = 0; i < 4; ++i) out.diffuse[i] = a.diffuse[i] + (b.diffuse[i] - a.diffuse[i]) * t;
  for (int i = 0; i < 4; ++i) out.specular[i] = a.specular[i] + (b.specular[i] - a.specular[i]) * t;
  for (int i = 0; i < 2; ++i) out.uv[i] = a.uv[i] + (b.uv[i] - a.uv[i]) * t;
  out.outcode = 0;
  out.pad = 0;
}

}  // namespace

int ClipTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, uint32_t planes, float g,
                 ClipVertex out[kMaxClippedVertices]) {
  ClipVertex bufA[kMaxClippedVertices + 1], bufB[kMaxClippedVertices + 1];
  ClipVertex* in = bufA;
  ClipVertex* next = bufB;
  in[0] = a;
  in[1] = b;
  in[2] = c;
  int count = 3;
  for (uint32_t plane = kClipNear; plane <= kClipTop && count > 0; plane <<= 1) {
    if (!(planes & plane)) continue;
    int n = 0;
    for (int i = 0; i < count; ++i) {
      const ClipVertex& p = in[i];
      const ClipVertex& q = in[(i + 1) % count];
      const float dp = Distance(p, plane, g), dq = Distance(q, plane, g);
      if (dp >= 0.0f) next[n++] = p;
      if ((dp >= 0.0f) != (dq >= 0.0f) && n < kMaxClippedVertices) {
        // Interpolate from the inside vertex so that shared edges clip alike.
        if (dp >= 0.0f)
          Lerp(p, q, dp / (dp - dq), next[n++]);
        else
          Lerp(q, p, dq / (dq - dp), next[n++]);
      }
      if (n >= kMaxClippedVertices) break;
    }
    ClipVertex* t = in;
    in = next;
    next = t;
    count = n;
  }
  // The near plane also keeps w > 0 for the divide; drop anything degenerate.
  for (int i = 0; i < count; ++i) {
    if (!(in[i].pos[3] > 0.0f)) return 0;
    out[i] = in[i];
  }
  return count < 3 ? 0 : count;
}

}  // namespace vokd3d8
