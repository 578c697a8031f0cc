#include "platform/sdl/quad_clip.hpp"

#include <algorithm>
#include <utility>

namespace snack {

bool reachesOutside(const UprightQuad& q, float w, float h) {
  return std::min(q.x[0], q.x[1]) < 0 || std::max(q.x[0], q.x[1]) > w || std::min(q.y[0], q.y[3]) < 0 ||
         std::max(q.y[0], q.y[3]) > h;
}

bool cutUpright(UprightQuad& q, float w, float h) {
  auto cut = [](float a, float b, float lo, float hi, float& ta, float& tb) {
    // The part of the side a..b within lo..hi, as fractions of the side.
    const float d = b - a;
    float t0 = (lo - a) / d, t1 = (hi - a) / d;
    if (t0 > t1) std::swap(t0, t1);
    ta = std::max(0.0f, t0);
    tb = std::min(1.0f, t1);
  };
  float ta = 0, tb = 1, sa = 0, sb = 1;
  if (q.x[1] != q.x[0]) cut(q.x[0], q.x[1], 0, w, ta, tb);
  if (q.y[3] != q.y[0]) cut(q.y[0], q.y[3], 0, h, sa, sb);
  if (!(ta < tb && sa < sb)) return false;
  // Rounding must not leave the cut a hair outside the target.
  const float xa = std::clamp(q.x[0] + (q.x[1] - q.x[0]) * ta, 0.0f, w);
  const float xb = std::clamp(q.x[0] + (q.x[1] - q.x[0]) * tb, 0.0f, w);
  const float ya = std::clamp(q.y[0] + (q.y[3] - q.y[0]) * sa, 0.0f, h);
  const float yb = std::clamp(q.y[0] + (q.y[3] - q.y[0]) * sb, 0.0f, h);
  q.x[0] = q.x[3] = xa;
  q.x[1] = q.x[2] = xb;
  q.y[0] = q.y[1] = ya;
  q.y[2] = q.y[3] = yb;
  const float du = q.u1 - q.u0;
  q.u1 = q.u0 + du * tb;
  q.u0 = q.u0 + du * ta;
  q.v0 = sa;
  q.v1 = sb;
  return true;
}

void clipPolygon(std::vector<ClipVertex>& poly, float loX, float loY, float hiX, float hiY,
                 std::vector<ClipVertex>& scratch) {
  // One side at a time (Sutherland-Hodgman): the corners inside it, and where an edge crosses it.
  auto clip = [&](auto inside, auto cross) {
    scratch.clear();
    for (std::size_t i = 0; i < poly.size(); ++i) {
      const ClipVertex& a = poly[i];
      const ClipVertex& b = poly[(i + 1) % poly.size()];
      if (inside(a)) scratch.push_back(a);
      if (inside(a) != inside(b)) {
        const float t = cross(a, b);
        scratch.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.u + (b.u - a.u) * t, a.v + (b.v - a.v) * t});
      }
    }
    poly.swap(scratch);
  };
  const float lo[2] = {loX, loY}, hi[2] = {hiX, hiY};
  for (int axis = 0; axis < 2 && !poly.empty(); ++axis) {
    auto at = [axis](const ClipVertex& p) { return axis == 0 ? p.x : p.y; };
    clip([&](const ClipVertex& p) { return at(p) >= lo[axis]; },
         [&](const ClipVertex& a, const ClipVertex& b) { return (lo[axis] - at(a)) / (at(b) - at(a)); });
    if (poly.empty()) break;
    clip([&](const ClipVertex& p) { return at(p) <= hi[axis]; },
         [&](const ClipVertex& a, const ClipVertex& b) { return (hi[axis] - at(a)) / (at(b) - at(a)); });
  }
}

}  // namespace snack
