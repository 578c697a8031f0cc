// Argument-table tweens: repeated identical requests, replacing requests, ping-pong and
// loop, speed, delays, the path-tween component's enabled flag, and bad tables.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/motion/argtween.hpp"
#include "platform/engine/engine.hpp"

namespace snack {
namespace {

// Drives an engine frame by frame and compares object transforms with values worked out from the
// easing curves. moveTo, rotateTo and scaleTo pass a key-value table to the object's PathTween
// component, whose runs advance as the engine steps. A request made between frames begins in the
// next frame, which still shows the start value, so a 0.5 s tween lands 30 frames after that one.
// After a step, e.time() is already the time of the next frame to run, and the time arithmetic in
// the tests relies on this.
constexpr float kFrame = 1.0f / 60.0f;

struct ArgTweenTest : ::testing::Test {
  BehaviourRegistry reg;
  AssetCatalogue assets;
  // Members are initialised in declaration order, so reg and assets must stay above the engine
  // that is built from them.
  Engine e{reg, assets, {}};

  /// Runs frames up to and including the one whose game time is `t`.
  void through(double t) {
    while (e.time() < t + kFrame / 2) e.step(kFrame);
  }
  // Each call builds a new table, so repeated requests can only be matched by their contents, not
  // by the identity of the table.
  static ArgTable slideIn() { return ArgTable().set("x", 0).set("time", 0.5).set("easetype", "OutBack"); }
  static ArgTable slideOut() { return ArgTable().set("x", -10).set("time", 0.5).set("easetype", "OutBack"); }
};

// If an identical request restarted the run, the panel would be back at progress 0 in every frame
// and never leave -10. Requests from frame 31 on ask for the place where the panel already stands,
// so it must stay there.
TEST_F(ArgTweenTest, AMoveRequestedEveryFramePlaysOnceSmoothly) {
  GameObject& panel = e.create("ExitDialog");
  panel.setPosition({-10, 2, 1});
  // The back key is held for 40 frames: the same move is asked for in every one of them.
  float highest = -10;
  for (int k = 0; k < 40; ++k) {
    moveTo(panel, slideIn());
    e.step(kFrame);  // frame k; the first one is the frame of the request
    if (k >= 1 && k <= 30) {
      // Progress is counted from the first request: 30 frames of 1/60 s make up the 0.5 s, so
      // frame 15 is at half time.
      ASSERT_NEAR(panel.position().x, -10 + 10 * ease(Ease::OutBack, k / 30.0f), 1e-4) << "frame " << k;
    }
    highest = std::max(highest, panel.position().x);
  }
  EXPECT_GT(highest, 0.5f);  // it overshoots before it settles
  EXPECT_EQ(panel.position(), (Vec3{0, 2, 1}));

  // The close button sends it back; holding the key again brings it in again.
  moveTo(panel, slideOut());
  through(e.time() + 0.5);
  EXPECT_EQ(panel.position(), (Vec3{-10, 2, 1}));
  // Takes 31 steps: the frame of the request, which does not move the panel, and then the 30
  // frames of the tween.
  for (int k = 0; k <= 30; ++k) {
    moveTo(panel, slideIn());
    e.step(kFrame);
  }
  EXPECT_EQ(panel.position(), (Vec3{0, 2, 1}));
}

TEST_F(ArgTweenTest, ADifferentRequestOfTheSameKindReplacesTheRunningOne) {
  GameObject& panel = e.create("ExitDialog");
  panel.setPosition({-10, 0, 0});
  moveTo(panel, ArgTable().set("x", 0).set("time", 0.5).set("easetype", "linear"));
  through(0.25);
  EXPECT_NEAR(panel.position().x, -5, 1e-4);
  // This is the time of the next frame, the one in which the replacing move starts. Halfway from
  // -5 to -10 gives the -7.5 expected 0.25 s later.
  const double t1 = e.time();
  moveTo(panel, ArgTable().set("x", -10).set("time", 0.5).set("easetype", "linear"));
  ASSERT_EQ(panel.get<PathTween>().runs().size(), 1u);
  through(t1 + 0.25);  // the new one starts from where the old one stood
  EXPECT_NEAR(panel.position().x, -7.5, 1e-4);
  through(t1 + 0.5);
  EXPECT_EQ(panel.position().x, -10.0f);
  EXPECT_TRUE(panel.get<PathTween>().runs().empty());
}

// With a speed in place of a time, the duration follows from the distance. The angle is compared
// unwrapped, so -5 must read back as -5 and not as 355.
TEST_F(ArgTweenTest, PingPongAtASpeedRocksBetweenTheTwoAnglesEndlessly) {
  GameObject& button = e.create("Play");
  Vec3 r = button.transform().localEuler();
  r.z += 5;  // the rocking starts tilted one way
  button.transform().setLocalEuler(r);
  rotateTo(button,
           ArgTable().set("z", -5).set("loopType", "ping-pong").set("speed", 45).set("easeType", "Linear"));
  const double t0 = e.time();
  e.step(kFrame);  // the frame of the request
  // Each swing of 10 degrees takes 10/45 s.
  const double swing = 10.0 / 45.0;
  for (int k = 1; k <= 180; ++k) {
    e.step(kFrame);
    // One frame is taken off because e.time() has already moved past the frame just run; at k = 1
    // this gives one frame of progress.
    const double s = e.time() - kFrame - t0;
    const double phase = std::fmod(s + 1e-9, 2 * swing);
    // The first half of a cycle falls from 5 and the second climbs from -5. At 0.1 s the angle is
    // 5 - 4.5 = 0.5; at 1/3 s it is 1/9 s into the way back, so -5 + 5 = 0.
    const double expected = phase <= swing ? 5 - 45 * phase : -5 + 45 * (phase - swing);
    ASSERT_NEAR(button.transform().localEuler().z, expected, 1e-3) << "at " << s << " s";
  }
  EXPECT_EQ(button.get<PathTween>().runs().size(), 1u);
}

TEST_F(ArgTweenTest, APulseRequestedEveryFrameGrowsAndShrinksFromTheScaleItHad) {
  GameObject& item = e.create("lemon");
  item.transform().setLocalScale({1, 1, 2});
  const Vec3 s0 = item.transform().localScale();
  // The target is fixed from the scale read before the first request, so the table stays identical
  // while the item grows. Adding 0.03 to the current scale in each frame would make every request
  // a different one.
  const ArgTable pulse = ArgTable()
                             .set("x", s0.x + 0.03f)
                             .set("y", s0.y + 0.03f)
                             .set("time", 0.5)
                             .set("easetype", "OutElastic")
                             .set("loopType", "ping-pong");
  struct Sample {
    double t;
    float xy;
  };
  // The value at half of either swing: the way back retraces the same curve, so 0.25 s and 0.75 s
  // give the same scale.
  const float quarter = 1 + 0.03f * ease(Ease::OutElastic, 0.5f);
  const Sample samples[] = {{0.25, quarter}, {0.5, 1.03f},    {0.75, quarter},
                            {1.0, 1.0f},     {1.25, quarter}, {1.5, 1.03f}};
  const double t0 = e.time();
  for (const Sample& s : samples) {
    while (e.time() < t0 + s.t + kFrame / 2) {
      scaleTo(item, pulse);
      e.step(kFrame);
    }
    EXPECT_NEAR(item.transform().localScale().x, s.xy, 1e-5) << "at " << s.t;
    EXPECT_NEAR(item.transform().localScale().y, s.xy, 1e-5) << "at " << s.t;
    // The table names no z, so that axis must keep its own value of 2.
    EXPECT_EQ(item.transform().localScale().z, 2.0f);
  }
}

TEST_F(ArgTweenTest, LoopTypeNames) {
  struct Case {
    const char* loop;
    float at125;  // x after 1.25 s of a 1 s linear move from 0 to 10
  };
  // At 1.25 s the second play is a quarter through: a loop has restarted and shows 2.5, a
  // ping-pong is on its way back at 10 - 2.5 = 7.5, and without looping the object rests at 10.
  // The three ping-pong spellings must behave alike.
  const Case cases[] = {
      {"none", 10}, {"loop", 2.5f}, {"pingPong", 7.5f}, {"ping-pong", 7.5f}, {"pingpong", 7.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loop);
    GameObject& o = e.create(c.loop);
    const double t0 = e.time();
    // The ease name is accepted with the "ease" prefix here, and as "Linear" or "linear" in other
    // tests.
    moveTo(o, ArgTable().set("x", 10).set("time", 1).set("easetype", "easeLinear").set("loopType", c.loop));
    through(t0 + 1.25);
    EXPECT_NEAR(o.position().x, c.at125, 1e-3);
  }
}

TEST_F(ArgTweenTest, TheStartValueIsReadWhenTheDelayEnds) {
  GameObject& panel = e.create("P_Bg");
  panel.transform().setLocalScale({0, 0, 0});
  scaleTo(
      panel,
      ArgTable().set("scale", Vec3{1, 1, 1}).set("time", 0.5).set("easeType", "OutBack").set("delay", 0.5));
  through(0.25);
  EXPECT_EQ(panel.transform().localScale(), (Vec3{0, 0, 0}));
  // Changed in the middle of the delay: a start value captured at the request would be 0 and make
  // the scale jump back when the tween begins.
  panel.transform().setLocalScale({0.5f, 0.5f, 0.5f});
  through(0.5);
  EXPECT_EQ(panel.transform().localScale(), (Vec3{0.5f, 0.5f, 0.5f}));
  through(0.75);
  EXPECT_NEAR(panel.transform().localScale().x, 0.5f + 0.5f * ease(Ease::OutBack, 0.5f), 1e-5);
  through(1.0);
  EXPECT_EQ(panel.transform().localScale(), (Vec3{1, 1, 1}));
}

TEST_F(ArgTweenTest, WithoutTimeOrEaseItTakesOneSecondOnOutQuad) {
  GameObject& o = e.create("cup");
  moveTo(o, ArgTable().set("y", 4));
  through(0.5);
  // OutQuad at half time is 1 - 0.5 * 0.5 = 0.75, so y is 3.
  EXPECT_NEAR(o.position().y, 4 * 0.75f, 1e-4);
  through(1.0);
  EXPECT_EQ(o.position().y, 4.0f);
}

TEST_F(ArgTweenTest, DisablingTheComponentStopsItWhereItStandsAndPausingTheOtherTweensDoesNot) {
  GameObject& o = e.create("bul");
  e.tweens().pauseAll();  // the other tween system only
  moveTo(o, ArgTable().set("x", 10).set("time", 1).set("easetype", "Linear"));
  through(0.25);
  EXPECT_NEAR(o.position().x, 2.5, 1e-4);
  o.get<PathTween>().setEnabled(false);
  through(0.75);
  EXPECT_NEAR(o.position().x, 2.5, 1e-4);
  o.get<PathTween>().setEnabled(true);
  // Only enabled time counts: 0.25 s before the stop and 0.25 s after it make half of the
  // one-second move, hence 5. The other half ends at 1.5 s.
  through(1.0);
  EXPECT_NEAR(o.position().x, 5, 1e-4);
  through(1.5);
  EXPECT_EQ(o.position().x, 10.0f);
}

// The parent is both moved and turned, so local and world values differ and a mix-up of the two
// would show.
TEST_F(ArgTweenTest, KindsRunSideBySideOnOneComponentAndLocalMeansRelativeToTheParent) {
  GameObject& parent = e.create("tray");
  parent.setPosition({1, 2, 0});
  parent.transform().setLocalEuler({0, 0, 30});
  GameObject& o = e.create("glass", &parent);
  // The component does not exist until the first request adds it; the later requests must reuse
  // it, which the count below confirms.
  EXPECT_EQ(o.tryGet<PathTween>(), nullptr);
  moveTo(o, ArgTable().set("x", 5).set("islocal", true).set("time", 0.5));
  rotateTo(o, ArgTable().set("z", 90).set("time", 0.5));
  scaleTo(o, ArgTable().set("y", 2).set("time", 0.5));
  int pathTweens = 0;
  for (const auto& c : o.components()) pathTweens += dynamic_cast<PathTween*>(c.get()) != nullptr;
  EXPECT_EQ(pathTweens, 1);
  EXPECT_EQ(o.get<PathTween>().runs().size(), 3u);
  through(0.5);
  EXPECT_EQ(o.transform().localPosition(), (Vec3{5, 0, 0}));
  EXPECT_NEAR(o.transform().euler().z, 90, 1e-4);  // world angle
  // The rotation was requested without "islocal", so 90 is the world angle, and the parent's 30
  // degrees leave 60 as the local one.
  EXPECT_NEAR(o.transform().localEuler().z, 60, 1e-4);
  EXPECT_EQ(o.transform().localScale(), (Vec3{1, 2, 1}));
}

TEST_F(ArgTweenTest, ABadTableIsAClearErrorAndLeavesTheRunningTweenAlone) {
  GameObject& o = e.create("panel");
  // This valid move adds the component that the cases below call directly, and it is the run that
  // must survive them.
  moveTo(o, ArgTable().set("x", 4).set("time", 0.5));
  struct Case {
    ArgTweenKind kind;
    ArgTable args;
    std::vector<std::string> mentions;
  };
  // Each error must quote the offending key, and some must also name the bad value or the expected
  // type. A misspelt key is rejected rather than ignored, and so is a key that belongs to another
  // kind, such as "scale" in a move.
  const Case cases[] = {
      {ArgTweenKind::Move, ArgTable().set("x", 1).set("easetype", "Wobbly"), {"\"easetype\"", "Wobbly"}},
      {ArgTweenKind::Move, ArgTable().set("x", 1).set("time", "fast"), {"\"time\"", "number"}},
      {ArgTweenKind::Move, ArgTable().set("x", 1).set("time", -1), {"\"time\""}},
      {ArgTweenKind::Move, ArgTable().set("x", 1).set("delay", "later"), {"\"delay\""}},
      {ArgTweenKind::Move, ArgTable().set("x", "left"), {"\"x\"", "number"}},
      {ArgTweenKind::Move, ArgTable().set("x", 1).set("loopType", "bounce"), {"\"loopType\"", "bounce"}},
      {ArgTweenKind::Rotate, ArgTable().set("z", 1).set("speed", 0), {"\"speed\""}},
      {ArgTweenKind::Move, ArgTable().set("x", 1).set("tiem", 0.5), {"\"tiem\""}},
      {ArgTweenKind::Move, ArgTable().set("x", 1).set("islocal", 1), {"\"islocal\""}},
      {ArgTweenKind::Move, ArgTable().set("scale", Vec3{1, 1, 1}), {"\"scale\""}},
      {ArgTweenKind::Scale, ArgTable().set("time", 1), {"no target"}},
  };
  for (const Case& c : cases) {
    try {
      o.get<PathTween>().request(c.kind, c.args);
      ADD_FAILURE() << "accepted a bad table mentioning " << c.mentions[0];
    } catch (const DataError& err) {
      const std::string what = err.what();
      // The message also has to name the object, so that a bad table can be traced to its place in
      // a scene.
      EXPECT_NE(what.find("\"panel\""), std::string::npos) << what;
      for (const std::string& m : c.mentions) EXPECT_NE(what.find(m), std::string::npos) << what;
    }
  }
  // A rejected request must neither add a run nor replace the valid one, which then still lands on
  // time at 4.
  ASSERT_EQ(o.get<PathTween>().runs().size(), 1u);
  through(0.5);
  EXPECT_EQ(o.position(), (Vec3{4, 0, 0}));
}

}  // namespace
}  // namespace snack
