// The camera shows the whole 9:16 design area on every screen and more on the side the
// screen has room for; the screen mapping, the renderer and the scripts all read that view.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/engine.hpp"
#include "support/headless.hpp"

namespace snack {
namespace {

TEST(Camera, ShowsTheDesignAreaAndGrowsTheWayTheScreenHasRoom) {
  struct Case {
    const char* what;
    int w, h;
    float halfWidth, halfHeight;
  };
  const Case cases[] = {
      {"9:16, the design shape", 540, 960, 2.8125f, 5},
      {"9:16 at another size", 1080, 1920, 2.8125f, 5},
      {"9:19.5 phone: more above and below", 1080, 2340, 2.8125f, 6.09375f},
      {"9:21 phone", 1080, 2520, 2.8125f, 6.5625f},
      {"3:4 tablet: more at the sides", 1536, 2048, 3.75f, 5},
      {"landscape window", 1920, 1080, 8.8888889f, 5},
      {"square", 500, 500, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Camera cam;
    cam.viewportW = c.w;
    cam.viewportH = c.h;
    EXPECT_FLOAT_EQ(cam.halfWidth(), c.halfWidth);
    EXPECT_FLOAT_EQ(cam.halfHeight(), c.halfHeight);
    EXPECT_GE(cam.halfWidth(), Camera::kDesignHalfWidth);
    EXPECT_GE(cam.halfHeight(), Camera::kDesignHalfHeight);
    // The screen's corners are the view's corners: the mapping reads the same extents.
    EXPECT_TRUE(test::near(cam.screenToWorld({0, 0, 0}), {-c.halfWidth, c.halfHeight, 0}));
    EXPECT_TRUE(test::near(cam.screenToWorld({static_cast<float>(c.w), static_cast<float>(c.h), 0}),
                           {c.halfWidth, -c.halfHeight, 0}));
    // Square pixels: the same number of pixels per unit across and down.
    EXPECT_FLOAT_EQ(cam.pixelsPerUnit() * 2 * cam.halfWidth(), static_cast<float>(c.w));
    EXPECT_FLOAT_EQ(cam.pixelsPerUnit(), Camera::pixelsPerUnitFor(c.w, c.h));
  }
}

TEST(Camera, TheViewIsCentredOnItsPosition) {
  Camera cam;
  cam.viewportW = 1080;
  cam.viewportH = 2340;
  cam.position = {1.5f, -2, 0};
  EXPECT_TRUE(test::near(cam.screenToWorld({540, 1170, 0}), {1.5f, -2, 0}));
  EXPECT_TRUE(test::near(cam.screenToWorld({0, 0, 0}), {1.5f - 2.8125f, -2 + 6.09375f, 0}));
  EXPECT_TRUE(test::near(cam.screenToWorld(cam.worldToScreen({0.25f, 4.5f, 0})), {0.25f, 4.5f, 0}));
}

TEST(Camera, AnEmptyViewportNeverDividesByZero) {
  // A minimised window reports 0 x 0 pixels for a moment.
  for (auto [w, h] : {std::pair{0, 0}, std::pair{0, 960}, std::pair{540, 0}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    Camera cam;
    cam.viewportW = w;
    cam.viewportH = h;
    EXPECT_TRUE(std::isfinite(cam.halfWidth()) && std::isfinite(cam.halfHeight()));
    EXPECT_TRUE(std::isfinite(cam.pixelsPerUnit()) && cam.pixelsPerUnit() > 0);
    const Vec3 p = cam.screenToWorld({10, 10, 0});
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
  }
}

}  // namespace
}  // namespace snack
