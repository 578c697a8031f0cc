#pragma once
// Cutting a textured quad to the target before it reaches SDL: plain points in, points out.
#include <vector>

namespace snack {

/// A corner on the screen and its texture coordinates.
struct ClipVertex {
  float x = 0, y = 0, u = 0, v = 0;
  bool operator==(const ClipVertex&) const = default;
};

/// An upright quad's corners (top-left, top-right, bottom-right, bottom-left) and the texture
/// coordinates of its left, right, top and bottom sides.
struct UprightQuad {
  float x[4] = {}, y[4] = {};
  float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
};

/// Whether any corner lies outside 0..w x 0..h.
bool reachesOutside(const UprightQuad& q, float w, float h);

/// The upright quad cut to 0..w x 0..h, its texture coordinates with it (SDL copies a scaled
/// upright quad reaching beyond its target through a surface of the quad's whole size); false
/// when nothing of it is inside.
bool cutUpright(UprightQuad& q, float w, float h);

/// The polygon cut to loX..hiX x loY..hiY, its texture coordinates with it (one axis's sides
/// after the other); fewer than three corners when nothing of it is inside. `scratch` is room
/// to work in.
void clipPolygon(std::vector<ClipVertex>& poly, float loX, float loY, float hiX, float hiY,
                 std::vector<ClipVertex>& scratch);

}  // namespace snack
