// Quads cut to the target before SDL sees them: the part inside, with the texture coordinates
// that keep every pixel where it was.
#include "platform/sdl/quad_clip.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace snack {
namespace {

UprightQuad upright(float x0, float y0, float x1, float y1, bool flipX = false) {
  UprightQuad q;
  const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
  for (int i = 0; i < 4; ++i) {
    q.x[i] = xs[i];
    q.y[i] = ys[i];
  }
  q.u0 = flipX ? 1.0f : 0.0f;
  q.u1 = flipX ? 0.0f : 1.0f;
  return q;
}

TEST(QuadClip, AnUprightQuadIsCutToTheTargetWithItsTextureCoordinates) {
  // A 100 x 50 target.
  struct Case {
    std::string what;
    UprightQuad in;
    bool outside;  // reaches outside the target
    bool kept;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0, u0 = 0, u1 = 0, v0 = 0, v1 = 0;
  };
  const std::vector<Case> cases = {
      {"inside", upright(10, 10, 90, 40), false, true, 10, 10, 90, 40, 0, 1, 0, 1},
      {"over the left half", upright(-100, 0, 100, 50), true, true, 0, 0, 100, 50, 0.5f, 1, 0, 1},
      {"over the right and bottom", upright(50, 25, 150, 75), true, true, 50, 25, 100, 50, 0, 0.5f, 0, 0.5f},
      {"over the top, mirrored", upright(0, -50, 100, 50, true), true, true, 0, 0, 100, 50, 1, 0, 0.5f, 1},
      {"over every side", upright(-100, -50, 200, 100), true, true, 0, 0, 100, 50, 1 / 3.0f, 2 / 3.0f, 1 / 3.0f, 2 / 3.0f},
      {"drawn right to left", upright(150, 0, -50, 50), true, true, 100, 0, 0, 50, 0.25f, 0.75f, 0, 1},
      {"wholly left of it", upright(-200, 0, -100, 50), true, false},
      {"wholly below it", upright(0, 60, 100, 90), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UprightQuad q = c.in;
    EXPECT_EQ(reachesOutside(q, 100, 50), c.outside);
    ASSERT_EQ(cutUpright(q, 100, 50), c.kept);
    if (!c.kept) continue;
    EXPECT_FLOAT_EQ(q.x[0], c.x0);
    EXPECT_FLOAT_EQ(q.x[3], c.x0);
    EXPECT_FLOAT_EQ(q.x[1], c.x1);
    EXPECT_FLOAT_EQ(q.x[2], c.x1);
    EXPECT_FLOAT_EQ(q.y[0], c.y0);
    EXPECT_FLOAT_EQ(q.y[1], c.y0);
    EXPECT_FLOAT_EQ(q.y[2], c.y1);
    EXPECT_FLOAT_EQ(q.y[3], c.y1);
    EXPECT_FLOAT_EQ(q.u0, c.u0);
    EXPECT_FLOAT_EQ(q.u1, c.u1);
    EXPECT_FLOAT_EQ(q.v0, c.v0);
    EXPECT_FLOAT_EQ(q.v1, c.v1);
  }
}

TEST(QuadClip, TheCutNeverLeavesAHairOutsideTheTarget) {
  UprightQuad q = upright(-0.1f, -1e7f, 100.3f, 3e7f);
  ASSERT_TRUE(cutUpright(q, 100, 50));
  for (int i = 0; i < 4; ++i) {
    EXPECT_GE(q.x[i], 0.0f);
    EXPECT_LE(q.x[i], 100.0f);
    EXPECT_GE(q.y[i], 0.0f);
    EXPECT_LE(q.y[i], 50.0f);
  }
}

TEST(QuadClip, ATurnedQuadIsCutToTheBoxItsTextureCoordinatesWithIt) {
  // A diamond about (0, 50), its corners' texture coordinates the unit square's.
  const std::vector<ClipVertex> diamond = {{0, 0, 0, 0}, {50, 50, 1, 0}, {0, 100, 1, 1}, {-50, 50, 0, 1}};
  struct Case {
    std::string what;
    float loX, loY, hiX, hiY;
    std::vector<ClipVertex> want;
  };
  const std::vector<Case> cases = {
      {"inside the box: as it was", -100, -100, 100, 200, diamond},
      {"its left tip cut off",
       -25,
       -100,
       100,
       200,
       {{0, 0, 0, 0}, {50, 50, 1, 0}, {0, 100, 1, 1}, {-25, 75, 0.5f, 1}, {-25, 25, 0, 0.5f}}},
      {"its top tip cut off",
       -100,
       25,
       100,
       200,
       {{25, 25, 0.5f, 0}, {50, 50, 1, 0}, {0, 100, 1, 1}, {-50, 50, 0, 1}, {-25, 25, 0, 0.5f}}},
      {"its right tip in the box",
       25,
       -100,
       100,
       200,
       {{25, 25, 0.5f, 0}, {50, 50, 1, 0}, {25, 75, 1, 0.5f}}},
      {"the box within it: the box's corners",
       -10,
       40,
       10,
       60,
       {{-10, 40, 0.3f, 0.5f}, {10, 40, 0.5f, 0.3f}, {10, 60, 0.7f, 0.5f}, {-10, 60, 0.5f, 0.7f}}},
  };
  std::vector<ClipVertex> scratch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<ClipVertex> poly = diamond;
    clipPolygon(poly, c.loX, c.loY, c.hiX, c.hiY, scratch);
    ASSERT_EQ(poly.size(), c.want.size());
    // The same polygon, from whichever corner it starts.
    std::size_t at = 0;
    while (at < poly.size() && !(std::abs(poly[at].x - c.want[0].x) < 1e-4f && std::abs(poly[at].y - c.want[0].y) < 1e-4f))
      ++at;
    ASSERT_LT(at, poly.size());
    for (std::size_t i = 0; i < poly.size(); ++i) {
      const ClipVertex& got = poly[(at + i) % poly.size()];
      const ClipVertex& want = c.want[i];
      EXPECT_NEAR(got.x, want.x, 1e-4f) << i;
      EXPECT_NEAR(got.y, want.y, 1e-4f) << i;
      EXPECT_NEAR(got.u, want.u, 1e-5f) << i;
      EXPECT_NEAR(got.v, want.v, 1e-5f) << i;
    }
  }
}

TEST(QuadClip, ATurnedQuadWhollyOutsideTheBoxLeavesNothingToDraw) {
  std::vector<ClipVertex> scratch;
  for (float dx : {-1000.0f, 1000.0f}) {
    std::vector<ClipVertex> poly = {{dx, 0, 0, 0}, {dx + 50, 50, 1, 0}, {dx, 100, 1, 1}, {dx - 50, 50, 0, 1}};
    clipPolygon(poly, -64, -64, 164, 164, scratch);
    EXPECT_LT(poly.size(), 3u) << dx;
  }
  // Far off in both axes (a runaway scale): nothing, and no infinities.
  std::vector<ClipVertex> poly = {{-1e7f, -1e7f, 0, 0}, {-1e7f + 1, -1e7f, 1, 0}, {-1e7f, -1e7f + 1, 0, 1}};
  clipPolygon(poly, 0, 0, 100, 100, scratch);
  EXPECT_TRUE(poly.empty());
}

}  // namespace
}  // namespace snack
