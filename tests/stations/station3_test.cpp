// Station 3, frying, on its real scene: the frying timeline, the spoon's two lifts and the griddle.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/motion/argtween.hpp"
#include "shell/game_manager.hpp"
#include "stations/drag.hpp"
#include "support/headless.hpp"

namespace snack {
namespace {

using test::Headless;

constexpr double kEps = 1e-6;

struct Station3 : ::testing::Test {
  Headless h;
  Station3() {
    GameManager::Instance().fr = 0;
    h.engine().setTraceChannels({"sound", "particles"});
    h.loadScene("Scene3");
    h.frame();
  }
  /// Runs frames until the frame at time `s` (from the scene start) has run.
  void at(double s) { h.until([&] { return h.time() > s + kEps; }, 60); }
  /// Drops the spoon on `disc`; returns the time of the drop frame, or nothing when it was not taken.
  std::optional<double> spoonOnto(const std::string& disc) {
    h.clearLog();
    // Up, across and down, so the spoon never passes over the other disc on its way.
    const Vec3 from = h.pos("spoon"), to = h.pos(disc);
    const Vec3 path[] = {{from.x, 0.3f, 0}, {to.x, 0.3f, 0}, to};
    h.press("spoon");
    Vec3 at = from;
    for (const Vec3& next : path) {
      for (int i = 1; i <= 10; ++i) h.move(at + (next - at) * (static_cast<float>(i) / 10));
      at = next;
    }
    h.release();
    return h.timeOf("in bowl");
  }
  /// Fries, lifts both discs and waits until the griddle can be dragged.
  void liftBoth() {
    at(14);
    ASSERT_TRUE(spoonOnto("do1"));
    h.seconds(7);
    ASSERT_TRUE(spoonOnto("do2"));
    h.seconds(7);
    ASSERT_NE(h.obj("griddle_down").tryGet<Drag>(), nullptr);
  }
  Vec3 local(const std::string& name) { return h.obj(name).transform().localPosition(); }
};

TEST_F(Station3, FryingTimelineRunsFromTheSceneStart) {
  const Vec3 d1 = h.pos("d1"), d2 = h.pos("d2");
  at(6);
  EXPECT_NEAR(*h.eventTime("particles bul"), 4.0, kEps);
  EXPECT_FALSE(test::near(h.pos("do1"), d1));
  at(7);
  EXPECT_TRUE(test::near(h.pos("do1"), d1));
  EXPECT_TRUE(test::near(h.pos("do2"), d2));
  at(9.99);
  EXPECT_NEAR(*h.eventTime("sound fry"), 8.0, kEps);
  EXPECT_EQ(h.sprite("do1"), "dough_disc");
  at(10);
  EXPECT_EQ(h.sprite("do1"), "dough_fried");
  EXPECT_EQ(h.sprite("do2"), "dough_fried");
  EXPECT_TRUE(h.get<SoundSource>("fry").isPlaying());
  at(12);
  EXPECT_FALSE(h.get<SoundSource>("fry").isPlaying());
  at(13);
  EXPECT_FALSE(test::near(h.pos("griddle_down"), {0.12f, 1.96f, 0}));
  at(14);
  EXPECT_TRUE(test::near(h.pos("griddle_down"), {0.12f, 1.96f, 0}));
  EXPECT_TRUE(test::near(h.pos("spoon"), {1.59f, -2.2f, 0}));
  EXPECT_TRUE(h.errors().empty());
}

TEST_F(Station3, SpoonTakesDo1FirstThenDo2) {
  at(14);
  // The second disc is not taken while its touch area is off; the spoon springs back.
  EXPECT_FALSE(spoonOnto("do2"));
  EXPECT_TRUE(test::near(h.pos("spoon"), {1.59f, -2.2f, 0}));

  const double t0 = spoonOnto("do1").value_or(-1);
  ASSERT_GT(t0, 0);
  EXPECT_EQ(GameManager::Instance().fr, 1);
  EXPECT_EQ(h.obj("spoon").tryGet<Drag>(), nullptr);
  EXPECT_FALSE(h.get<PathTween>("spoon").enabled());
  at(t0 + 0.5);
  EXPECT_TRUE(test::near(local("spoon"), {1.03f, 0.16f, 0}));

  // fr runs frin: 0.3 s later the disc is on the spoon, scaled at once.
  at(t0 + 0.8);
  EXPECT_EQ(h.obj("do1").transform().parent(), &h.obj("spoon"));
  EXPECT_NEAR(h.obj("do1").transform().localScale().x, 1.28f, 1e-6);
  EXPECT_NEAR(*h.eventAfter("sound dianji_hezi (1)", t0), t0 + 0.8, 1e-3);
  EXPECT_FALSE(h.get<BoxCollider>("do1").enabled());
  at(t0 + 2.8);
  EXPECT_EQ(h.get<SpriteRenderer>("spoon").order(), 8);
  at(t0 + 3.8);
  EXPECT_TRUE(test::near(local("spoon"), {0.55f, 3.13f, 0}));
  at(t0 + 5.5);
  EXPECT_EQ(h.obj("do1").transform().parent(), nullptr);
  at(t0 + 6.1);
  EXPECT_FALSE(h.get<BoxCollider>("do2").enabled());
  at(t0 + 6.2);
  EXPECT_NE(h.obj("spoon").tryGet<Drag>(), nullptr);
  EXPECT_TRUE(h.get<BoxCollider>("do2").enabled());
  h.seconds(1);
  EXPECT_TRUE(test::near(h.pos("spoon"), {1.59f, -2.2f, 0}));

  // The first disc is not taken twice.
  EXPECT_FALSE(spoonOnto("do1"));
  const double t1 = spoonOnto("do2").value_or(-1);
  ASSERT_GT(t1, 0);
  EXPECT_EQ(GameManager::Instance().fr, 2);
  at(t1 + 0.8);
  EXPECT_EQ(h.obj("do2").transform().parent(), &h.obj("spoon"));
  EXPECT_NEAR(h.obj("do2").transform().localScale().x, 1.28f, 1e-6);
  at(t1 + 8);
  EXPECT_EQ(h.obj("do1").transform().parent(), &h.obj("griddle_down"));
  EXPECT_EQ(h.obj("do2").transform().parent(), &h.obj("griddle_down"));
  EXPECT_NEAR(h.pos("pan").x, -10, 1e-4);
  EXPECT_NEAR(h.pos("stove").x, -10, 1e-4);
  EXPECT_NEAR(h.pos("spoon").x, 10, 1e-4);
  EXPECT_NEAR(*h.eventAfter("group 5", t1), t1 + 0.5 + 0.3 + 2 + 2 + 0.7 + 0.7 + 0.7, 1e-3);
  EXPECT_NE(h.obj("griddle_down").tryGet<Drag>(), nullptr);
  EXPECT_TRUE(h.errors().empty());
}

TEST_F(Station3, GriddleTipsTheDiscsOutAndLeaves) {
  liftBoth();
  h.clearLog();
  h.drag("griddle_down", "hand", 0.5, false);
  const double t0 = h.timeOf("in bowl").value_or(-1);
  ASSERT_GT(t0, 0);
  h.frame();
  EXPECT_TRUE(test::near(h.pos("griddle_down"), {0.33f, 1.83f, 0}));
  h.release();  // its Drag is gone: no jump back
  EXPECT_TRUE(test::near(h.pos("griddle_down"), {0.33f, 1.83f, 0}));
  at(t0 + 1.2);
  EXPECT_NEAR(h.obj("griddle_down").transform().localEuler().z, 40.89f, 1e-3);
  at(t0 + 2.3);
  EXPECT_TRUE(test::near(h.pos("do2"), {-1.85f, 0.56f, 0}));
  at(t0 + 2.7);
  EXPECT_TRUE(test::near(h.pos("do1"), {-0.762f, 0.469f, 0}));
  // tl: both discs off the griddle, which turns back and leaves; NEXT's group starts.
  EXPECT_EQ(h.obj("do1").transform().parent(), nullptr);
  EXPECT_EQ(h.obj("do2").transform().parent(), nullptr);
  EXPECT_NEAR(*h.eventAfter("group 50", t0), t0 + 2.7, 1e-3);
  at(t0 + 3.2);
  EXPECT_NEAR(h.obj("griddle_down").transform().localEuler().z, 0, 1e-3);
  at(t0 + 3.7);
  EXPECT_NEAR(h.pos("griddle_down").x, 10, 1e-4);
  EXPECT_NEAR(*h.eventAfter("particles p_btn_1 (1)", t0), t0 + 3.7, 1e-3);
  h.seconds(3);
  // The praise shows whole at the top of the design area.
  EXPECT_TRUE(test::near(h.obj("Banner").transform().localScale(), {1, 1, 1}));
  EXPECT_GT(h.pos("Banner").y, 2);
  EXPECT_LT(h.get<SpriteRenderer>("Banner").bounds().max().y, Camera::kDesignHalfHeight);
  const auto ev = h.events();
  EXPECT_EQ(std::count(ev.begin(), ev.end(), "particles p_btn_1 (1)"), 1);
  EXPECT_EQ(std::count(ev.begin(), ev.end(), "sound awesome (1)"), 1);
  EXPECT_TRUE(test::near(h.pos("do1"), {-0.762f, 0.469f, 0}));
  EXPECT_TRUE(h.errors().empty());
}

TEST_F(Station3, GriddleDroppedBesideThePlateSpringsBack) {
  liftBoth();
  const Vec3 home = h.pos("griddle_down");
  h.clearLog();
  h.drag("griddle_down", Vec3{2.0f, -3.5f, 0});
  EXPECT_FALSE(h.has("in bowl"));
  EXPECT_TRUE(test::near(h.pos("griddle_down"), home));
  EXPECT_NE(h.obj("griddle_down").tryGet<Drag>(), nullptr);
}

// A scene without the oil's bubbles: the frying stops at that step with one error, and nothing after it runs.
TEST(Station3Fixture, AMissingObjectStopsTheFryingAtItsStep) {
  Headless h;
  h.loadJson(R"({ "objects": [
      { "name": "Controller", "behaviours": [ { "type": "SceneThree", "fields": { "gola": "dough_fried" } } ] },
      { "name": "do1", "pos": [2, 0], "sprite": { "sprite": "dough_disc" } },
      { "name": "d1", "pos": [0, 0] } ] })");
  h.seconds(20);
  ASSERT_EQ(h.errors().size(), 1u);
  EXPECT_NE(h.errors().front().find("bul"), std::string::npos) << h.errors().front();
  EXPECT_TRUE(test::near(h.pos("do1"), {2, 0, 0}));  // step 3 never ran
}

}  // namespace
}  // namespace snack
