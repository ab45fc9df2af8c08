// The D3DX math operations against their formulas and worked values.
#include <d3dx8.h>
#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kDegToRad = 0.017453292f;

D3DXVECTOR3 Transform(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
  D3DXVECTOR3 out;
  D3DXVec3TransformCoord(&out, &v, &m);
  return out;
}

void ExpectNear(const D3DXVECTOR3& v, float x, float y, float z, float tol = 1e-5f) {
  EXPECT_NEAR(v.x, x, tol);
  EXPECT_NEAR(v.y, y, tol);
  EXPECT_NEAR(v.z, z, tol);
}

TEST(Math, ElementaryMatricesFollowTheirRows) {
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, 1, 2, 3);
  EXPECT_EQ(m, D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1));
  D3DXMatrixScaling(&m, 2, 3, 4);
  EXPECT_EQ(m, D3DXMATRIX(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1));

  const float a = 0.3f, c = std::cos(a), s = std::sin(a);
  D3DXMatrixRotationX(&m, a);
  EXPECT_EQ(m, D3DXMATRIX(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1));
  D3DXMatrixRotationY(&m, a);
  EXPECT_EQ(m, D3DXMATRIX(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1));
  D3DXMatrixRotationZ(&m, a);
  EXPECT_EQ(m, D3DXMATRIX(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
}

TEST(Math, MultiplyAppliesTheLeftFactorFirstAndMayAlias) {
  D3DXMATRIX scale, move, m;
  D3DXMatrixScaling(&scale, 2, 2, 2);
  D3DXMatrixTranslation(&move, 10, 0, 0);
  D3DXMatrixMultiply(&m, &scale, &move);
  ExpectNear(Transform(D3DXVECTOR3(1, 0, 0), m), 12, 0, 0);

  // Output aliasing either input gives the same product.
  D3DXMATRIX a = scale;
  D3DXMatrixMultiply(&a, &a, &move);
  EXPECT_EQ(a, m);
  D3DXMATRIX b = move;
  D3DXMatrixMultiply(&b, &scale, &b);
  EXPECT_EQ(b, m);
  D3DXMATRIX sq = move;
  D3DXMatrixMultiply(&sq, &sq, &sq);
  ExpectNear(Transform(D3DXVECTOR3(0, 0, 0), sq), 20, 0, 0);
}

TEST(Math, RotationsTurnTheWayTheViewerExpects) {
  D3DXMATRIX m;
  // Key rotation (0, 90, 0): (1, 0, 0) lands at (0, 0, -1).
  D3DXMatrixRotationY(&m, 90 * kDegToRad);
  ExpectNear(Transform(D3DXVECTOR3(1, 0, 0), m), 0, 0, -1);
  // Rotation (90, 90, 0), X first then Y: (0, 1, 0) lands at (1, 0, 0).
  D3DXMATRIX rx, ry;
  D3DXMatrixRotationX(&rx, 90 * kDegToRad);
  D3DXMatrixRotationY(&ry, 90 * kDegToRad);
  D3DXMatrixMultiply(&m, &rx, &ry);
  ExpectNear(Transform(D3DXVECTOR3(0, 1, 0), m), 1, 0, 0);
  // Translation (10, 0, 0) then object rotation (0, 90, 0) then position (0, 0, 5): origin at (0, 0, -5).
  D3DXMATRIX t, p;
  D3DXMatrixTranslation(&t, 10, 0, 0);
  D3DXMatrixTranslation(&p, 0, 0, 5);
  D3DXMatrixMultiply(&m, &t, &ry);
  D3DXMatrixMultiply(&m, &m, &p);
  ExpectNear(Transform(D3DXVECTOR3(0, 0, 0), m), 0, 0, -5, 1e-4f);
}

TEST(Math, LookAtFromTheViewersEye) {
  // Elevation 25, azimuth 200, distance 380.
  const float e = 25 * kDegToRad, a = 200 * kDegToRad;
  const D3DXVECTOR3 eye(380 * std::cos(e) * std::sin(a), 380 * std::sin(e), 380 * std::cos(e) * std::cos(a));
  ExpectNear(eye, -117.79f, 160.59f, -323.63f, 0.01f);

  const D3DXVECTOR3 at(0, 0, 0), up(0, 1, 0);
  D3DXMATRIX lh, rh;
  D3DXMatrixLookAtLH(&lh, &eye, &at, &up);
  D3DXMatrixLookAtRH(&rh, &eye, &at, &up);
  // The origin sits straight ahead at the eye's distance: +z for LH, -z for RH.
  ExpectNear(Transform(at, lh), 0, 0, 380, 1e-3f);
  ExpectNear(Transform(at, rh), 0, 0, -380, 1e-3f);
  // The eye itself maps to the view-space origin.
  ExpectNear(Transform(eye, lh), 0, 0, 0, 1e-3f);
  // Up stays up: a point above the origin has positive view y.
  EXPECT_GT(Transform(D3DXVECTOR3(0, 10, 0), lh).y, 0.0f);
  EXPECT_GT(Transform(D3DXVECTOR3(0, 10, 0), rh).y, 0.0f);
  // The rule's rows: x = normalise(up x z), y = z x x, then -axis . eye.
  D3DXVECTOR3 z = at - eye, x, y;
  D3DXVec3Normalize(&z, &z);
  D3DXVec3Cross(&x, &up, &z);
  D3DXVec3Normalize(&x, &x);
  D3DXVec3Cross(&y, &z, &x);
  EXPECT_FLOAT_EQ(lh._11, x.x);
  EXPECT_FLOAT_EQ(lh._22, y.y);
  EXPECT_FLOAT_EQ(lh._33, z.z);
  EXPECT_FLOAT_EQ(lh._41, -D3DXVec3Dot(&x, &eye));
  EXPECT_FLOAT_EQ(lh._44, 1.0f);
}

TEST(Math, PerspectiveFovBothHandednesses) {
  const float fov = 0.7853982f, aspect = 640.0f / 480.0f, zn = 1.0f, zf = 100000.0f;
  const float h = 1.0f / std::tan(fov / 2), w = h / aspect;
  D3DXMATRIX m;
  D3DXMatrixPerspectiveFovLH(&m, fov, aspect, zn, zf);
  EXPECT_EQ(m, D3DXMATRIX(w, 0, 0, 0, 0, h, 0, 0, 0, 0, zf / (zf - zn), 1, 0, 0, -zn * zf / (zf - zn), 0));
  D3DXMatrixPerspectiveFovRH(&m, fov, aspect, zn, zf);
  EXPECT_EQ(m, D3DXMATRIX(w, 0, 0, 0, 0, h, 0, 0, 0, 0, zf / (zn - zf), -1, 0, 0, zn * zf / (zn - zf), 0));
  EXPECT_FLOAT_EQ(aspect, 1.3333334f);
}

TEST(Math, NormalizeDividesByLength) {
  D3DXVECTOR3 v(-1, -1, -1);
  D3DXVec3Normalize(&v, &v);
  ExpectNear(v, -0.57735f, -0.57735f, -0.57735f);
  D3DXVECTOR3 zero(0, 0, 0);
  D3DXVec3Normalize(&zero, &zero);
  ExpectNear(zero, 0, 0, 0);
}

}  // namespace
