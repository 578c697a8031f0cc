// The same game on every screen: what a finger can reach never depends on the screen's shape.
// The view grows with the screen up to the stage (the backgrounds' extent) and no further;
// whatever waits for its turn waits beyond the stage, and a screen shaped beyond it shows the
// stage in a quiet frame that takes no press.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/script.hpp"
#include "platform/engine/engine.hpp"
#include "platform/sdl/screenshot.hpp"
#include "support/game_run.hpp"
#include "minigame/harness.hpp"
#include "support/headless.hpp"
#include "support/screens.hpp"

namespace snack {
namespace {

struct Shape {
  const char* name;
  int w, h;
};

// Phones, tablets both ways, laptops, a wide monitor, a square window and a very small one.
constexpr Shape kReference{"9:16", 1080, 1920};
constexpr Shape kShapes[] = {
    {"9:21", 1080, 2520},  {"9:19.5", 1080, 2340}, kReference,          {"3:4", 768, 1024},
    {"4:3", 1024, 768},    {"16:10", 1280, 800},   {"16:9", 1920, 1080}, {"21:9", 2560, 1080},
    {"1:1", 800, 800},     {"small", 160, 120},
};

std::string describe(const Shape& s) { return std::string(s.name) + " " + std::to_string(s.w) + "x" + std::to_string(s.h); }

/// Every object a finger can reach on a w x h screen, with the part of it a finger reaches:
/// an enabled touch area of an active object, as far as it lies on the stage's part of the
/// screen (to a hundredth of a unit). Falling toys are caught by the basket, never touched:
/// they are left out.
std::map<std::string, std::string> reachable(Engine& e, const Shape& s) {
  Camera cam = e.camera();
  cam.viewportW = s.w;
  cam.viewportH = s.h;
  const ViewExtents view = cam.extents();
  std::map<std::string, std::string> out;
  for (GameObject* o : e.objects()) {
    if (!o->activeInHierarchy()) continue;
    auto* col = o->tryGet<BoxCollider>();
    if (!col || col->removed() || !col->enabled()) continue;
    if (auto* body = o->tryGet<PhysicsBody>(); body && body->type == BodyType::Dynamic) continue;
    const Box b = col->bounds();
    const Vec3 lo = b.min() - cam.position, hi = b.max() - cam.position;
    const float x0 = std::max(lo.x, -view.halfWidth), x1 = std::min(hi.x, view.halfWidth);
    const float y0 = std::max(lo.y, -view.halfHeight), y1 = std::min(hi.y, view.halfHeight);
    if (x1 <= x0 || y1 <= y0) continue;  // off the stage, or scaled to nothing
    char part[96];
    std::snprintf(part, sizeof part, "[%.2f, %.2f] x [%.2f, %.2f]", x0, x1, y0, y1);
    out[o->name()] += part;  // two objects of one name: both parts
  }
  return out;
}

/// Where what a finger reaches on some shape differs from the 9:16 screen, as lines naming
/// the moment, the shape and each object it reaches otherwise: "name 9:16 part -> its part".
void compareShapes(Engine& e, const std::string& when, std::vector<std::string>& out) {
  const auto reference = reachable(e, kReference);
  for (const Shape& s : kShapes) {
    const auto here = reachable(e, s);
    if (here == reference) continue;
    std::string diff;
    auto note = [&](const std::string& name) {
      auto a = reference.find(name), b = here.find(name);
      const std::string was = a == reference.end() ? "none" : a->second, is = b == here.end() ? "none" : b->second;
      if (was != is) diff += (diff.empty() ? "" : "; ") + name + " " + was + " -> " + is;
    };
    for (const auto& [name, part] : reference) note(name);
    for (const auto& [name, part] : here)
      if (!reference.contains(name)) note(name);
    out.push_back(when + " on " + describe(s) + ": " + diff);
  }
}


TEST(Stage, EveryScenesStartReachesTheSameObjectsOnEveryScreenShape) {
  test::Headless h;
  std::vector<std::string> differences;
  for (const std::string& scene : test::shippedBuildOrder(h)) {
    h.loadScene(scene);
    // Its first frame, and a moment later, when what slides in at the start is in.
    h.frame();
    compareShapes(h.engine(), scene + " at its start", differences);
    h.seconds(0.5);
    compareShapes(h.engine(), scene + " at 0.5 s", differences);
  }
  EXPECT_EQ(differences, std::vector<std::string>{});
}

TEST(Stage, EveryPressOfTheWholePlayReachesTheSameObjectsOnEveryScreenShape) {
  // The play is deterministic: a first run finds the frames a finger comes down in, a second
  // compares the shapes just before each of them and at each scene's start.
  const auto play = [](const std::function<void(Engine&, int frame)>& before) {
    test::Headless h;
    h.loadScene("Loading1");
    ScriptRunner runner(h.engine(), loadScript(SNACK_SOURCE_DIR "/assets/plays/whole.play"), test::kBinaryFrame,
                        [](const std::string&) {});
    std::vector<int> presses;
    bool wasDown = false;
    for (int frame = 0;; ++frame) {
      before(h.engine(), frame);
      if (!runner.stepFrame()) break;
      const bool down = h.engine().input().pointerDown;
      if (down && !wasDown) presses.push_back(frame);
      wasDown = down;
    }
    return presses;
  };
  const std::vector<int> presses = play([](Engine&, int) {});
  std::vector<std::string> differences;
  std::string scene;
  int scenes = 0;
  std::size_t next = 0;
  play([&](Engine& e, int frame) {
    char when[96];
    if (e.sceneName() != scene) {
      scene = e.sceneName();
      ++scenes;
      std::snprintf(when, sizeof when, "%s at %.3f s", scene.c_str(), e.time());
      compareShapes(e, when, differences);
    }
    if (next < presses.size() && presses[next] == frame) {
      ++next;
      std::snprintf(when, sizeof when, "%s, press at %.3f s", scene.c_str(), e.time());
      compareShapes(e, when, differences);
    }
  });
  EXPECT_GE(presses.size(), 80u);
  EXPECT_EQ(next, presses.size());
  EXPECT_GE(scenes, 20);
  EXPECT_EQ(differences, std::vector<std::string>{});
}

// The test above catches a parked object that waits inside the stage: a NEXT brought back
// from beyond the stage to just past the design area's edge is within reach on wider screens.
TEST(Stage, AnObjectParkedInsideTheStageIsCaught) {
  const auto scene = [](float x) {
    char json[256];
    std::snprintf(json, sizeof json, R"({ "objects": [
      { "name": "Home", "pos": [-2, 4], "collider": { "size": [1, 1] } },
      { "name": "NEXT", "pos": [%g, -4], "collider": { "size": [1.4, 1.4] } } ] })", x);
    return std::string(json);
  };
  test::Headless h;
  std::vector<std::string> differences;
  h.loadJson(scene(6.5f));  // beyond the stage by more than its half size
  compareShapes(h.engine(), "beyond", differences);
  EXPECT_EQ(differences, std::vector<std::string>{});
  h.loadJson(scene(3.6f));  // at the edge of a 9:16 screen, inside the stage
  compareShapes(h.engine(), "inside", differences);
  ASSERT_FALSE(differences.empty());
  EXPECT_EQ(differences[0], "inside on 3:4 768x1024: NEXT none -> [2.90, 3.75] x [-4.70, -3.30]");
}

// --- what each shape shows ------------------------------------------------------------------

/// The shapes at an eighth of their size: coverage and the frame are a matter of shape.
Shape small(const Shape& s) { return s.w <= 160 ? s : Shape{s.name, s.w / 8, s.h / 8}; }


TEST(Stage, EveryShapeShowsTheWholeDesignAreaTheStageAndAQuietFrameNeverTheClearColour) {
  test::Headless h;
  for (const Shape& full : kShapes) {
    const Shape s = small(full);
    const ViewRect v = Camera::viewRectFor(s.w, s.h);
    const float ppu = Camera::pixelsPerUnitFor(s.w, s.h);
    // The design area lies in the view, to the pixel.
    EXPECT_LE(2 * Camera::kDesignHalfWidth * ppu, static_cast<float>(v.w) + 0.5f) << describe(s);
    EXPECT_LE(2 * Camera::kDesignHalfHeight * ppu, static_cast<float>(v.h) + 0.5f) << describe(s);
    OffscreenRenderer target(h.assets(), Settings{}, s.w, s.h), backdropOnly(h.assets(), Settings{}, s.w, s.h);
    for (const std::string& scene : test::shippedBuildOrder(h)) {
      SCOPED_TRACE(scene + " on " + describe(s));
      h.loadScene(scene);
      h.engine().camera().viewportW = s.w;
      h.engine().camera().viewportH = s.h;
      h.frame(6);
      target.draw(h.engine());
      // The frame shows the backdrop alone: with everything else hidden it looks the same.
      bool backdrop = true;
      for (GameObject* o : h.engine().objects()) {
        for (const auto& c : o->components())
          if (c->type() == ComponentType::Sprite || c->type() == ComponentType::Text ||
              c->type() == ComponentType::Particles)
            c->setEnabled(backdrop && c->type() == ComponentType::Sprite && o->name() == "Background");
        backdrop = backdrop && o->name() != "Background";
      }
      backdropOnly.draw(h.engine());
      std::vector<std::string> bad;
      for (int y = 0; y < s.h && bad.size() < 5; ++y)
        for (int x = 0; x < s.w && bad.size() < 5; ++x) {
          const unsigned p = target.pixel(x, y);
          const bool inView = x >= v.x && x < v.x + v.w && y >= v.y && y < v.y + v.h;
          char text[64];
          if (test::bare(p)) {
            std::snprintf(text, sizeof text, "%d,%d bare %08x", x, y, p);
            bad.emplace_back(text);
          } else if (!inView && p != backdropOnly.pixel(x, y)) {
            std::snprintf(text, sizeof text, "%d,%d scene in the frame %08x", x, y, p);
            bad.emplace_back(text);
          }
        }
      EXPECT_EQ(bad, std::vector<std::string>{});
    }
  }
}

// --- nothing reachable before its time ----------------------------------------------------

/// A finger on a w x h screen going for an object: it comes down where the object shows, or,
/// where it is beyond the screen's edge, at the edge nearest to it; it moves to `to` over
/// half a second and lets go.
void reachFor(test::Headless& h, const std::string& object, const std::string& to) {
  Engine& e = h.engine();
  const Camera& cam = e.camera();
  const auto onScreen = [&](Vec3 world) {
    const Vec3 p = cam.worldToScreen(world);
    return Vec3{std::clamp(p.x, 0.0f, static_cast<float>(cam.viewportW - 1)),
                std::clamp(p.y, 0.0f, static_cast<float>(cam.viewportH - 1)), 0};
  };
  const GameObject* from = e.tryFindAny(object);
  ASSERT_NE(from, nullptr) << object;
  const Vec3 a = onScreen(from->position());
  const GameObject* target = e.tryFindAny(to);
  const Vec3 b = target ? onScreen(target->position()) : a;
  e.input().pointer = a;
  e.input().pointerDown = true;
  h.frame();
  for (int i = 1; i <= 30; ++i) {
    const float t = static_cast<float>(i) / 30;
    e.input().pointer = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, 0};
    h.frame();
  }
  e.input().pointerDown = false;
  h.frame();
}

/// The log of a station's first four seconds on a w x h screen, with `touch` done at 0.5 s.
std::vector<std::string> firstSeconds(const std::string& scene, const Shape& s,
                                      const std::function<void(test::Headless&)>& touch) {
  test::Headless h;
  h.engine().setTraceChannels({"sound"});  // a missed drop's boing counts as an answer
  h.loadScene(scene);
  h.engine().camera().viewportW = s.w;
  h.engine().camera().viewportH = s.h;
  h.seconds(0.5);
  touch(h);
  h.until([&] { return h.time() >= 4; });
  std::vector<std::string> out;
  for (const auto& l : h.lines()) out.push_back(l.formatted);
  out.push_back("scene " + h.engine().sceneName());
  return out;
}

// On a laptop, a tablet on its side and an upright one, half a second into every station: a
// tap on NEXT, and each tool that waits for its turn dragged to where it works, change
// nothing. They wait beyond the stage: the finger comes down in the frame or at the screen's
// edge.
TEST(Stage, HalfASecondIntoAStationNothingThatWaitsCanBeTouched) {
  struct Reach {
    const char* scene;
    const char* object;
    const char* to;
  };
  const Reach reaches[] = {
      {"Scene1", "NEXT", "NEXT"},   {"Scene2", "NEXT", "NEXT"},     {"Scene3", "NEXT", "NEXT"},
      {"Scene3", "spoon", "do1"},   {"Scene3", "griddle_down", "hand"}, {"Scene4", "NEXT", "NEXT"},
      {"Scene4", "Blender", "bowl"}, {"Scene5", "NEXT", "NEXT"},    {"Scene6", "NEXT", "NEXT"},
      {"Scene6", "spoon2", "bowl"},
  };
  const Shape shapes[] = {{"16:9", 1920, 1080}, {"4:3", 1024, 768}, {"3:4", 768, 1024}};
  for (const Shape& s : shapes)
    for (const Reach& r : reaches) {
      SCOPED_TRACE(std::string(r.scene) + ": " + r.object + " on " + describe(s));
      const auto untouched = firstSeconds(r.scene, s, [](test::Headless&) {});
      const auto touched = firstSeconds(r.scene, s, [&](test::Headless& h) { reachFor(h, r.object, r.to); });
      EXPECT_EQ(touched, untouched);
    }
}

}  // namespace
}  // namespace snack
