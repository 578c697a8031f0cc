// The ambient effects: the keeper of the menu music, the blinking hint, the rocking and the
// pulsing of buttons, checked frame by frame at their promised moments.
#include <gtest/gtest.h>

#include "platform/motion/argtween.hpp"
#include "support/headless.hpp"

namespace snack {
namespace {

using test::Headless;

TEST(Ambient, TheKeeperCarriesItsObjectThroughSceneLoadsUntilDestroyed) {
  Headless h;
  h.loadScene("MainMenu");
  h.frame();
  const ObjectRef music = h.engine().tryFind("bg2");
  ASSERT_TRUE(music);
  EXPECT_TRUE(music->keptAlive());
  h.engine().loadSceneNow("Scene2");
  h.frame();
  EXPECT_TRUE(music);
  // Entering the main menu again without removing it brings a second copy beside it.
  h.engine().loadSceneNow("MainMenu");
  h.frame();
  int copies = 0;
  for (GameObject* o : h.engine().objects()) copies += o->name() == "bg2";
  EXPECT_EQ(copies, 2);
}

struct Blink : ::testing::Test {
  Headless h;
  void load(bool visible, bool withSprite = true) {
    const std::string sprite = withSprite
                                   ? std::string(R"(, "sprite": { "sprite": "hint_finger", "visible": )") +
                                         (visible ? "true" : "false") + " }"
                                   : "";
    h.loadJson(R"({ "objects": [ { "name": "hint")" + sprite +
               R"(, "behaviours": [ { "type": "Blinking_effect" } ] } ] })");
  }
  /// Visibility of the hint in each frame over `seconds`, sampled after the frame.
  std::string trace(double seconds) {
    std::string out;
    const int frames = static_cast<int>(seconds * 60 + 0.5);
    for (int i = 0; i < frames; ++i) {
      h.frame();
      out += h.get<SpriteRenderer>("hint").visible() ? '#' : '.';
    }
    return out;
  }
};

TEST_F(Blink, ShownHalfASecondThenHiddenSevenTenthsOverAndOver) {
  load(true);
  const std::string t = trace(3.6);
  // Frames 0..29 shown, 30..71 hidden, 72..101 shown, 102..143 hidden, ...
  const std::string cycle = std::string(30, '#') + std::string(42, '.');
  EXPECT_EQ(t, cycle + cycle + cycle);
}

TEST_F(Blink, AHintThatStartsHiddenStaysHiddenForTheFirstCycle) {
  load(false);
  const std::string t = trace(2.4);
  EXPECT_EQ(t, std::string(72, '.') + std::string(30, '#') + std::string(42, '.'));
}

TEST_F(Blink, WithoutASpriteItsSequenceEndsAtTheFirstHide) {
  load(true, false);
  h.seconds(5);
  EXPECT_EQ(h.errors(), std::vector<std::string>{"object \"hint\" has no sprite renderer"});
}

float zOf(Headless& h, const char* name) { return h.obj(name).transform().localEuler().z; }

TEST(Ambient, ButtonEffectJumpsFiveDegreesThenRocksToMinusFiveAndBack) {
  Headless h;
  h.loadJson(R"({ "objects": [ { "name": "btn", "rot": [0, 0, 20],
                                 "behaviours": [ { "type": "ButtonEffect" } ] } ] })");
  h.frame();
  EXPECT_FLOAT_EQ(zOf(h, "btn"), 25);
  // 30 degrees at 45 degrees per second: 2/3 s, 40 frames each way, linear.
  float lo = 25, hi = 25;
  for (int i = 1; i <= 40; ++i) {
    h.frame();
    lo = std::min(lo, zOf(h, "btn"));
    if (i == 20) {
      EXPECT_NEAR(zOf(h, "btn"), 10, 1e-3f);
    }
  }
  EXPECT_NEAR(zOf(h, "btn"), -5, 1e-3f);
  for (int i = 1; i <= 40; ++i) {
    h.frame();
    hi = std::max(hi, zOf(h, "btn"));
  }
  EXPECT_NEAR(zOf(h, "btn"), 25, 1e-3f);
  EXPECT_NEAR(lo, -5, 1e-3f);
  EXPECT_NEAR(hi, 25, 1e-3f);
}

Vec3 scaleOf(Headless& h, const char* name) { return h.obj(name).transform().localScale(); }

TEST(Ambient, ScaleBtnEffectPulsesByThreeHundredthsWithAnOvershootAndKeepsZ) {
  Headless h;
  h.loadJson(R"({ "objects": [ { "name": "btn", "scale": [1, 1, 0.5],
                                 "behaviours": [ { "type": "ScaleBtnEffect" } ] } ] })");
  h.frame();
  float peak = 1;
  for (int i = 1; i <= 30; ++i) {
    h.frame();
    peak = std::max(peak, scaleOf(h, "btn").x);
    EXPECT_FLOAT_EQ(scaleOf(h, "btn").z, 0.5f);
  }
  EXPECT_TRUE(test::near(scaleOf(h, "btn"), {1.03f, 1.03f, 0.5f}));
  EXPECT_GT(peak, 1.03f);  // the elastic curve overshoots on the way out
  h.seconds(0.5);
  EXPECT_TRUE(test::near(scaleOf(h, "btn"), {1, 1, 0.5f}));
  h.seconds(0.5);
  EXPECT_TRUE(test::near(scaleOf(h, "btn"), {1.03f, 1.03f, 0.5f}));
}

TEST(Ambient, ADisabledPulseStartsWhenEnabledFromTheScaleOfThatMoment) {
  Headless h;
  h.loadJson(R"({ "objects": [ { "name": "lemon",
                                 "behaviours": [ { "type": "ScaleBtnEffect", "enabled": false } ] } ] })");
  h.seconds(1);
  EXPECT_TRUE(test::near(scaleOf(h, "lemon"), {1, 1, 1}));
  h.obj("lemon").transform().setLocalScale({2, 2, 1});
  h.engine().behaviourOf(h.obj("lemon"), "ScaleBtnEffect").setEnabled(true);
  h.frame();  // starts: the tween moves from the next frame on
  h.seconds(0.5);
  EXPECT_TRUE(test::near(scaleOf(h, "lemon"), {2.03f, 2.03f, 1}));
}

TEST(Ambient, AnOfferedItemsPulseStartsWhenEnabledAndStopsWithItsPathTweenComponent) {
  // A waiting item as a station's scene holds it: its own path-tween component, its pulse off.
  Headless h;
  h.loadJson(R"({ "objects": [ { "name": "bowl", "scale": [0.8, 0.8, 1], "pathTween": { "enabled": true },
                                 "behaviours": [ { "type": "ScaleBtnEffect", "enabled": false } ] } ] })");
  h.seconds(2);
  EXPECT_TRUE(test::near(scaleOf(h, "bowl"), {0.8f, 0.8f, 1}));
  EXPECT_TRUE(h.get<PathTween>("bowl").runs().empty());
  h.engine().behaviourOf(h.obj("bowl"), "ScaleBtnEffect").setEnabled(true);
  h.frame();
  ASSERT_EQ(h.get<PathTween>("bowl").runs().size(), 1u);  // the pulse runs on the scene's component
  h.frame();
  EXPECT_GT(scaleOf(h, "bowl").x, 0.8f);  // and moves at once
  h.seconds(0.5);
  EXPECT_TRUE(test::near(scaleOf(h, "bowl"), {0.83f, 0.83f, 1}));
  // Taken: the station switches the component off and the pulse stops where it stands.
  h.seconds(0.2);
  h.get<PathTween>("bowl").setEnabled(false);
  const Vec3 held = scaleOf(h, "bowl");
  h.seconds(1);
  EXPECT_TRUE(test::near(scaleOf(h, "bowl"), held));
}

TEST(Ambient, DisablingThePathTweenComponentStopsTheRocking) {
  Headless h;
  h.loadJson(R"({ "objects": [ { "name": "btn", "behaviours": [ { "type": "ButtonEffect" } ] } ] })");
  h.seconds(0.3);
  h.get<PathTween>("btn").setEnabled(false);
  const float z = zOf(h, "btn");
  h.seconds(1);
  EXPECT_FLOAT_EQ(zOf(h, "btn"), z);
}

}  // namespace
}  // namespace snack
