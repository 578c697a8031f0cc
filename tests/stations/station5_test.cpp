// Station 5, spiced water, on its real scene: the three lemons squeezed in turn, the five spice
// bowls in their fixed order, the switch and the blend.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/motion/argtween.hpp"
#include "shell/ambient.hpp"
#include "shell/game_manager.hpp"
#include "stations/drag.hpp"
#include "stations/station5.hpp"
#include "support/headless.hpp"

namespace snack {
namespace {

using test::Headless;

constexpr double kEps = 1e-6;
constexpr const char* kLemons[] = {"lemon1", "lemon2", "lemon3"};
constexpr const char* kBowls[] = {"Kaln bowl", "dhanva bowl", "poodena bowl", "mirch bowl", "zeera bowl"};

void startStation5(Headless& h) {
  h.engine().setTraceChannels({"sound", "particles"});
  h.loadScene("Scene5");
  h.frame();
}

struct Station5 : ::testing::Test {
  Headless h;
  Station5() { startStation5(h); }

  bool draggable(const char* name) const { return h.obj(name).tryGet<Drag>() != nullptr; }
  bool pulsing(const char* name) const { return h.obj(name).get<ScaleBtnEffect>().enabled(); }
  int order(const char* name) const { return h.get<SpriteRenderer>(name).order(); }
  Vec3 scale(const char* name) const { return h.obj(name).transform().localScale(); }
  float tilt(const char* name) const { return h.obj(name).transform().localEuler().z; }
  bool switchOn() const { return h.get<ToolkitButton>("off").enabled(); }
  std::size_t count(const std::string& event) const { return h.eventTimes(event).size(); }

  /// Drags `item` up into the blender; returns the time of the drop frame, if it was taken.
  std::optional<double> drop(const char* item) {
    const std::size_t mark = h.lines().size();
    h.drag(item, "blender", 0.5);
    for (std::size_t i = mark; i < h.lines().size(); ++i)
      if (h.lines()[i].text == "in bowl") return h.lines()[i].time;
    return std::nullopt;
  }
  /// Runs frames until `t` (plus a hair) has passed.
  void until(double t) { h.until([&] { return h.time() > t + kEps; }, 60); }
  /// The game time of the first frame from now on in which `pred` holds (-1 when none does
  /// within 30 s).
  double firstFrame(const std::function<bool()>& pred) {
    return h.until(pred, 30) ? h.time() - Headless::kFrame : -1;
  }
  /// Drops the three lemons, each as soon as it is offered; returns the last drop's time.
  double lemonsDone() {
    double t = 0;
    for (const char* lemon : kLemons) {
      EXPECT_TRUE(h.until([&] { return draggable(lemon); }, 10)) << lemon;
      t = drop(lemon).value_or(-1);
    }
    EXPECT_TRUE(h.until([&] { return draggable("Kaln bowl"); }, 10));
    return t;
  }
  /// Drops the five bowls, each as soon as it is offered, and waits for the switch.
  void bowlsDone() {
    for (const char* bowl : kBowls) {
      EXPECT_TRUE(h.until([&] { return draggable(bowl); }, 10)) << bowl;
      EXPECT_TRUE(drop(bowl)) << bowl;
    }
    EXPECT_TRUE(h.until([&] { return switchOn(); }, 10));
  }
};

TEST_F(Station5, EachLemonIsSqueezedOnItsTimelineAndOffersTheNext) {
  struct Lemon {
    const char* name;
    const char* juice;
    float water;
    const char* next;  // what becomes draggable 2.3 s after the drop
  } const lemons[] = {{"lemon1", "lm1", 0.5f, "lemon2"}, {"lemon2", "lm2", 0.8f, "lemon3"}, {"lemon3", "lm3", 1, nullptr}};
  GameManager::Instance().bl = 7;  // whatever an earlier station left
  const Vec3 e = h.pos("E");
  float water = 0;
  for (const Lemon& l : lemons) {
    SCOPED_TRACE(l.name);
    ASSERT_TRUE(h.until([&] { return draggable(l.name); }, 10));
    const auto t0 = drop(l.name);
    ASSERT_TRUE(t0);
    EXPECT_EQ(GameManager::Instance().lmo, &l - lemons + 1);
    EXPECT_FALSE(draggable(l.name));
    EXPECT_EQ(h.obj(l.name).transform().parent(), nullptr);  // out of the lemons' bowl
    EXPECT_FALSE(h.get<PathTween>(l.name).enabled());
    EXPECT_EQ(order(l.name), 12);  // no release ran for it
    until(*t0 + 0.4);
    EXPECT_TRUE(test::near(h.pos(l.name), e));
    EXPECT_EQ(h.sprite(l.name), "lemon");
    EXPECT_NEAR(firstFrame([&] { return h.sprite(l.name) == "lemon_squeeze1"; }), *t0 + 0.6, 1e-4);
    until(*t0 + 1.1);
    EXPECT_NEAR(*h.eventAfter("particles " + std::string(l.juice), *t0), *t0 + 1.1, kEps);
    EXPECT_NEAR(firstFrame([&] { return h.sprite(l.name) == "lemon_squeeze2"; }), *t0 + 1.6, 1e-4);
    EXPECT_NEAR(*h.eventAfter("sound add_powder", *t0), *t0 + 1.6, kEps);
    EXPECT_NEAR(scale("lemon water").y, water, 1e-5);  // grows from here on
    if (l.next) {
      EXPECT_FALSE(draggable(l.next));
    }
    EXPECT_NEAR(firstFrame([&] { return h.sprite(l.name) == "lemon_squeezed"; }), *t0 + 2.3, 1e-4);
    if (l.next) {
      EXPECT_TRUE(draggable(l.next));
      EXPECT_TRUE(pulsing(l.next));
    }
    EXPECT_FALSE(h.eventAfter("sound am", *t0));
    until(*t0 + 3.3);
    EXPECT_NEAR(h.pos("lemon bowl").x, l.next ? 0 : -8, 1e-4);  // it leaves with the last lemon
    EXPECT_EQ(draggable("Kaln bowl"), false);
    until(*t0 + 5.3);
    EXPECT_NEAR(*h.eventAfter("sound am", *t0), *t0 + 5.3, kEps);
    EXPECT_NEAR(*h.eventAfter("particles p_btn_1", *t0), *t0 + 5.3, kEps);
    EXPECT_EQ(draggable("Kaln bowl"), l.next == nullptr);
    if (!l.next) {
      EXPECT_TRUE(pulsing("Kaln bowl"));
      EXPECT_EQ(GameManager::Instance().bl, 0);
    }
    until(*t0 + 5.6);
    EXPECT_NEAR(scale("lemon water").y, l.water, 1e-5);
    water = l.water;
    EXPECT_NEAR(h.pos(l.name).x, e.x, 1e-4);  // still over the blender until 5.8 s
    until(*t0 + 6.8);
    EXPECT_NEAR(h.pos(l.name).x, 8, 1e-4);
  }
  EXPECT_TRUE(h.errors().empty()) << h.errors().front();
}

TEST_F(Station5, ALemonIsDrawnOnTopWhileHeldAndGoesBackWhenItMisses) {
  const Box jar = h.get<SpriteRenderer>("blender").bounds();
  for (const char* lemon : kLemons) {
    SCOPED_TRACE(lemon);
    ASSERT_TRUE(h.until([&] { return draggable(lemon); }, 10));
    const Vec3 home = h.pos(lemon);
    EXPECT_EQ(order(lemon), 6);
    h.press(lemon);
    EXPECT_EQ(order(lemon), 12);
    // Beside the blender, then just under it: neither counts.
    h.move({jar.min().x - 0.05f, jar.center.y, 0});
    h.move({jar.center.x, jar.min().y - 0.05f, 0});
    EXPECT_FALSE(h.has("in bowl"));
    h.release();
    EXPECT_EQ(order(lemon), 6);
    EXPECT_TRUE(test::near(h.pos(lemon), home));
    EXPECT_TRUE(draggable(lemon));
    // Again, and in: taken on the first frame inside, during the drag.
    h.press(lemon);
    h.move({jar.center.x, jar.min().y + 0.05f, 0});
    EXPECT_TRUE(h.has("in bowl"));
    h.release();
    EXPECT_EQ(order(lemon), 12);
    h.clearLog();
  }
}

TEST_F(Station5, OnlyLemonOnesPressHidesItsHint) {
  EXPECT_TRUE(h.get<SpriteRenderer>("finger (2)").visible());
  h.tap("lemon2");  // not offered yet: no press reaches any branch
  EXPECT_TRUE(h.get<SpriteRenderer>("finger (2)").visible());
  h.tap("lemon1");
  EXPECT_FALSE(h.get<SpriteRenderer>("finger (2)").visible());
}

TEST_F(Station5, WhatIsNotOfferedYetCannotBeTaken) {
  const char* waiting[] = {"lemon2", "lemon3", "Kaln bowl", "dhanva bowl", "poodena bowl", "mirch bowl", "zeera bowl"};
  for (const char* item : waiting) {
    SCOPED_TRACE(item);
    const Vec3 home = h.pos(item);
    EXPECT_FALSE(draggable(item));
    EXPECT_FALSE(pulsing(item));
    EXPECT_FALSE(drop(item));
    EXPECT_TRUE(test::near(h.pos(item), home));
  }
  // Lemon 1 in: the rest still wait, in their order.
  ASSERT_TRUE(drop("lemon1"));
  h.seconds(1);
  for (const char* item : waiting) EXPECT_FALSE(drop(item)) << item;
  EXPECT_EQ(h.texts(), std::vector<std::string>{"in bowl"});
}

TEST_F(Station5, TheBowlsComeInTheirOrderEachWhenTheOneBeforeIsDone) {
  lemonsDone();
  struct Step {
    const char* bowl;
    int bl;
    double offerNext;  // seconds after the drop the next bowl (or the switch) is offered
    const char* next;
  } const steps[] = {{"Kaln bowl", 1, 4.9, "dhanva bowl"},
                     {"dhanva bowl", 2, 1.4, "poodena bowl"},
                     {"poodena bowl", 3, 1.4, "mirch bowl"},
                     {"mirch bowl", 4, 1.4, "zeera bowl"},
                     {"zeera bowl", 5, 3.7, nullptr}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.bowl);
    ASSERT_TRUE(draggable(s.bowl));
    const auto t0 = drop(s.bowl);
    ASSERT_TRUE(t0);
    EXPECT_EQ(GameManager::Instance().bl, s.bl);
    EXPECT_FALSE(draggable(s.bowl));
    EXPECT_FALSE(h.get<PathTween>(s.bowl).enabled());  // its pulse stops
    auto offered = [&] { return s.next ? draggable(s.next) : switchOn(); };
    EXPECT_FALSE(offered());
    EXPECT_NEAR(firstFrame(offered), *t0 + s.offerNext, 1e-4);
    if (s.next) {
      EXPECT_TRUE(pulsing(s.next));
    }
    // Every bowl not yet offered still waits.
    for (const Step* later = &s + 2; later < std::end(steps); ++later) EXPECT_FALSE(draggable(later->bowl)) << later->bowl;
    if (s.next) {
      EXPECT_FALSE(switchOn());
    }
  }
  h.seconds(3);
  for (const char* content : {"dhanva", "pooden", "mirch"})
    EXPECT_EQ(h.obj(content).transform().parent(), &h.obj("blender")) << content;
  const auto texts = h.texts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "in bowl"), 8);
  EXPECT_TRUE(h.errors().empty()) << h.errors().front();
}

TEST_F(Station5, APouredBowlAndASprinkledBowlKeepTheirTimelines) {
  lemonsDone();
  const Vec3 e = h.pos("E");
  // The pours: the content empties, the layer grows, the bowl stands up and leaves.
  struct Pour {
    const char* bowl;
    const char* content;
    const char* particles;
    const char* layer;
    const char* group;
    double back, leave;
  };
  const Pour kaln{"Kaln bowl", "klane", "kl_par", "kaln_layer", "group 6", 3.5, 3.9};
  const Pour zeera{"zeera bowl", "zeera", "ze_par", "zera_layer", "group 120", 2.5, 2.7};
  auto pour = [&](const Pour& p) {
    SCOPED_TRACE(p.bowl);
    ASSERT_TRUE(h.until([&] { return draggable(p.bowl); }, 10));
    const double t0 = *drop(p.bowl);
    EXPECT_NEAR(*h.eventAfter("particles " + std::string(p.particles), t0), t0, kEps);
    EXPECT_NEAR(*h.eventAfter(p.group, t0), t0, kEps);
    until(t0 + 0.4);
    EXPECT_TRUE(test::near(h.pos(p.bowl), e));
    EXPECT_NEAR(tilt(p.bowl), 60, 1e-4);
    EXPECT_NEAR(*h.eventAfter("sound pop", t0), t0 + 0.1, kEps);
    until(t0 + 0.5);
    EXPECT_NEAR(*h.eventAfter("sound add", t0), t0 + 0.5, kEps);
    // The rest in the order of their times, which differ between the two pours.
    const std::vector<std::pair<double, std::function<void()>>> checks = {
        {2.5, [&] { EXPECT_NEAR(scale(p.content).x, 0, 1e-5); }},
        {3.0,
         [&] {
           EXPECT_TRUE(test::near(scale(p.layer), {1, 1, 0}, 1e-5f));
           EXPECT_NEAR(*h.eventAfter("particles p_btn_1", t0), t0 + 3.0, kEps);
           EXPECT_NEAR(*h.eventAfter("sound item2 (1)", t0), t0 + 3.0, kEps);
         }},
        {p.back - 0.05, [&] { EXPECT_NEAR(tilt(p.bowl), 60, 1e-4); }},
        {p.back, [&] { EXPECT_NEAR(tilt(p.bowl), 0, 1e-4); }},
        {p.leave, [&] { EXPECT_NEAR(h.pos(p.bowl).x, e.x, 1e-4); }},
        {p.leave + 1, [&] { EXPECT_NEAR(h.pos(p.bowl).x, 8, 1e-4); }}};
    std::vector<std::size_t> byTime(checks.size());
    for (std::size_t i = 0; i < byTime.size(); ++i) byTime[i] = i;
    std::stable_sort(byTime.begin(), byTime.end(), [&](auto a, auto b) { return checks[a].first < checks[b].first; });
    for (std::size_t i : byTime) {
      SCOPED_TRACE(checks[i].first);
      until(t0 + checks[i].first);
      checks[i].second();
    }
  };
  pour(kaln);
  // The sprinkles: the content turns over and flies to the spice layer.
  struct Sprinkle {
    const char* bowl;
    const char* content;
    double leave;
  } const sprinkles[] = {{"dhanva bowl", "dhanva", 2.7}, {"poodena bowl", "pooden", 2.7}, {"mirch bowl", "mirch", 2.9}};
  const Vec3 layer = h.pos("kaln_layer");
  for (const Sprinkle& s : sprinkles) {
    SCOPED_TRACE(s.bowl);
    ASSERT_TRUE(h.until([&] { return draggable(s.bowl); }, 10));
    const double t0 = *drop(s.bowl);
    EXPECT_NEAR(*h.eventAfter("group 6", t0), t0, kEps);
    EXPECT_NEAR(*h.eventAfter("sound pop", t0), t0 + 0.1, kEps);
    EXPECT_FALSE(h.eventAfter("sound add", t0));
    until(t0 + 0.4);
    EXPECT_NEAR(tilt(s.bowl), 60, 1e-4);
    // The contents turn to 190 in the world, inside the bowl tilted 60: 130 of their own.
    EXPECT_NEAR(firstFrame([&] { return std::abs(h.obj(s.content).transform().euler().z - 190) < 1e-3f; }),
                t0 + 0.7, 1e-4);
    EXPECT_NEAR(tilt(s.bowl), 60, 1e-4);
    EXPECT_NEAR(h.obj(s.content).transform().localEuler().z, 130, 1e-3);
    until(t0 + 1.4);
    EXPECT_TRUE(test::near(h.pos(s.content), layer));
    until(t0 + 2.5);
    EXPECT_NEAR(tilt(s.bowl), 0, 1e-4);
    EXPECT_NEAR(*h.eventAfter("particles p_btn_1", t0), t0 + 2.5, kEps);
    until(t0 + s.leave + 1);
    EXPECT_NEAR(h.pos(s.bowl).x, 8, 1e-4);
    EXPECT_TRUE(test::near(h.pos(s.content), layer));  // stays in the blender
  }
  pour(zeera);
  EXPECT_TRUE(h.errors().empty()) << h.errors().front();
}

TEST(Station5LeftOvers, CountersLeftFromEarlierPlayDoNotChangeTheOrder) {
  struct Case {
    int lmo, bl;
  } const cases[] = {{0, 0}, {3, 5}, {2, 4}, {1, 1}, {-4, 99}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lmo) + "/" + std::to_string(c.bl));
    Headless h;
    GameManager::Instance().lmo = c.lmo;
    GameManager::Instance().bl = c.bl;
    startStation5(h);
    auto draggable = [&](const char* name) { return h.obj(name).tryGet<Drag>() != nullptr; };
    auto switchOn = [&] { return h.get<ToolkitButton>("off").enabled(); };
    for (const char* lemon : kLemons) {
      ASSERT_TRUE(h.until([&] { return draggable(lemon); }, 10)) << lemon;
      h.drag(lemon, "blender");
    }
    for (std::size_t i = 0; i < std::size(kBowls); ++i) {
      ASSERT_TRUE(h.until([&] { return draggable(kBowls[i]); }, 10)) << kBowls[i];
      EXPECT_FALSE(switchOn());
      for (std::size_t k = i + 1; k < std::size(kBowls); ++k) EXPECT_FALSE(draggable(kBowls[k])) << kBowls[k];
      h.drag(kBowls[i], "blender");
    }
    ASSERT_TRUE(h.until([&] { return switchOn(); }, 10));
    const auto texts = h.texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "in bowl"), 8);
    EXPECT_EQ(h.eventTimes("sound am").size(), 3u);
    EXPECT_TRUE(h.errors().empty()) << h.errors().front();
  }
}

TEST_F(Station5, ASqueezeWorksOnlyItsOwnLemonWhenTheNextIsDroppedEarly) {
  // Lemon 2 goes in as soon as it is offered, while lemon 1's squeeze still waits for its
  // burst: each lemon is squeezed once and lemon 3 gets one Drag.
  ASSERT_TRUE(drop("lemon1"));
  ASSERT_TRUE(h.until([&] { return draggable("lemon2"); }, 10));
  ASSERT_TRUE(drop("lemon2"));
  h.seconds(8);
  EXPECT_EQ(count("particles lm1"), 1u);
  EXPECT_EQ(count("particles lm2"), 1u);
  EXPECT_EQ(count("sound am"), 2u);
  int drags = 0;
  for (const auto& comp : h.obj("lemon3").components())
    if (dynamic_cast<const Drag*>(comp.get()) && !comp->removed()) ++drags;
  EXPECT_EQ(drags, 1);
  EXPECT_NEAR(scale("lemon water").y, 0.8f, 1e-5);
  EXPECT_TRUE(h.errors().empty()) << h.errors().front();
}

TEST_F(Station5, TheSwitchIsLockedUntilTheFifthBowlAndWorksOnce) {
  h.tap("off");
  lemonsDone();
  for (std::size_t i = 0; i < std::size(kBowls); ++i) {
    h.tap("off");  // still locked
    ASSERT_TRUE(h.until([&] { return draggable(kBowls[i]); }, 10));
    drop(kBowls[i]);
  }
  h.seconds(1);
  h.tap("off");  // the fifth bowl has not left yet
  EXPECT_FALSE(h.has("sound Mixer (1)"));
  EXPECT_EQ(h.sprite("off"), "switch_off");
  EXPECT_EQ(scale("finger (1)").x, 0);
  ASSERT_TRUE(h.until([&] { return switchOn(); }, 10));
  h.seconds(0.5);
  EXPECT_NEAR(scale("finger (1)").x, 1, 1e-4);  // the hint has come in
  h.tap("off");
  EXPECT_EQ(h.sprite("off"), "switch_on");
  EXPECT_FALSE(switchOn());
  EXPECT_FALSE(h.get<SpriteRenderer>("finger (1)").visible());
  h.seconds(1);
  h.tap("off");
  h.seconds(8);
  EXPECT_EQ(count("sound Mixer (1)"), 1u);
  EXPECT_EQ(count("group 50"), 1u);
  EXPECT_TRUE(h.errors().empty()) << h.errors().front();
}

TEST_F(Station5, TheBlendRunsOnItsTimelineAndBringsNextIn) {
  lemonsDone();
  bowlsDone();
  h.seconds(1);
  h.tap("off");
  const double t0 = h.time() - Headless::kFrame;  // the release frame fires the button
  until(t0 + 0.2);
  EXPECT_NEAR(*h.eventAfter("particles bul", t0), t0 + 0.2, kEps);
  EXPECT_NEAR(*h.eventAfter("sound Mixer (1)", t0), t0 + 0.2, kEps);
  EXPECT_TRUE(h.get<SpriteAnimator>("Mixing_layer").isPlaying());
  h.frame();  // a 0 s tween lands in the frame after
  for (const char* name : {"lemon water", "kaln_layer", "zera_layer", "dhanva", "pooden", "mirch"})
    EXPECT_TRUE(test::near(scale(name), {0, 0, 0}, 1e-5f)) << name;
  EXPECT_TRUE(test::near(scale("Mixing_layer"), {1, 1, 0}, 1e-5f));
  EXPECT_EQ(h.sprite("off"), "switch_on");
  EXPECT_NEAR(firstFrame([&] { return h.sprite("off") == "switch_off"; }), t0 + 4.4, 1e-4);
  EXPECT_FALSE(h.get<SoundSource>("Mixer (1)").isPlaying());
  EXPECT_FALSE(h.get<ParticleEffect>("bul").isPlaying());
  EXPECT_EQ(h.sprite("Mixing_layer"), "mix_water4");  // blended smooth
  until(t0 + 6.7);
  EXPECT_NEAR(*h.eventAfter("particles p_btn_1", t0 + 4.4), t0 + 6.4, kEps);
  EXPECT_NEAR(*h.eventAfter("sound item2 (1)", t0 + 4.4), t0 + 6.4, kEps);
  EXPECT_NEAR(*h.eventAfter("sound awesome (1)", t0), t0 + 6.7, kEps);
  EXPECT_NEAR(*h.eventAfter("group 50", t0), t0 + 6.7, kEps);
  h.seconds(3);
  // The praise shows whole at the top of the design area.
  EXPECT_TRUE(test::near(h.obj("Banner").transform().localScale(), {1, 1, 1}));
  EXPECT_GT(h.pos("Banner").y, 2);
  EXPECT_LT(h.get<SpriteRenderer>("Banner").bounds().max().y, Camera::kDesignHalfHeight);
  const Box next = h.get<BoxCollider>("NEXT").bounds();
  EXPECT_GT(next.min().x, -2.8f);
  EXPECT_LT(next.max().x, 2.8f);
  EXPECT_TRUE(h.errors().empty()) << h.errors().front();
}

TEST_F(Station5, TheIdleHintPointsAtWhatIsOfferedNow) {
  ASSERT_TRUE(drop("lemon1"));
  ASSERT_TRUE(h.until([&] { return draggable("lemon2"); }, 10));
  // Left alone: the hint finger comes to rest on lemon 2, not on lemon 3 or a bowl.
  auto& finger = h.get<SpriteRenderer>("finger");
  ASSERT_TRUE(h.until([&] { return finger.visible(); }, 10));
  EXPECT_TRUE(test::near(h.pos("finger") + Vec3{0, 0.71f, 0}, h.pos("lemon2"), 0.01f));
}

TEST_F(Station5, TheControllersLemoSqueezesTheLemonDroppedLast) {
  GameManager::Instance().lmo = 1;
  h.engine().findBehaviour<SceneFive>("SceneFive").lemo();
  h.seconds(0.3);
  EXPECT_EQ(h.sprite("lemon1"), "lemon_squeeze1");
  EXPECT_EQ(h.sprite("lemon2"), "lemon");
}

TEST(Station5Failures, AMissingJuiceStopsThatSqueezeOnlyAndTheGameGoesOn) {
  Headless h;
  h.loadScene("Scene5");
  h.frame();
  h.engine().destroy(h.obj("lm1"));
  h.frame();
  h.drag("lemon1", "blender");
  h.seconds(3);
  // The squeeze stopped where it needed the juice: the first look shows, lemon 2 is not offered.
  EXPECT_EQ(h.sprite("lemon1"), "lemon_squeeze1");
  EXPECT_EQ(h.obj("lemon2").tryGet<Drag>(), nullptr);
  ASSERT_EQ(h.errors().size(), 1u);
  EXPECT_NE(h.errors()[0].find("\"lm1\""), std::string::npos) << h.errors()[0];
  EXPECT_EQ(h.engine().sceneName(), "Scene5");
}

}  // namespace
}  // namespace snack
