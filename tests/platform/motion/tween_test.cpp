// The engine's tweens: timing to the frame, properties, loops, several tweens on one
// property, pausing, destroyed targets, and callbacks that start and stop tweens.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/engine.hpp"
#include "platform/services/logline.hpp"

namespace snack {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

/// Runs a test's code in the behaviour step of the first frame it is active in.
class Starter : public BehaviourOf<Starter> {
 public:
  std::function<void(Starter&)> onStart;
  void start() override {
    if (onStart) onStart(*this);
  }
  void finish() { engine().log("finish"); }
};

struct Lines : LogSink {
  std::vector<std::string> lines;
  void write(double time, Kind kind, const std::string& text) override {
    lines.push_back(formatLogLine(time, kind, text));
  }
};

std::string fmt(const char* f, double a, double b = 0) {
  char buf[96];
  std::snprintf(buf, sizeof buf, f, a, b);
  return buf;
}

::testing::AssertionResult near(Vec3 a, Vec3 b) {
  if (std::abs(a.x - b.x) < 1e-4f && std::abs(a.y - b.y) < 1e-4f && std::abs(a.z - b.z) < 1e-4f)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not (" << b.x
                                       << ", " << b.y << ", " << b.z << ")";
}

/// The angle in [0, 360), to compare rotations that may be written either way round.
double wrap360(double a) {
  a = std::fmod(a, 360.0);
  return a < 0 ? a + 360.0 : a;
}

struct TweenTest : ::testing::Test {
  BehaviourRegistry reg;
  AssetCatalogue assets;
  Lines log;
  std::unique_ptr<Engine> engine = makeEngine();
  Engine& e = *engine;
  TweenManager& tw = e.tweens();

  std::unique_ptr<Engine> makeEngine() {
    reg.add<Starter>("Starter");
    Engine::Services s;
    s.log = &log;
    return std::make_unique<Engine>(reg, assets, s);
  }
  /// Runs frames up to and including the one whose game time is `t`.
  void through(double t) {
    while (e.time() < t + kFrame / 2) e.step(kFrame);
  }
  std::function<void()> logs(const std::string& text) {
    return [this, text] { e.log(text); };
  }
};

TEST_F(TweenTest, AOneSecondTweenLandsExactlyOneSecondAfterTheFrameThatStartedIt) {
  GameObject& o = e.create("hand");
  through(0.5 - kFrame);
  auto starter = e.attach<Starter>(o, "Starter");  // its start runs in the frame at 0.5
  starter->onStart = [&](Starter&) {
    tw.moveX(o, 10, 1).onComplete([&] { e.log(fmt("done at x=%.3f", o.position().x)); });
  };

  through(0.5);
  EXPECT_EQ(o.position().x, 0.0f);  // not moved in the frame it was created in
  through(0.5 + kFrame);
  // The default ease is OutQuad: 1/60 of the time covers about 1/30 of the way.
  EXPECT_NEAR(o.position().x, 10 * ease(Ease::OutQuad, 1.0f / 60), 1e-4);
  EXPECT_NEAR(o.position().x, 10 * (2.0 / 60 - 1.0 / 3600), 1e-4);

  through(1.5 - kFrame);
  EXPECT_LT(o.position().x, 10.0f);
  EXPECT_TRUE(log.lines.empty());
  through(1.5);
  EXPECT_EQ(o.position().x, 10.0f);
  // The callback runs in that same frame and already sees the final value.
  EXPECT_EQ(log.lines, std::vector<std::string>{"[1.500] done at x=10.000"});
  EXPECT_EQ(tw.count(), 0u);
}

TEST_F(TweenTest, TheStartValueIsReadWhenTheDelayEnds) {
  GameObject& o = e.create("jug");
  tw.moveX(o, 10, 0.5).delay(0.3f).ease(Ease::Linear).onComplete(logs("poured"));
  through(0.2);
  o.setPosition({4, 1, 0});  // moved by someone else while the tween waits
  through(0.3 - kFrame);
  EXPECT_EQ(o.position().x, 4.0f);
  through(0.3);  // 18 frames of 1/60 s are the 0.3 s delay
  EXPECT_EQ(o.position().x, 4.0f);
  through(0.55);
  EXPECT_NEAR(o.position().x, 7.0f, 1e-4);  // halfway from 4, not from 0
  EXPECT_EQ(o.position().y, 1.0f);
  through(0.8);
  EXPECT_EQ(o.position().x, 10.0f);
  EXPECT_EQ(log.lines, std::vector<std::string>{"[0.800] poured"});
}

TEST_F(TweenTest, AZeroSecondTweenSetsItsEndValueWhenItsDelayEnds) {
  struct Case {
    float delay;
    double lands;  // game time of the frame that sets the value
  };
  const Case cases[] = {{0, kFrame}, {0.3f, 0.3}, {0.5f, 0.5}};
  std::vector<GameObject*> dots;
  for (const Case& c : cases) {
    dots.push_back(&e.create("dot"));
    tw.scale(*dots.back(), {2, 3, 1}, 0).delay(c.delay).onComplete(logs(fmt("landed after %.1f", c.delay)));
  }
  for (std::size_t i = 0; i < dots.size(); ++i) {
    SCOPED_TRACE(cases[i].delay);
    through(cases[i].lands - kFrame);
    EXPECT_EQ(dots[i]->transform().localScale(), (Vec3{1, 1, 1}));
    through(cases[i].lands);
    EXPECT_EQ(dots[i]->transform().localScale(), (Vec3{2, 3, 1}));
  }
  through(1);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"[0.017] landed after 0.0", "[0.300] landed after 0.3",
                                                 "[0.500] landed after 0.5"}));
}

TEST_F(TweenTest, FrameTimesThatAddUpJustShortStillEndTheDelayAndTheTween) {
  // Three frames of 0.1 s add up to a hair under the float 0.3: they still are 0.3 s.
  GameObject& o = e.create("lid");
  tw.moveX(o, 10, 0.3f).delay(0.3f).ease(Ease::Linear).onComplete(logs("shut"));
  for (int i = 0; i < 3; ++i) e.step(0.1f);  // the creation frame, then 0.1 s and 0.2 s
  o.setPosition({4, 0, 0});
  e.step(0.1f);  // 0.3 s: the delay ends and the start value is read
  EXPECT_EQ(o.position().x, 4.0f);
  e.step(0.1f);
  e.step(0.1f);
  EXPECT_NEAR(o.position().x, 8.0f, 1e-4);
  e.step(0.1f);  // 0.6 s
  EXPECT_EQ(o.position().x, 10.0f);
  EXPECT_EQ(log.lines, std::vector<std::string>{"[0.600] shut"});
}

TEST_F(TweenTest, EachPropertyDrivesItsOwnPartOfTheTransform) {
  // A parent away from the origin tells world values from local ones.
  GameObject& parent = e.create("plate");
  parent.setPosition({1, 2, 0});
  struct Case {
    TweenProp prop;
    Vec3 to;
    Vec3 worldPos, localEuler, localScale;
  };
  const Case cases[] = {
      {TweenProp::Position, {5, 6, 0}, {5, 6, 0}, {}, {1, 1, 1}},
      {TweenProp::LocalPosition, {5, 6, 0}, {6, 8, 0}, {}, {1, 1, 1}},
      {TweenProp::X, {5, 0, 0}, {5, 2, 0}, {}, {1, 1, 1}},
      {TweenProp::Y, {6, 0, 0}, {1, 6, 0}, {}, {1, 1, 1}},
      {TweenProp::LocalY, {6, 0, 0}, {1, 8, 0}, {}, {1, 1, 1}},
      {TweenProp::Rotation, {0, 30, 90}, {1, 2, 0}, {0, 30, 90}, {1, 1, 1}},
      {TweenProp::Scale, {2, 3, 4}, {1, 2, 0}, {}, {2, 3, 4}},
      {TweenProp::XScale, {2, 0, 0}, {1, 2, 0}, {}, {2, 1, 1}},
      {TweenProp::YScale, {3, 0, 0}, {1, 2, 0}, {}, {1, 3, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.prop));
    GameObject& o = e.create("piece", &parent);
    tw.add(o, c.prop, c.to, 0.5f);
    through(e.time() + 0.6);
    EXPECT_TRUE(near(o.position(), c.worldPos));
    EXPECT_TRUE(near(o.transform().localEuler(), c.localEuler));
    EXPECT_TRUE(near(o.transform().localScale(), c.localScale));
  }
}

TEST_F(TweenTest, RotationIsTheWorldsAsPositionIs) {
  // Spices in a tilted bowl turn to 190 in the world: 130 of their own, inside a 60 tilt.
  GameObject& bowl = e.create("bowl");
  bowl.transform().setLocalEuler({0, 0, 60});
  GameObject& spice = e.create("spice", &bowl);
  spice.transform().setLocalEuler({0, 0, 10});
  tw.rotate(spice, {0, 0, 190}, 0.5f);
  through(e.time() + 0.6);
  EXPECT_NEAR(spice.transform().euler().z, 190, 1e-3);
  EXPECT_NEAR(spice.transform().localEuler().z, 130, 1e-3);
}

TEST_F(TweenTest, RotationTakesTheShortWayRoundOnEachAxis) {
  struct Case {
    float from, to;
    double quarter;  // expected angle a quarter of the way, in [0, 360)
  };
  const Case cases[] = {{350, 10, 355}, {10, 350, 5}, {0, 270, 337.5}, {720, 10, 2.5}, {-90, 0, 292.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt("%g -> %g", c.from, c.to));
    GameObject& o = e.create("lid");
    o.transform().setLocalEuler({0, c.from, c.from});
    const double t0 = e.time();
    tw.rotate(o, {0, c.to, c.to}, 1).ease(Ease::Linear);
    double last = c.from;
    while (e.time() < t0 + 1 - kFrame / 2) {
      e.step(kFrame);
      const double now = o.transform().localEuler().z;
      // Never more than the short way's share of a frame, never the long way round.
      EXPECT_LT(std::abs(std::remainder(now - last, 360.0)), 1.6) << "at " << e.time();
      last = now;
      if (std::abs(e.time() - (t0 + 0.25 + kFrame)) < kFrame / 2) {
        EXPECT_NEAR(wrap360(now), c.quarter, 1e-3);
        EXPECT_NEAR(wrap360(o.transform().localEuler().y), c.quarter, 1e-3);
      }
    }
    through(t0 + 1);
    EXPECT_EQ(o.transform().localEuler(), (Vec3{0, c.to, c.to}));
  }
}

TEST_F(TweenTest, LoopsRestartGoBackAndForthOrAddUp) {
  struct Sample {
    double t;
    float x;
  };
  struct Case {
    const char* name;
    int count;
    LoopType type;
    std::vector<Sample> samples;
    std::optional<double> ends;
    float endX;
    Ease ease = Ease::Linear;
  };
  const Case cases[] = {
      {"restart 3", 3, LoopType::Restart, {{0.5, 5}, {1.25, 2.5}, {2.5, 5}}, 3.0, 10},
      {"yoyo 2", 2, LoopType::Yoyo, {{0.5, 5}, {1.25, 7.5}, {1.75, 2.5}}, 2.0, 0},
      {"yoyo 3", 3, LoopType::Yoyo, {{1.75, 2.5}, {2.25, 2.5}}, 3.0, 10},
      {"incremental 3", 3, LoopType::Incremental, {{0.5, 5}, {1.5, 15}, {2.5, 25}}, 3.0, 30},
      {"restart endless", -1, LoopType::Restart, {{0.5, 5}, {7.5, 5}}, std::nullopt, 0},
      {"yoyo endless", -1, LoopType::Yoyo, {{0.5, 5}, {1.5, 5}, {3.25, 7.5}, {8.25, 2.5}}, std::nullopt, 0},
      // The elastic curve jumps at its very end: the turn itself must show the end value.
      {"yoyo elastic", 2, LoopType::Yoyo, {{1.0, 10}}, 2.0, 0, Ease::OutElastic},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.lines.clear();
    GameObject& o = e.create(c.name);
    const double t0 = e.time();
    // Created between frames: the next frame is its creation frame and does not move it.
    auto h = tw.moveX(o, 10, 1).ease(c.ease).loops(c.count, c.type).onComplete(logs("done"));
    for (const Sample& s : c.samples) {
      through(t0 + s.t);
      EXPECT_NEAR(o.position().x, s.x, 1e-3) << "at " << s.t;
    }
    if (c.ends) {
      through(t0 + *c.ends - kFrame);
      EXPECT_NE(o.position().x, c.endX);
      EXPECT_TRUE(log.lines.empty());
      through(t0 + *c.ends);
      EXPECT_EQ(o.position().x, c.endX);
      EXPECT_EQ(log.lines.size(), 1u);
      through(e.time() + 1);
      EXPECT_EQ(o.position().x, c.endX);
      EXPECT_EQ(log.lines.size(), 1u);  // once, when the last play ends
    } else {
      through(t0 + 10);
      EXPECT_TRUE(h.active());
      EXPECT_TRUE(log.lines.empty());  // an endless tween never completes
    }
    tw.clear();
  }
}

// Options set on a running tween take effect from the next frame, even when they move it
// back into an earlier play.
TEST_F(TweenTest, OptionsSetMidPlayTakeEffectFromTheNextFrame) {
  struct Case {
    const char* name;
    std::function<void(TweenHandle&)> change;
    float x;  // one frame after the change, which comes at 1.5 s of a 0-to-10 one-second restart loop
  };
  const Case cases[] = {
      {"a delay back into the first play", [](TweenHandle& h) { h.delay(0.75); }, 7.5f + 10 * kFrame},
      {"yoyo from then on", [](TweenHandle& h) { h.loops(-1, LoopType::Yoyo); }, 5 - 10 * kFrame},
      {"another curve", [](TweenHandle& h) { h.ease(Ease::InQuad); }, 10 * (0.5f + kFrame) * (0.5f + kFrame)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject& o = e.create(c.name);
    const double t0 = e.time();
    auto h = tw.moveX(o, 10, 1).ease(Ease::Linear).loops(-1, LoopType::Restart);
    through(t0 + 1.5);
    EXPECT_NEAR(o.position().x, 5, 1e-3);
    c.change(h);
    through(t0 + 1.5 + kFrame);
    EXPECT_NEAR(o.position().x, c.x, 1e-3);
    tw.clear();
  }
}

// Turn after turn a yoyo shows the end it turns at, exactly, even for a curve that jumps
// there. (Past about 20 s the float frame time has drifted more than the rounding allowed.)
TEST_F(TweenTest, AYoyoShowsEachTurnExactly) {
  GameObject& o = e.create("swing");
  const double t0 = e.time();
  tw.moveX(o, 10, 1).ease(Ease::OutElastic).loops(-1, LoopType::Yoyo);
  for (int k = 1; k <= 12; ++k) {
    through(t0 + k);
    EXPECT_EQ(o.position().x, k % 2 ? 10.0f : 0.0f) << "at " << k << " s";
  }
  tw.clear();
  // Frames that add up to a hair short of the turn show the turn too.
  tw.moveX(o, 10, 1).ease(Ease::OutElastic).loops(-1, LoopType::Yoyo);
  e.step(kFrame);  // its creation frame
  for (float dt : {0.25f, 0.25f, 0.25f, 0.2499995f}) e.step(dt);
  EXPECT_EQ(o.position().x, 10.0f);
}

TEST_F(TweenTest, TheNewestOfSeveralTweensOnOnePropertyStandsAtTheEndOfEachFrame) {
  GameObject& o = e.create("blender");
  // The first one ends early, so the other two are compacted while they still run.
  tw.moveX(o, 3, 0.05f);
  tw.moveX(o, 10, 1).ease(Ease::Linear);
  tw.moveX(o, -10, 1).ease(Ease::Linear);
  through(0.1);
  EXPECT_EQ(tw.count(), 2u);
  for (int i = 0; i < 54; ++i) {
    const float before = o.position().x;
    e.step(kFrame);
    EXPECT_LT(o.position().x, before);  // heading for -10 every frame, never for 10
  }
  through(1);
  EXPECT_EQ(o.position().x, -10.0f);
  EXPECT_EQ(tw.count(), 0u);
}

TEST_F(TweenTest, PausedTimeDoesNotCount) {
  struct Case {
    const char* name;
    bool all;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"pause one object", false, {"[1.000] b done", "[1.500] a done"}},
      {"pause all", true, {"[1.500] a done", "[1.500] b done"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lines fresh;
    Engine::Services s;
    s.log = &fresh;
    Engine en(reg, assets, s);
    GameObject& a = en.create("a");
    GameObject& b = en.create("b");
    en.tweens().moveX(a, 10, 1).ease(Ease::Linear).onComplete([&] { en.log("a done"); });
    en.tweens().moveX(b, 10, 1).ease(Ease::Linear).onComplete([&] { en.log("b done"); });
    auto run = [&](double t) {
      while (en.time() < t + kFrame / 2) en.step(kFrame);
    };
    run(0.5);
    if (c.all)
      en.tweens().pauseAll();
    else
      en.tweens().pause(a);
    run(1.0);
    EXPECT_NEAR(a.position().x, 5, 1e-3);
    EXPECT_NEAR(b.position().x, c.all ? 5 : 10, 1e-3);
    en.tweens().playAllForward();
    run(3.0);
    EXPECT_EQ(fresh.lines, c.lines);
    EXPECT_EQ(a.position().x, 10.0f);
  }
}

TEST_F(TweenTest, ATweenOfADestroyedObjectIsDroppedWithoutItsCallback) {
  GameObject& toy = e.create("toy");
  GameObject& coin = e.create("coin");
  auto token = std::make_shared<int>(0);
  tw.moveY(toy, -5, 1).onComplete([this, token] { e.log("toy landed"); });
  tw.moveY(coin, 5, 1).onComplete(logs("coin up"));
  through(0.5);
  e.destroy(toy);
  through(0.5 + kFrame);
  EXPECT_EQ(tw.count(), 1u);
  EXPECT_EQ(tw.countOf(coin), 1u);
  EXPECT_EQ(token.use_count(), 1);  // the dropped callback is released, not kept
  through(2);
  EXPECT_EQ(log.lines, std::vector<std::string>{"[1.000] coin up"});
}

TEST_F(TweenTest, ACallbackKeepsARemovedBehaviourAliveAndRuns) {
  GameObject& o = e.create("bowl");
  auto b = e.attach<Starter>(o, "Starter");
  tw.scale(o, {2, 2, 2}, 1).onComplete(b->bind(&Starter::finish));
  through(0.25);
  o.remove(*b);
  b.reset();
  through(0.25 + kFrame);
  EXPECT_EQ(o.tryGet<Starter>(), nullptr);
  through(1);
  EXPECT_EQ(log.lines, std::vector<std::string>{"[1.000] finish"});
}

TEST_F(TweenTest, CallbacksRunAfterEveryValueOfTheFrameAndMayStartAndPauseTweens) {
  GameObject& o = e.create("dough");
  GameObject& other = e.create("roller");
  tw.moveX(other, 10, 2).ease(Ease::Linear);
  tw.moveX(o, 10, 1).onComplete([&] {
    e.log(fmt("first sees %.3f, %.3f", o.position().x, o.position().y));
    tw.moveX(o, 20, 0.5).ease(Ease::Linear).onComplete(logs("second"));
    tw.pause(other);
  });
  // Created later, ends in the same frame: its value is set before the first callback runs.
  tw.moveY(o, 5, 1).onComplete(logs("y done"));

  through(1);
  EXPECT_EQ(o.position().x, 10.0f);  // the new tween does not move in the frame it was made
  const float rollerAt = other.position().x;
  EXPECT_NEAR(rollerAt, 5, 1e-3);
  through(1 + kFrame);
  EXPECT_NEAR(o.position().x, 10 + 10.0f / 30, 1e-4);
  through(1.5);
  EXPECT_EQ(o.position().x, 20.0f);
  through(3);
  EXPECT_EQ(other.position().x, rollerAt);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"[1.000] first sees 10.000, 5.000", "[1.000] y done",
                                                 "[1.500] second"}));
}

TEST_F(TweenTest, AFailingCallbackLogsOneErrorAndTheOthersStillRun) {
  GameObject& o = e.create("pan");
  tw.moveX(o, 1, 0.5f).onComplete([&] {
    e.log("before");
    e.find("nowhere");
    e.log("never");
  });
  tw.moveY(o, 1, 0.5f).onComplete(logs("after"));
  through(1);
  ASSERT_EQ(log.lines.size(), 3u);
  EXPECT_EQ(log.lines[0], "[0.500] before");
  EXPECT_EQ(log.lines[1].rfind("[0.500] error: ", 0), 0u) << log.lines[1];
  EXPECT_NE(log.lines[1].find("nowhere"), std::string::npos);
  EXPECT_EQ(log.lines[2], "[0.500] after");
}

TEST_F(TweenTest, AHandleFindsItsOwnTweenAfterOthersEnded) {
  GameObject& o = e.create("spoon");
  tw.moveX(o, 1, 0.05f);
  TweenHandle b = tw.moveY(o, 1, 1);
  TweenHandle c = tw.scale(o, {2, 2, 2}, 1);
  through(0.1);  // the first tween is gone: b and c sit one place earlier now
  ASSERT_TRUE(b.active());
  b.onComplete(logs("b done"));
  c.loops(2, LoopType::Yoyo);
  through(1);
  EXPECT_EQ(log.lines, std::vector<std::string>{"[1.000] b done"});
  EXPECT_FALSE(b.active());
  EXPECT_TRUE(c.active());
  // Options on a finished tween, or on an empty handle, change nothing.
  b.delay(1).onComplete(logs("late"));
  TweenHandle().delay(1).ease(Ease::Linear).onComplete(logs("empty"));
  through(2 + kFrame);
  EXPECT_EQ(o.transform().localScale(), (Vec3{1, 1, 1}));
  EXPECT_EQ(log.lines.size(), 1u);
}

}  // namespace
}  // namespace snack
