// Station 1, dough mixing, on its real scene: the pours, the blender and the finish.
#include <gtest/gtest.h>

#include "stations/drag.hpp"
#include "support/headless.hpp"

namespace snack {
namespace {

using test::Headless;

struct Station1 : ::testing::Test {
  Headless h;
  Station1() {
    h.engine().setTraceChannels({"sound", "particles"});
    h.loadScene("Scene1");
    h.frame();
  }
  /// Brings every container within reach at a place of its own, as if its group had run:
  /// waiting containers share one place off screen.
  void offerAll() {
    const std::pair<const char*, Vec3> places[] = {{"water_hand", {3.0f, 1.5f, 0}}, {"flour_hand", {1.0f, 3.3f, 0}},
                                                   {"suji_hand", {3.0f, 3.3f, 0}}, {"salt_hand", {1.0f, 1.5f, 0}}};
    for (auto& [hand, at] : places) h.obj(hand).setPosition(at);
  }
  /// Drags `item` onto the bowl's centre and keeps the finger down; returns the drop frame's time.
  double pourKeepingHold(const std::string& item) {
    h.drag(item, "bowl", 0.5, false);
    auto t = h.timeOf("in bowl");
    EXPECT_TRUE(t.has_value()) << item << " did not pour";
    return t.value_or(0);
  }
  static constexpr double kEps = 1e-6;
};

TEST_F(Station1, WaterPourFollowsItsTimeline) {
  const Vec3 e = h.pos("E");
  h.press("water1");
  const double t0 = [&] {
    // One frame per step toward the bowl until the drop.
    const Vec3 from = h.pos("water1"), to = h.pos("bowl");
    for (int i = 1; i <= 30 && !h.has("in bowl"); ++i) h.move(from + (to - from) * (static_cast<float>(i) / 30));
    return *h.timeOf("in bowl");
  }();
  EXPECT_FALSE(h.get<SpriteRenderer>("finger").visible());  // hidden in the drop frame
  EXPECT_EQ(h.obj("water1").transform().parent(), nullptr);  // detached, world position kept
  h.release();

  // Runs frames until the frame at t0 + s has run.
  auto at = [&](double s) { h.until([&] { return h.time() > t0 + s + kEps; }, 10); };
  at(0.1);
  EXPECT_NEAR(*h.eventAfter("sound pop", t0), t0 + 0.1, kEps);
  at(0.3);
  EXPECT_NEAR(h.obj("water1").transform().localEuler().z, 60, 1e-4);
  EXPECT_EQ(h.sprite("water1"), "water_jug_pour");
  EXPECT_NEAR(*h.timeOf("watewr"), t0 + 0.3, kEps);
  at(0.4);
  EXPECT_TRUE(test::near(h.pos("water1"), e));
  at(0.5);
  EXPECT_NEAR(*h.eventAfter("sound water_sound", t0), t0 + 0.5, kEps);
  at(3.0);
  EXPECT_NEAR(*h.eventAfter("particles p_btn_1", t0), t0 + 3.0, kEps);
  EXPECT_NEAR(*h.eventAfter("sound item2 (1)", t0), t0 + 3.0, kEps);
  EXPECT_NEAR(h.obj("water_layer").transform().localScale().x, 1.051057f, 1e-5);
  at(3.5);
  EXPECT_NEAR(h.obj("water1").transform().localEuler().z, 0, 1e-4);
  EXPECT_EQ(h.sprite("water1"), "water_jug_empty");
  at(3.9);
  const float x39 = h.pos("water1").x;
  at(4.9);
  EXPECT_NEAR(h.pos("water1").x, 8, 1e-4);
  EXPECT_LT(x39, 8);
  EXPECT_NEAR(h.pos("water_hand").x, 10, 1e-4);
  // Group "3" started in the drop frame.
  EXPECT_NEAR(*h.eventAfter("group 3", t0), t0, kEps);
}

TEST_F(Station1, EachContainerHasItsTiltLayerDelaySoundAndGroup) {
  struct Case {
    const char* item;
    float tilt;
    double burstAt;  // layer delay + 2 s
    const char* sound;
    double soundAt;
    const char* group;
  };
  const Case cases[] = {{"flour", 60, 3.0, "sound add_powder", 0.5, "group 4"},
                        {"suji", 60, 3.0, "sound Su", 0.3, "group 5"},
                        {"salt", 80, 2.6, "sound Su", 0.3, "group 6"}};
  offerAll();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    h.clearLog();
    const double t0 = pourKeepingHold(c.item);
    h.release();
    EXPECT_TRUE(h.errors().empty()) << h.errors().front();
    h.until([&] { return h.time() > t0 + 0.3 + kEps; });
    EXPECT_NEAR(h.obj(c.item).transform().localEuler().z, c.tilt, 1e-4);
    h.until([&] { return h.time() >= t0 + 3.2; });
    EXPECT_NEAR(*h.eventAfter(c.sound, t0), t0 + c.soundAt, kEps);
    EXPECT_NEAR(*h.eventAfter("particles p_btn_1", t0), t0 + c.burstAt, kEps);
    EXPECT_NEAR(*h.eventAfter(c.group, t0), t0, kEps);
  }
}

TEST_F(Station1, EveryContainerPoursOnceInAnyOrder) {
  offerAll();
  for (const char* item : {"salt", "water1", "suji", "flour"}) {
    h.drag(item, "bowl");
    h.seconds(0.2);
    h.drag(item, h.pos("bowl") + Vec3{0.1f, 0, 0});  // a second try: nothing left to drag
  }
  h.seconds(5);
  const auto texts = h.texts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "in bowl"), 4);
  for (const char* layer : {"water_layer", "flour_layer", "suji_layer", "salt_layer"})
    EXPECT_NEAR(h.obj(layer).transform().localScale().x, 1.051057f, 1e-5) << layer;
  EXPECT_TRUE(h.errors().empty());
}

TEST_F(Station1, TheDropIsTakenDuringTheDragAndADroppedContainerIsNotPutBack) {
  pourKeepingHold("water1");
  const double t0 = *h.timeOf("in bowl");
  EXPECT_LT(t0, h.time());  // before the finger is lifted
  h.seconds(0.2);
  const Vec3 beforeRelease = h.pos("water1");
  h.release();
  // The Drag is gone, so the release does not snap the jug back; its tweens carry it.
  EXPECT_TRUE(test::near(h.pos("water1"), beforeRelease, 0.05f));
  EXPECT_EQ(h.obj("water1").tryGet<Drag>(), nullptr);
}

TEST_F(Station1, AContainerLetGoOutsideTheBowlJumpsBack) {
  const Vec3 start = h.pos("water1");
  h.drag("water1", Vec3{-2, 3, 0});
  EXPECT_TRUE(test::near(h.pos("water1"), start));
  EXPECT_FALSE(h.has("in bowl"));
}

TEST_F(Station1, BlenderStaysInItsBandWhereverThePointerGoes) {
  h.obj("water_hand").setPosition({7, 1.5f, 0});  // the jug has gone by the time the blender comes
  h.obj("blender").setPosition({1.9f, 1.2f, 0});  // where group "6" brings it
  const Vec3 start = h.pos("blender");
  h.press("blender");
  struct Case {
    Vec3 pointerDelta;
    Vec3 expected;
  };
  const Case cases[] = {
      {{-10, 10, 0}, {-0.03f, -0.75f, 0}},
      {{10, -10, 0}, {1.67f, -0.87f, 0}},
      {{-1.0f, -2.0f, 0}, {0.9f, -0.8f, 0}},  // inside the band: followed as it is
  };
  for (const Case& c : cases) {
    h.move(start + c.pointerDelta);
    EXPECT_TRUE(test::near(h.pos("blender"), c.expected)) << c.pointerDelta.x << "," << c.pointerDelta.y;
  }
  h.release();
  EXPECT_TRUE(test::near(h.pos("blender"), start));  // springs back to where it was grabbed
}

TEST_F(Station1, TheMixAdvancesOnlyOverTheBowlPausesOnReleaseAndGoesOnFromThere) {
  auto& mix = h.get<SpriteAnimator>("Mixing_layer");
  const Vec3 start = h.pos("blender");
  // With the bowl moved left, the band's right end lies outside it: working there mixes nothing.
  h.obj("bowl").setPosition({-1.0f, -1.8f, 0});
  h.press("blender");
  h.move(start + Vec3{10, 0, 0});
  h.seconds(1.5);
  EXPECT_FALSE(h.has("in bowl"));
  EXPECT_FALSE(mix.isPlaying());
  // Over the bowl: the mix runs.
  h.move(Vec3{0.5f, -0.8f, 0});
  h.seconds(2);
  EXPECT_TRUE(mix.isPlaying());
  const int frameAtRelease = mix.frame();
  EXPECT_GE(frameAtRelease, 2);
  h.release();
  EXPECT_TRUE(mix.paused());
  EXPECT_TRUE(test::near(h.pos("blender"), start));
  h.seconds(2);
  EXPECT_EQ(mix.frame(), frameAtRelease);  // waits on its paused frame
  EXPECT_FALSE(h.get<SoundSource>("Mixer (1)").isPlaying());
  EXPECT_FALSE(h.get<ParticleEffect>("bul").isPlaying());
  h.press("blender");
  h.move(Vec3{0.5f, -0.8f, 0});
  EXPECT_EQ(mix.frame(), frameAtRelease);  // goes on from there
  EXPECT_FALSE(mix.paused());
  // All four layers shrink to nothing while the blender works, poured or not.
  h.seconds(0.6);
  for (const char* layer : {"water_layer", "flour_layer", "suji_layer", "salt_layer"})
    EXPECT_NEAR(h.obj(layer).transform().localScale().x, 0, 1e-5) << layer;
  EXPECT_NEAR(h.obj("Mixing_layer").transform().localScale().x, 1, 1e-5);
}

TEST_F(Station1, TheDoughIsFinishedOnTheFirstWorkingFrameThatShowsTheLastSprite) {
  h.press("blender");
  h.move(Vec3{0.5f, -0.8f, 0});
  ASSERT_TRUE(h.until([&] { return h.sprite("Mixing_layer") == "mixxing-6"; }, 10));
  EXPECT_FALSE(h.has("sound amezing (1)"));
  const double t0 = h.time();
  h.frame();  // the first drag frame that sees the finished dough
  EXPECT_NEAR(*h.eventAfter("sound amezing (1)", t0), t0, kEps);
  EXPECT_TRUE(h.has("group 50"));
  EXPECT_TRUE(h.has("group 30"));
  EXPECT_EQ(h.obj("blender").tryGet<Drag>(), nullptr);
  EXPECT_TRUE(h.get<SpriteAnimator>("Mixing_layer").paused());
  EXPECT_FALSE(h.get<ParticleEffect>("bul").isPlaying());
  h.release();
  h.seconds(1.6);
  EXPECT_NEAR(h.pos("blender").x, 8, 1e-4);
  EXPECT_NEAR(h.pos("blender").y, 2, 1e-4);
  EXPECT_NEAR(*h.eventAfter("particles p_btn_1", t0), t0 + 1.5, kEps);
  // The NEXT control has come into reach.
  h.seconds(2);
  EXPECT_LT(h.pos("NEXT").x, 2.3f);
}

}  // namespace
}  // namespace snack
