// Every scene on every screen shape: tall phones, the 9:16 reference and 3:4 tablets. The
// backgrounds reach every edge (no bare clear colour), the 9:16 design area is always in view,
// and what a child touches lies inside it, so no screen shape cuts a control off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/options.hpp"
#include "app/script.hpp"
#include "platform/engine/engine.hpp"
#include "platform/sdl/screenshot.hpp"
#include "support/game_run.hpp"
#include "support/headless.hpp"
#include "support/play_order.hpp"
#include "support/screens.hpp"

namespace snack {
namespace {

struct Shape {
  const char* name;
  int w, h;
};

// The three shapes the game is tried on, at their real sizes.
constexpr Shape kShapes[] = {
    {"9:19.5 phone", 1080, 2340},
    {"9:16 phone", 1080, 1920},
    {"3:4 tablet", 1536, 2048},
};

constexpr float kDesignW = Camera::kDesignHalfWidth, kDesignH = Camera::kDesignHalfHeight;


/// The first few border pixels (outer rows and columns) that show no art, as "x,y=RRGGBBAA".
std::vector<std::string> bareEdgePixels(const OffscreenRenderer& r) {
  std::vector<std::string> out;
  auto check = [&](int x, int y) {
    if (out.size() >= 5 || !test::bare(r.pixel(x, y))) return;
    char text[40];
    std::snprintf(text, sizeof text, "%d,%d=%08x", x, y, r.pixel(x, y));
    out.emplace_back(text);
  };
  const int w = r.width(), h = r.height();
  for (int x = 0; x < w; ++x) {
    check(x, 0);
    check(x, h - 1);
  }
  for (int y = 0; y < h; ++y) {
    check(0, y);
    check(w - 1, y);
  }
  return out;
}


/// Loads a scene of the build order and lets it run a moment, as a child first sees it.
void openScene(test::Headless& h, const std::string& scene, const Shape& s) {
  h.loadScene(scene);
  h.engine().camera().viewportW = s.w;
  h.engine().camera().viewportH = s.h;
  h.frame(6);
}

/// Draws each scene of `scenes` on a target of the shape's size: no border pixel is bare.
void expectEdgesCovered(test::Headless& h, const std::vector<std::string>& scenes, const Shape& s) {
  // One target per shape: its sprite cache serves every scene.
  OffscreenRenderer target(h.assets(), Settings{}, s.w, s.h);
  for (const std::string& scene : scenes) {
    SCOPED_TRACE(scene + " on a " + s.name + " (" + std::to_string(s.w) + "x" + std::to_string(s.h) + ")");
    openScene(h, scene, s);
    target.draw(h.engine());
    EXPECT_EQ(bareEdgePixels(target), std::vector<std::string>{});
  }
}

TEST(ScreenShapes, EveryBackgroundReachesEveryEdgeOfEveryScreenShape) {
  // Coverage is a matter of shape, not size: every scene at a tenth of each size (the 3:4
  // tablet at 192x256), and the real sizes once for each backdrop below.
  test::Headless h;
  const std::vector<std::string> scenes = test::shippedBuildOrder(h);
  for (const Shape& s : kShapes) {
    const Shape small{s.name, s.w == 1536 ? 192 : s.w / 10, s.w == 1536 ? 256 : s.h / 10};
    expectEdgesCovered(h, scenes, small);
  }
}

TEST(ScreenShapes, TheBackdropsReachTheEdgesAtTheRealScreenSizes) {
  // The kitchen (every station and the menus) and the playroom (the catch game).
  test::Headless h;
  for (const Shape& s : kShapes) expectEdgesCovered(h, {"Scene1", "MiniGame"}, s);
}

TEST(ScreenShapes, TheTallestPhonesAndWidestTabletsAreCoveredToo) {
  // The ends the backgrounds are drawn for: 9:21 (y to 6.56) and 3:4 (x to 3.75); a landscape
  // window wider still is not promised.
  test::Headless h;
  const std::vector<std::string> scenes = test::shippedBuildOrder(h);
  expectEdgesCovered(h, scenes, {"9:21 phone", 90, 210});
  expectEdgesCovered(h, scenes, {"3:4 tablet", 150, 200});
}

TEST(ScreenShapes, TheDesignAreasCornersAreInViewOnEveryShape) {
  test::Headless h;
  for (const Shape& s : kShapes) {
    SCOPED_TRACE(s.name);
    Camera& cam = h.engine().camera();
    cam.viewportW = s.w;
    cam.viewportH = s.h;
    for (const Vec3 corner : {Vec3{-kDesignW, kDesignH}, Vec3{kDesignW, kDesignH}, Vec3{-kDesignW, -kDesignH},
                              Vec3{kDesignW, -kDesignH}}) {
      const Vec3 px = cam.worldToScreen(corner);
      EXPECT_GE(px.x, -0.01f) << corner.x << ", " << corner.y;
      EXPECT_LE(px.x, static_cast<float>(s.w) + 0.01f) << corner.x << ", " << corner.y;
      EXPECT_GE(px.y, -0.01f) << corner.x << ", " << corner.y;
      EXPECT_LE(px.y, static_cast<float>(s.h) + 0.01f) << corner.x << ", " << corner.y;
    }
  }
}

/// The touch areas in view that reach outside the design area, as "name [x0, x1] x [y0, y1]".
/// In view means on the widest promised screen: 9:21 above and below, 3:4 at the sides.
/// Falling toys are caught, never touched, and are left out.
std::vector<std::string> touchAreasOutsideTheDesignArea(Engine& e) {
  constexpr float kViewW = 3.75f, kViewH = 6.5625f, kSlack = 1e-3f;
  std::vector<std::string> out;
  for (GameObject* o : e.objects()) {
    if (!o->activeInHierarchy()) continue;
    auto* col = o->tryGet<BoxCollider>();
    if (!col || !col->enabled()) continue;
    if (auto* body = o->tryGet<PhysicsBody>(); body && body->type == BodyType::Dynamic) continue;
    const Box b = col->bounds();
    const Vec3 lo = b.min() - e.camera().position, hi = b.max() - e.camera().position;
    if (hi.x <= -kViewW || lo.x >= kViewW || hi.y <= -kViewH || lo.y >= kViewH) continue;  // not in view yet
    if (lo.x >= -kDesignW - kSlack && hi.x <= kDesignW + kSlack && lo.y >= -kDesignH - kSlack &&
        hi.y <= kDesignH + kSlack)
      continue;
    char text[160];
    std::snprintf(text, sizeof text, "%s [%.2f, %.2f] x [%.2f, %.2f]", o->name().c_str(), lo.x, hi.x, lo.y, hi.y);
    out.emplace_back(text);
  }
  return out;
}

// What a play needs lies inside the design area, on every screen: whenever a shipped play
// presses (by then what it presses has slid in), every control, item and drop box in view
// lies inside it. What still waits wholly outside (NEXT before it slides in, items not yet
// brought) is not in play yet.
TEST(ScreenShapes, WhatAPlayTouchesLiesInsideTheDesignArea) {
  struct Play {
    std::string file;
    std::string scene;
    int ratecount = 0;  // the final screen's play comes on a visit where the prompt is due
  };
  std::vector<Play> plays;
  for (const test::ScenePlay& p : test::stationPlays()) plays.push_back({p.file, p.scene});
  plays.push_back({std::string(kFinalScreen) + ".play", kFinalScreen, 1});
  for (const Play& p : plays) {
    SCOPED_TRACE(p.file);
    test::Headless h;
    h.prefs().set("ratecount", p.ratecount);
    h.loadScene(p.scene);
    ScriptRunner runner(h.engine(), loadScript(SNACK_SOURCE_DIR "/assets/plays/" + p.file),
                        test::Headless::kFrame, [](const std::string&) {});
    bool wasDown = false;
    int presses = 0;
    std::vector<std::string> outside;
    for (;;) {
      // The screen as the child sees it just before the finger comes down (a pressed item
      // swells a little at once).
      const std::string scene = h.engine().sceneName();
      const std::vector<std::string> before = touchAreasOutsideTheDesignArea(h.engine());
      if (!runner.stepFrame()) break;
      const bool down = h.engine().input().pointerDown;
      if (down && !wasDown) {
        ++presses;
        for (const std::string& o : before)
          if (std::find(outside.begin(), outside.end(), scene + ": " + o) == outside.end())
            outside.push_back(scene + ": " + o);
      }
      wasDown = down;
    }
    EXPECT_GE(presses, 3);
    EXPECT_EQ(outside, std::vector<std::string>{});
    auto errors = h.errors();
    std::erase(errors, test::kGriddleRoutineInStation2);
    if (p.scene == kFinalScreen) std::erase(errors, "no object named \"plates\"");  // opened on its own
    EXPECT_EQ(errors, std::vector<std::string>{});
  }
}

// Titles and every other text lie inside the design area too: with everything but the texts
// hidden, the parts of the widest screens outside it stay bare.
TEST(ScreenShapes, EveryTextLiesInsideTheDesignArea) {
  test::Headless h;
  const Shape shapes[] = {{"3:4 tablet", 300, 400}, {"9:21 phone", 300, 700}};
  for (const Shape& s : shapes) {
    OffscreenRenderer target(h.assets(), Settings{}, s.w, s.h);
    const ViewExtents view = Camera::extentsFor(s.w, s.h);
    const float ppu = Camera::pixelsPerUnitFor(s.w, s.h);
    // The design area in pixels, one pixel of slack for the edge's anti-aliasing.
    const int x0 = static_cast<int>((view.halfWidth - kDesignW) * ppu) - 1, x1 = s.w - 1 - x0;
    const int y0 = static_cast<int>((view.halfHeight - kDesignH) * ppu) - 1, y1 = s.h - 1 - y0;
    for (const std::string& scene : test::shippedBuildOrder(h)) {
      SCOPED_TRACE(scene + " on a " + s.name);
      openScene(h, scene, s);
      int texts = 0;
      for (GameObject* o : h.engine().objects())
        for (const auto& c : o->components()) {
          if (c->type() == ComponentType::Sprite || c->type() == ComponentType::Particles) c->setEnabled(false);
          if (c->type() == ComponentType::Text && o->activeInHierarchy() && c->enabled()) ++texts;
        }
      target.draw(h.engine());
      std::vector<std::string> drawn;
      for (int y = 0; y < s.h && drawn.size() < 5; ++y)
        for (int x = 0; x < s.w && drawn.size() < 5; ++x) {
          if (x > x0 && x < x1 && y > y0 && y < y1) continue;
          if (target.pixel(x, y) != 0x000000ffu) drawn.push_back(std::to_string(x) + "," + std::to_string(y));
        }
      EXPECT_EQ(drawn, std::vector<std::string>{}) << texts << " texts";
    }
  }
}

// --- --screen WxH: every shape can be tried, headless too ----------------------------------

TEST(ScreenOption, SetsTheWindowAndScreenshotSize) {
  const Options d = parseOptions(std::vector<std::string>{});
  EXPECT_EQ(d.screenWidth, 540);
  EXPECT_EQ(d.screenHeight, 960);
  const Options o = parseOptions(std::vector<std::string>{"--screen", "1080x2340"});
  EXPECT_EQ(o.screenWidth, 1080);
  EXPECT_EQ(o.screenHeight, 2340);
  const Options e = parseOptions(std::vector<std::string>{"--screen=8192x1"});
  EXPECT_EQ(e.screenWidth, 8192);
  EXPECT_EQ(e.screenHeight, 1);
}

TEST(ScreenOption, RejectsASizeThatIsNotAScreen) {
  const std::string expected = "expected WIDTHxHEIGHT in pixels, each 1 to 8192, got ";
  for (const char* bad : {"1080", "1080x", "x1920", "0x960", "540x0", "-540x960", "540x-960", "8193x960",
                          "540x99999999999", "540 x 960", "540x960x2", "540X960", "1.5x2", "+540x960", ""}) {
    SCOPED_TRACE(bad);
    try {
      parseOptions(std::vector<std::string>{"--screen", bad});
      ADD_FAILURE() << "accepted";
    } catch (const UsageError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("--screen: " + expected, 0), 0u) << e.what();
    }
  }
  EXPECT_THROW(parseOptions(std::vector<std::string>{"--screen"}), UsageError);
}

/// Width and height from a PNG file's header.
std::pair<int, int> pngSize(const std::string& bytes) {
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
  auto be32 = [&](std::size_t at) {
    int v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  return {be32(16), be32(20)};
}

TEST(ScreenOption, AHeadlessRunPlaysAndTakesItsScreenshotsAtThatSize) {
  test::ScratchDir dir("screen_option");
  const auto shot = dir.path() / "tall.png";
  // A play on a 9:19.5 phone: station 1's Home button can be pressed there.
  const auto script = dir.write("home.txt", "wait 0.1\ntap Home\n");
  const test::GameRun r = test::runGame({"--headless", "--scene", "Scene1", "--screen", "1080x2340", "--script",
                                         script.string(), "--screenshot", "0.05", shot.string()},
                                        dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(pngSize(test::slurp(shot)), (std::pair{1080, 2340}));

  const test::GameRun bad = test::runGame({"--headless", "--screen", "0x0"}, dir.path());
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("--screen: expected WIDTHxHEIGHT"), std::string::npos) << bad.err;
}

}  // namespace
}  // namespace snack
