#pragma once
#include <cmath>

namespace snack {

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
  constexpr bool operator==(const Vec3&) const = default;
  float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
  float length() const { return std::sqrt(x * x + y * y + z * z); }
};

/// Axis-aligned box given by centre and half-extents, as the drop tests read it.
struct Box {
  Vec3 center;
  Vec3 extents;
  Vec3 min() const { return center - extents; }
  Vec3 max() const { return center + extents; }
  bool operator==(const Box&) const = default;
};

/// 3x4 affine transform (rotation-scale block plus translation), column vectors.
struct Affine {
  float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  Vec3 t;

  Vec3 apply(Vec3 p) const {
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + t.x,
            m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + t.y,
            m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + t.z};
  }
  Vec3 applyLinear(Vec3 p) const {
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z, m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z,
            m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z};
  }
  Affine operator*(const Affine& o) const;
  Affine inverse() const;
  /// Translation * R(euler degrees, z then x then y) * scale.
  static Affine trs(Vec3 pos, Vec3 eulerDeg, Vec3 scale);
};

constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;

/// The signed difference b - a in degrees taken the short way round, in [-180, 180): how both
/// tween systems turn a rotation.
inline float shortestDegrees(float a, float b) {
  float d = std::fmod(b - a + 180.0f, 360.0f);
  if (d < 0) d += 360.0f;
  return d - 180.0f;
}

/// Game times add up with rounding: 18 frames of 1/60 s must count as 0.3 s.
constexpr double kTimeEps = 1e-6;

}  // namespace snack
