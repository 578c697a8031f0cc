// The camera shows the whole 9:16 design area on every screen and more on the side the
// screen has room for, up to the stage; the screen mapping, the renderer and the scripts all
// read that view.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/engine/engine.hpp"
#include "support/headless.hpp"

namespace snack {
namespace {

TEST(Camera, ShowsTheDesignAreaAndGrowsTheWayTheScreenHasRoomUpToTheStage) {
  struct Case {
    const char* what;
    int w, h;
    float halfWidth, halfHeight;
    ViewRect view;  // where on the screen the stage shows; the rest is the frame
  };
  const Case cases[] = {
      {"9:16, the design shape", 540, 960, 2.8125f, 5, {0, 0, 540, 960}},
      {"9:16 at another size", 1080, 1920, 2.8125f, 5, {0, 0, 1080, 1920}},
      {"9:19.5 phone: more above and below", 1080, 2340, 2.8125f, 6.09375f, {0, 0, 1080, 2340}},
      {"9:21 phone", 1080, 2520, 2.8125f, 6.5625f, {0, 0, 1080, 2520}},
      {"3:4 tablet: more at the sides", 1536, 2048, 3.75f, 5, {0, 0, 1536, 2048}},
      // Shaped beyond the stage: the stage's edge, and a frame beyond it.
      {"1:2.5 phone: taller than the stage", 400, 1000, 2.8125f, 6.69375f, {0, 24, 400, 952}},
      {"4:3 tablet on its side", 1024, 768, 3.7955729f, 5, {220, 0, 583, 768}},
      {"landscape window", 1920, 1080, 3.7962963f, 5, {550, 0, 820, 1080}},
      {"square", 500, 500, 3.8f, 5, {60, 0, 380, 500}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Camera cam;
    cam.viewportW = c.w;
    cam.viewportH = c.h;
    EXPECT_FLOAT_EQ(cam.halfWidth(), c.halfWidth);
    EXPECT_FLOAT_EQ(cam.halfHeight(), c.halfHeight);
    const ViewRect v = cam.viewRect();
    EXPECT_EQ(std::vector<int>({v.x, v.y, v.w, v.h}), std::vector<int>({c.view.x, c.view.y, c.view.w, c.view.h}));
    EXPECT_GE(cam.halfWidth(), Camera::kDesignHalfWidth - 1e-5f);
    EXPECT_GE(cam.halfHeight(), Camera::kDesignHalfHeight - 1e-5f);
    EXPECT_LE(cam.halfWidth(), Camera::kStageHalfWidth);
    EXPECT_LE(cam.halfHeight(), Camera::kStageHalfHeight);
    // The view's corners on the screen are the view's corners in the world.
    const auto x0 = static_cast<float>(v.x), y0 = static_cast<float>(v.y);
    EXPECT_TRUE(test::near(cam.screenToWorld({x0, y0, 0}), {-c.halfWidth, c.halfHeight, 0}));
    EXPECT_TRUE(test::near(cam.screenToWorld({x0 + static_cast<float>(v.w), y0 + static_cast<float>(v.h), 0}),
                           {c.halfWidth, -c.halfHeight, 0}));
    // Square pixels: the same number of pixels per unit across and down.
    EXPECT_FLOAT_EQ(cam.pixelsPerUnit() * 2 * cam.halfWidth(), static_cast<float>(v.w));
    EXPECT_FLOAT_EQ(cam.pixelsPerUnit() * 2 * cam.halfHeight(), static_cast<float>(v.h));
    // A screen point is on the stage or in the frame, never both.
    const Vec3 left{x0 - 1, y0 + 1, 0}, middle{x0 + 1, y0 + 1, 0};
    EXPECT_TRUE(cam.inView(middle));
    EXPECT_FALSE(cam.inFrame(middle));
    EXPECT_EQ(cam.inFrame(left), v.x > 0);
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
