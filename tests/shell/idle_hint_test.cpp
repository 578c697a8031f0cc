// The idle hint: the finger shows the next step after 5 s without a touch, glides from the item
// to its target and back (a hold wiggles on the target), again every 8 s, and goes at a touch.
// Checked frame by frame at 1/60 s: frame k of the scene runs at k / 60 s after its load.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "shell/idle_hint.hpp"
#include "stations/drag.hpp"
#include "support/headless.hpp"

namespace snack {
namespace {

using test::Headless;
using test::near;

constexpr Vec3 kTip{0, 0.71f, 0};  // the fingertip of hint_finger, above its centre
constexpr Vec3 kA{-1, 2, 0}, kB{1, 2, 0}, kTarget{0, -2, 0};

std::string scene(const std::string& holds = "[]", Vec3 a = kA) {
  // Appended, not `"[" + temporary`: GCC 12 at -O3 warns falsely (-Wrestrict) on that form.
  auto vec = [](Vec3 v) {
    std::string out = "[";
    out += std::to_string(v.x);
    out += ", ";
    out += std::to_string(v.y);
    out += "]";
    return out;
  };
  return R"({ "objects": [
    { "name": "a", "pos": )" + vec(a) + R"(, "collider": { "size": [1.2, 1.2] }, "behaviours": [ { "type": "Drag" } ] },
    { "name": "b", "pos": [1, 2], "collider": { "size": [1.2, 1.2] }, "behaviours": [ { "type": "Drag" } ] },
    { "name": "t", "pos": [0, -2] },
    { "name": "finger", "sprite": { "sprite": "hint_finger", "order": 45 },
      "behaviours": [ { "type": "IdleHint", "fields": { "items": ["a", "b"], "targets": ["t", "t"],
                                                         "holds": )" + holds + R"( } } ] } ] })";
}

struct IdleHintTest : ::testing::Test {
  Headless h;
  int ran = 0;  // frames of the scene that have run
  void load(const std::string& json) {
    h.loadJson(json);
    ran = 0;
  }
  /// Runs the scene until its frame `k` has run.
  void runTo(int k) {
    ASSERT_GE(k, ran);
    h.frame(k + 1 - ran);
    ran = k + 1;
  }
  void press(Vec3 at) {
    h.press(at);
    ++ran;
  }
  void release() {
    h.release();
    ++ran;
  }
  bool shown() const { return h.get<SpriteRenderer>("finger").visible(); }
  Vec3 tip() const { return h.pos("finger") + kTip; }
};

TEST_F(IdleHintTest, HiddenUntilFiveSecondsWithoutATouchThenGlidesToTheTargetAndBack) {
  load(scene());
  runTo(0);
  EXPECT_FALSE(shown());  // the scene's own visible sprite is hidden at start
  runTo(299);             // 4.983 s
  EXPECT_FALSE(shown());
  struct Moment {
    int frame;  // 300 is 5 s: the showing begins
    bool shown;
    Vec3 tip;
  };
  const Vec3 mid{-0.5f, 0, 0};  // halfway from a to t: the glide eases in and out symmetrically
  const Moment moments[] = {
      {300, true, kA},      // on the item
      {323, true, kA},      // resting there 0.4 s
      {360, true, mid},     // 0.6 s into the 1.2 s glide
      {396, true, kTarget}, // arrived at 1.6 s
      {419, true, kTarget}, // resting on the target until 2.0 s
      {456, true, mid},     // halfway back
      {491, true, kA},      // back on the item just before 3.2 s (within a frame's step)
      {492, false, {}},     // gone at 3.2 s
  };
  for (const Moment& m : moments) {
    SCOPED_TRACE("frame " + std::to_string(m.frame));
    runTo(m.frame);
    EXPECT_EQ(shown(), m.shown);
    if (m.shown && m.frame != 491) {
      EXPECT_TRUE(near(tip(), m.tip));
    }
  }
  // The last frame before the end is a frame's easing short of the item.
  EXPECT_TRUE(near(tip(), kA, 0.01f));
}

TEST_F(IdleHintTest, ShowsAgainEveryEightSecondsWhileNobodyTouches) {
  load(scene());
  for (const int start : {300, 780, 1260}) {  // 5 s, 13 s, 21 s
    SCOPED_TRACE("showing at frame " + std::to_string(start));
    runTo(start - 1);
    EXPECT_FALSE(shown());
    runTo(start);
    EXPECT_TRUE(shown());
    EXPECT_TRUE(near(tip(), kA));
  }
}

TEST_F(IdleHintTest, ATouchHidesItAtOnceAndTheWaitStartsAgainFromTheLift) {
  load(scene());
  runTo(360);  // mid-glide
  ASSERT_TRUE(shown());
  const Vec3 tipBefore = tip();
  press({2, -4, 0});  // frame 361: anywhere on the screen, nothing under it
  EXPECT_FALSE(shown());
  EXPECT_TRUE(near(tip(), tipBefore));  // it stops where it was, hidden
  runTo(420);                           // held for a second: no hint while a finger is down
  EXPECT_FALSE(shown());
  release();  // frame 421: the last frame without a touch counts from here
  runTo(720);
  EXPECT_FALSE(shown());
  runTo(721);  // 5 s after the lift
  EXPECT_TRUE(shown());
  EXPECT_TRUE(near(tip(), kA));
}

TEST_F(IdleHintTest, AnItemWhoseDragIsGoneIsDoneAndTheNextOneIsShown) {
  load(scene());
  runTo(10);
  h.obj("a").remove(h.get<Drag>("a"));
  runTo(300);
  EXPECT_TRUE(shown());
  EXPECT_TRUE(near(tip(), kB));
  runTo(396);
  EXPECT_TRUE(near(tip(), kTarget));
  // Once the second goes too there is nothing left to show.
  h.obj("b").remove(h.get<Drag>("b"));
  runTo(397);
  EXPECT_FALSE(shown());
  runTo(1300);
  EXPECT_FALSE(shown());
}

TEST_F(IdleHintTest, AStepWhoseTargetIsSwitchedOffIsPassedOverUntilItIsOn) {
  // The first item's target is not offered yet (its touch area is off): the finger shows the
  // second step, and the first again once its target is switched on.
  load(R"({ "objects": [
    { "name": "a", "pos": [-1, 2], "collider": { "size": [1.2, 1.2] }, "behaviours": [ { "type": "Drag" } ] },
    { "name": "b", "pos": [1, 2], "collider": { "size": [1.2, 1.2] }, "behaviours": [ { "type": "Drag" } ] },
    { "name": "ta", "pos": [0, -2], "collider": { "size": [1.2, 1.2], "enabled": false } },
    { "name": "tb", "pos": [0, -2], "collider": { "size": [1.2, 1.2] } },
    { "name": "finger", "sprite": { "sprite": "hint_finger", "order": 45 },
      "behaviours": [ { "type": "IdleHint", "fields": { "items": ["a", "b"], "targets": ["ta", "tb"] } } ] } ] })");
  runTo(300);
  EXPECT_TRUE(shown());
  EXPECT_TRUE(near(tip(), kB));
  h.get<BoxCollider>("ta").setEnabled(true);
  runTo(301);
  EXPECT_FALSE(shown());  // the step it showed is no longer the next one
  runTo(780);
  EXPECT_TRUE(shown());
  EXPECT_TRUE(near(tip(), kA));
}

TEST_F(IdleHintTest, ADestroyedItemCountsAsDone) {
  load(scene());
  runTo(10);
  h.engine().destroy(h.obj("a"));
  runTo(300);
  EXPECT_TRUE(shown());
  EXPECT_TRUE(near(tip(), kB));
}

TEST_F(IdleHintTest, ATargetDestroyedDuringAShowingEndsItWithoutAnError) {
  load(scene());
  runTo(330);
  ASSERT_TRUE(shown());
  h.engine().destroy(h.obj("t"));
  runTo(1300);
  EXPECT_FALSE(shown());
  EXPECT_EQ(h.errors(), std::vector<std::string>{});
}

TEST_F(IdleHintTest, AHoldRestsOnTheTargetAndWigglesSideToSideInsteadOfGoingBack) {
  load(scene(R"(["a"])"));
  runTo(396);  // arrived
  EXPECT_TRUE(near(tip(), kTarget));
  const float w = IdleHint::kWiggleWidth;
  struct Moment {
    int frame;
    float dx;
  };
  // 0.4 s a wiggle: right at a quarter, back at a half, left at three quarters.
  const Moment moments[] = {{402, w}, {408, 0}, {414, -w}, {420, 0}, {426, w}, {486, -w}};
  for (const Moment& m : moments) {
    SCOPED_TRACE("frame " + std::to_string(m.frame));
    runTo(m.frame);
    EXPECT_TRUE(shown());
    EXPECT_TRUE(near(tip(), kTarget + Vec3{m.dx, 0, 0}, 1e-3f));
  }
  runTo(492);  // 3.2 s: it ends on the target, it never goes back to the item
  EXPECT_FALSE(shown());
}

TEST_F(IdleHintTest, AnItemNotOnTheScreenYetIsWaitedFor) {
  load(scene("[]", Vec3{7, 2, 0}));
  runTo(300);
  EXPECT_FALSE(shown());  // the next item is still outside the screen
  runTo(359);
  h.obj("a").setPosition(kA);  // brought in before frame 360 (6 s)
  runTo(360);
  EXPECT_TRUE(shown());
  EXPECT_TRUE(near(tip(), kA));
  runTo(839);  // the next showing is 8 s after this one
  EXPECT_FALSE(shown());
  runTo(840);
  EXPECT_TRUE(shown());
}

TEST_F(IdleHintTest, ItemsAndTargetsOfDifferentLengthsAreOneErrorAndNoHint) {
  load(R"({ "objects": [ { "name": "a" }, { "name": "t" },
    { "name": "finger", "sprite": { "sprite": "hint_finger", "visible": false },
      "behaviours": [ { "type": "IdleHint", "fields": { "items": ["a"], "targets": ["t", "t"] } } ] } ] })");
  runTo(600);
  EXPECT_EQ(h.errors(), std::vector<std::string>{"idle hint on \"finger\": 1 items but 2 targets"});
  EXPECT_FALSE(shown());
}

TEST_F(IdleHintTest, TheTipFollowsTheEasedGlideBetweenItsRests) {
  // The path itself, by the clock of one showing, for a drag and for a hold.
  const Vec3 from{-1, 2, 0}, to{1, -2, 0};
  auto eased = [](float k) { return -(std::cos(std::numbers::pi_v<float> * k) - 1) / 2; };
  struct Case {
    float t;
    bool hold;
    Vec3 tip;
  };
  const Case cases[] = {
      {0, false, from},
      {0.4f, false, from},
      {0.7f, false, from + (to - from) * eased(0.25f)},
      {1.6f, false, to},
      {2.0f, false, to},
      {2.3f, false, to + (from - to) * eased(0.25f)},
      {3.2f, false, from},
      {1.7f, true, to + Vec3{IdleHint::kWiggleWidth, 0, 0}},
      {3.2f, true, to},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.t) + (c.hold ? " hold" : " drag"));
    EXPECT_TRUE(near(IdleHint::tipAt(c.t, from, to, c.hold), c.tip, 1e-4f));
  }
}

// --- station 1 --------------------------------------------------------------------------------

TEST(IdleHintStation1, TheFingerShowsTheJugToTheBowlAfterFiveSecondsThenTheFlourOnceTheJugIsPoured) {
  Headless h;
  h.loadScene("Scene1");
  auto shown = [&] { return h.get<SpriteRenderer>("finger").visible(); };
  auto tip = [&] { return h.pos("finger") + kTip; };
  h.frame(300);  // frames 0 to 299: 4.983 s
  EXPECT_FALSE(shown());
  h.frame();  // frame 300: 5 s
  ASSERT_TRUE(shown());
  EXPECT_TRUE(near(tip(), h.pos("water1")));
  h.frame(96);  // 1.6 s into the showing
  EXPECT_TRUE(near(tip(), h.pos("bowl")));

  // The jug is poured: the next hint, 5 s after the lift, shows the flour that came in meanwhile.
  h.drag("water1", "bowl");
  const double lifted = h.time();
  EXPECT_FALSE(shown());
  ASSERT_TRUE(h.until([&] { return shown(); }, 10));
  EXPECT_NEAR(h.time() - lifted, 5, 0.05);
  EXPECT_TRUE(near(tip(), h.pos("flour")));
  EXPECT_EQ(h.errors(), std::vector<std::string>{});
}

// --- station 5 --------------------------------------------------------------------------------

TEST(IdleHintStation5, OneFingerAtATimeTheSceneOwnPointsFirstThenTheIdleHint) {
  // Station 5 opens with its own finger at the first lemon: the idle hint keeps quiet while
  // it shows, and comes once the lemon's press has hidden it.
  Headless h;
  h.loadScene("Scene5");
  auto fingers = [&] {
    int n = 0;
    for (const char* f : {"finger", "finger (1)", "finger (2)"}) {
      const GameObject& o = h.obj(f);
      const auto& s = o.get<SpriteRenderer>();
      n += o.activeInHierarchy() && s.visible() && o.transform().lossyScale().x != 0;
    }
    return n;
  };
  for (int i = 0; i < 60 * 12; ++i) {
    h.frame();
    ASSERT_LE(fingers(), 1) << "at " << h.time();
  }
  EXPECT_FALSE(h.get<SpriteRenderer>("finger").visible());
  h.press("lemon1");  // hides the scene's finger
  h.move(h.pos("lemon1") + Vec3{0.05f, 0, 0});
  h.release();
  ASSERT_TRUE(h.until([&] { return h.get<SpriteRenderer>("finger").visible(); }, 6));
  EXPECT_EQ(fingers(), 1);
}

}  // namespace
}  // namespace snack
