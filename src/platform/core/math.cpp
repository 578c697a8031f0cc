#include "platform/core/math.hpp"

namespace snack {

Affine Affine::operator*(const Affine& o) const {
  Affine r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j];
  r.t = apply(o.t);
  return r;
}

Affine Affine::inverse() const {
  const float a = m[0][0], b = m[0][1], c = m[0][2], d = m[1][0], e = m[1][1], f = m[1][2], g = m[2][0],
              h = m[2][1], k = m[2][2];
  const float A = e * k - f * h, B = -(d * k - f * g), C = d * h - e * g;
  const float det = a * A + b * B + c * C;
  Affine r;
  if (det == 0.0f) {
    // A zero scale collapses the space; the best we can give back is the translation's undo.
    r.t = Vec3{} - t;
    return r;
  }
  const float inv = 1.0f / det;
  r.m[0][0] = A * inv;
  r.m[0][1] = -(b * k - c * h) * inv;
  r.m[0][2] = (b * f - c * e) * inv;
  r.m[1][0] = B * inv;
  r.m[1][1] = (a * k - c * g) * inv;
  r.m[1][2] = -(a * f - c * d) * inv;
  r.m[2][0] = C * inv;
  r.m[2][1] = -(a * h - b * g) * inv;
  r.m[2][2] = (a * e - b * d) * inv;
  const Vec3 nt = r.applyLinear(t);
  r.t = Vec3{} - nt;
  return r;
}

Affine Affine::trs(Vec3 pos, Vec3 e, Vec3 s) {
  const float cx = std::cos(e.x * kDegToRad), sx = std::sin(e.x * kDegToRad);
  const float cy = std::cos(e.y * kDegToRad), sy = std::sin(e.y * kDegToRad);
  const float cz = std::cos(e.z * kDegToRad), sz = std::sin(e.z * kDegToRad);
  // R = Ry * Rx * Rz: roll about z first, then pitch about x, then yaw about y.
  float r[3][3] = {
      {cy * cz + sy * sx * sz, -cy * sz + sy * sx * cz, sy * cx},
      {cx * sz, cx * cz, -sx},
      {-sy * cz + cy * sx * sz, sy * sz + cy * sx * cz, cy * cx},
  };
  Affine a;
  for (int i = 0; i < 3; ++i) {
    a.m[i][0] = r[i][0] * s.x;
    a.m[i][1] = r[i][1] * s.y;
    a.m[i][2] = r[i][2] * s.z;
  }
  a.t = pos;
  return a;
}

}  // namespace snack
