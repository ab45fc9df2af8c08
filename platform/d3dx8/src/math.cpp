// The D3DX 8 matrix and vector operations, in single precision.
#include <d3dx8.h>

#include <cmath>

namespace {

// Fills a matrix from 16 values listed row by row: element 14 lands in m[3][2]. The array
// reference makes the compiler reject a list of any other length. It returns out so that the
// callers can return the result directly.
D3DXMATRIX* setRows(D3DXMATRIX* out, const float (&r)[16]) {
  for (int i = 0; i < 16; ++i) out->m[i / 4][i % 4] = r[i];
  return out;
}

// The look-at rule shared by both handednesses once z is known:
// x = normalise(up x z), y = z x x; the rows hold the axes as columns and the
// eye's negated projections on them.
D3DXMATRIX* lookAt(D3DXMATRIX* out, const D3DXVECTOR3& eye, const D3DXVECTOR3& zIn, const D3DXVECTOR3& up) {
  // Example: eye (0, 0, -5), zIn (0, 0, 5) and up (0, 1, 0) give z = (0, 0, 1), x = (1, 0, 0), y =
  // (0, 1, 0) and a last row of (0, 0, 5, 1), so the world origin lands at z = 5 in view space.
  D3DXVECTOR3 z, x, y;
  D3DXVec3Normalize(&z, &zIn);
  D3DXVec3Cross(&x, &up, &z);
  // The cross product is shorter than 1 unless up is a unit vector at right angles to z, hence
  // this step. y needs none, being the product of two perpendicular unit vectors. If up is
  // parallel to z, the product is zero and x and y both stay zero.
  D3DXVec3Normalize(&x, &x);
  D3DXVec3Cross(&y, &z, &x);
  const float r[16] = {x.x, y.x, z.x, 0.0f,  //
                       x.y, y.y, z.y, 0.0f,  //
                       x.z, y.z, z.z, 0.0f,  //
                       -D3DXVec3Dot(&x, &eye), -D3DXVec3Dot(&y, &eye), -D3DXVec3Dot(&z, &eye), 1.0f};
  return setRows(out, r);
}

}  // namespace

extern "C" {

D3DXMATRIX* WINAPI D3DXMatrixIdentity(D3DXMATRIX* out) {
  const float r[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  return setRows(out, r);
}

// Vectors are rows multiplied from the left, so the offset belongs in the fourth row, where
// D3DXVec3TransformCoord adds it and D3DXVec3TransformNormal leaves it out.
D3DXMATRIX* WINAPI D3DXMatrixTranslation(D3DXMATRIX* out, FLOAT x, FLOAT y, FLOAT z) {
  const float r[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
  return setRows(out, r);
}

D3DXMATRIX* WINAPI D3DXMatrixScaling(D3DXMATRIX* out, FLOAT sx, FLOAT sy, FLOAT sz) {
  const float r[16] = {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1};
  return setRows(out, r);
}

// The angle is in radians. A quarter turn (c = 0, s = 1) takes +y to +z, as the second row shows.
D3DXMATRIX* WINAPI D3DXMatrixRotationX(D3DXMATRIX* out, FLOAT angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  const float r[16] = {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
  return setRows(out, r);
}

// A quarter turn takes +z to +x, which is why the minus sign sits in the first row here and not in
// the third.
D3DXMATRIX* WINAPI D3DXMatrixRotationY(D3DXMATRIX* out, FLOAT angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  const float r[16] = {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
  return setRows(out, r);
}

// A quarter turn takes +x to +y.
D3DXMATRIX* WINAPI D3DXMatrixRotationZ(D3DXMATRIX* out, FLOAT angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  const float r[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  return setRows(out, r);
}

// With row vectors the product applies a first and b second, so world * view * projection is built
// from left to right.
D3DXMATRIX* WINAPI D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
  // Computed into a local first: callers pass out == a or out == b.
  D3DXMATRIX t;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      t.m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] + a->m[i][2] * b->m[2][j] +
                  a->m[i][3] * b->m[3][j];
  *out = t;
  return out;
}

// Goes through a local for the same reason as the multiplication: writing in place would overwrite
// elements still to be read when out == m.
D3DXMATRIX* WINAPI D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m) {
  D3DXMATRIX t;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) t.m[i][j] = m->m[j][i];
  *out = t;
  return out;
}

D3DXMATRIX* WINAPI D3DXMatrixInverse(D3DXMATRIX* out, FLOAT* determinant, const D3DXMATRIX* m) {
  // Cofactor expansion; a singular matrix gives null and leaves out alone.
  const float* a = &m->m[0][0];
  // Holds the transposed cofactors until the determinant is known. Being a local, it also lets out
  // and m be the same matrix.
  float inv[16];
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
           a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
            a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
           a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
           a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
           a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
           a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
            a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
            a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
  // Expands along the first row of m, using the first column of inv. For a diagonal matrix 2, 4,
  // 5, 1 the first cofactor is 4 * 5 * 1 = 20 and the determinant 2 * 20 = 40; scaling by 1 / 40
  // then gives inv[0] = 0.5.
  const float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  // Stored before the singular test, so the caller receives the zero as well as the null result.
  if (determinant) *determinant = det;
  // Only an exact zero counts as singular; a tiny determinant still yields an inverse, with very
  // large elements.
  if (det == 0.0f) return nullptr;
  const float k = 1.0f / det;
  for (float& v : inv) v *= k;
  return setRows(out, inv);
}

D3DXMATRIX* WINAPI D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                                      const D3DXVECTOR3* up) {
  // Left-handed: z points from the eye to the target, so what the viewer sees has positive z.
  return lookAt(out, *eye, *at - *eye, *up);
}

D3DXMATRIX* WINAPI D3DXMatrixLookAtRH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                                      const D3DXVECTOR3* up) {
  // Right-handed: the difference is reversed, so the viewer looks along negative z.
  return lookAt(out, *eye, *eye - *at, *up);
}

// Maps depth zn to 0 and zf to 1. With zn = 1 and zf = 101 the depth terms are 1.01 and -1.01: z =
// 1 gives 0 / 1, and z = 101 gives 101 / 101. The 1 in the third row copies z into w for that
// division. zn must differ from zf, and aspect must not be zero.
D3DXMATRIX* WINAPI D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, FLOAT fovy, FLOAT aspect, FLOAT zn, FLOAT zf) {
  // fovy is the full vertical angle in radians, so a right angle gives h = 1; an aspect of 2 then
  // makes w = 0.5.
  const float h = 1.0f / std::tan(fovy / 2.0f);
  const float w = h / aspect;
  const float r[16] = {w, 0, 0, 0, 0, h, 0, 0, 0, 0, zf / (zf - zn), 1, 0, 0, -zn * zf / (zf - zn), 0};
  return setRows(out, r);
}

D3DXMATRIX* WINAPI D3DXMatrixPerspectiveFovRH(D3DXMATRIX* out, FLOAT fovy, FLOAT aspect, FLOAT zn, FLOAT zf) {
  const float h = 1.0f / std::tan(fovy / 2.0f);
  const float w = h / aspect;
  // Here visible points have negative z, so the -1 makes w positive. The same example gives -1.01
  // for both depth terms, and z = -1 again maps to 0.
  const float r[16] = {w, 0, 0, 0, 0, h, 0, 0, 0, 0, zf / (zn - zf), -1, 0, 0, zn * zf / (zn - zf), 0};
  return setRows(out, r);
}

// The length is taken before out is written, so out may be v, as in lookAt.
D3DXVECTOR3* WINAPI D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
  const float len = D3DXVec3Length(v);
  // A zero vector stays zero rather than turning into NaNs.
  if (len == 0.0f) {
    *out = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  } else {
    *out = D3DXVECTOR3(v->x / len, v->y / len, v->z / len);
  }
  return out;
}

// Treats v as a point with w = 1, so the fourth row counts, and divides by the resulting w. The
// sums are held in locals, which lets out be v.
D3DXVECTOR3* WINAPI D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
  const float x = v->x * m->_11 + v->y * m->_21 + v->z * m->_31 + m->_41;
  const float y = v->x * m->_12 + v->y * m->_22 + v->z * m->_32 + m->_42;
  const float z = v->x * m->_13 + v->y * m->_23 + v->z * m->_33 + m->_43;
  const float w = v->x * m->_14 + v->y * m->_24 + v->z * m->_34 + m->_44;
  // A w of zero has no finite point to divide to; the result is then the zero vector instead of
  // infinities.
  const float k = (w != 0.0f) ? 1.0f / w : 0.0f;
  *out = D3DXVECTOR3(x * k, y * k, z * k);
  return out;
}

// Treats v as a direction with w = 0: the translation row is ignored and nothing is divided. The
// result is not renormalised, so a scaling matrix changes its length.
D3DXVECTOR3* WINAPI D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
  const float x = v->x * m->_11 + v->y * m->_21 + v->z * m->_31;
  const float y = v->x * m->_12 + v->y * m->_22 + v->z * m->_32;
  const float z = v->x * m->_13 + v->y * m->_23 + v->z * m->_33;
  *out = D3DXVECTOR3(x, y, z);
  return out;
}

}  // extern "C"
