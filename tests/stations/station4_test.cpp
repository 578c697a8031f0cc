// Station 4, filling, on its real scene: the four small bowls, the blender and the finish.
#include <gtest/gtest.h>

#include <algorithm>

#include "shell/idle_hint.hpp"
#include "stations/drag.hpp"
#include "support/headless.hpp"

namespace snack {
namespace {

using test::Headless;

struct Bowl {
  const char* bowl;
  const char* content;
  const char* particles;
  const char* layer;
  const char* group;
};
constexpr Bowl kBowls[] = {{"chany bowl", "chnay", "chnay_par", "chnay_layer", "group 3"},
                           {"masla bowl", "masla", "masla_par", "masla_layer", "group 4"},
                           {"zera bowl", "zera", "zera_par", "zera_layer", "group 5"},
                           {"tomato bowl", "tomato", "tomato_par", "tomato_layer", "group 6"}};

struct Station4 : ::testing::Test {
  Headless h;
  Station4() {
    h.engine().setTraceChannels({"sound", "particles"});
    h.loadScene("Scene4");
    h.frame();
  }
  float scaleX(const char* name) const { return h.obj(name).transform().localScale().x; }
  float tilt(const char* name) const { return h.obj(name).transform().localEuler().z; }
  static constexpr double kEps = 1e-6;
};

TEST_F(Station4, EveryBowlPoursOnItsTimeline) {
  const Vec3 e = h.pos("E");
  for (const Bowl& b : kBowls) {
    SCOPED_TRACE(b.bowl);
    h.clearLog();
    const Vec3 home = h.pos(b.bowl);
    h.press(b.bowl);
    // One frame per step toward the big bowl until the drop, which comes during the drag.
    const Vec3 to = h.pos("bowl");
    for (int i = 1; i <= 30 && !h.has("in bowl"); ++i) h.move(home + (to - home) * (static_cast<float>(i) / 30));
    ASSERT_TRUE(h.has("in bowl"));
    const double t0 = *h.timeOf("in bowl");
    EXPECT_EQ(h.obj(b.bowl).tryGet<Drag>(), nullptr);
    h.frame();
    h.release();  // no Drag any more: not put back
    EXPECT_GT(h.pos(b.bowl).y, home.y + 0.5f);

    auto at = [&](double s) { h.until([&] { return h.time() > t0 + s + kEps; }, 10); };
    EXPECT_NEAR(*h.eventAfter("particles " + std::string(b.particles), t0), t0, kEps);
    EXPECT_NEAR(*h.eventAfter(b.group, t0), t0, kEps);
    at(0.1);
    EXPECT_NEAR(*h.eventAfter("sound pop", t0), t0 + 0.1, kEps);
    at(0.3);
    EXPECT_NEAR(tilt(b.bowl), 60, 1e-4);
    at(0.4);
    EXPECT_TRUE(test::near(h.pos(b.bowl), e));
    at(0.5);
    EXPECT_NEAR(*h.eventAfter("sound add_powder", t0), t0 + 0.5, kEps);
    EXPECT_NEAR(scaleX(b.content), 1, 1e-5);  // empties from here on
    at(1.0);
    EXPECT_NEAR(scaleX(b.layer), 0, 1e-5);  // fills from here on
    at(2.5);
    EXPECT_NEAR(scaleX(b.content), 0, 1e-5);
    EXPECT_FALSE(h.eventAfter("particles p_btn_1", t0).has_value());
    at(3.0);
    const Vec3 layer = h.obj(b.layer).transform().localScale();
    EXPECT_TRUE(test::near(layer, {1, 1, 0}, 1e-5f));
    EXPECT_NEAR(*h.eventAfter("particles p_btn_1", t0), t0 + 3.0, kEps);
    EXPECT_NEAR(*h.eventAfter("sound item2 (1)", t0), t0 + 3.0, kEps);
    EXPECT_NEAR(tilt(b.bowl), 60, 1e-4);
    at(3.5);
    EXPECT_NEAR(tilt(b.bowl), 0, 1e-4);
    at(3.9);
    EXPECT_NEAR(h.pos(b.bowl).x, e.x, 1e-4);  // still at the pour point
    at(4.9);
    EXPECT_NEAR(h.pos(b.bowl).x, 8, 1e-4);
    EXPECT_TRUE(h.errors().empty()) << h.errors().front();
  }
}

TEST_F(Station4, TheBowlsPourInAnyOrderAndEachOnlyOnce) {
  const std::vector<std::vector<int>> orders = {{2, 0, 3, 1}, {3, 2, 1, 0}, {1, 3, 0, 2}};
  for (const auto& order : orders) {
    SCOPED_TRACE(order[0]);
    Headless fresh;
    fresh.loadScene("Scene4");
    fresh.frame();
    for (int i : order) {
      const Bowl& b = kBowls[i];
      fresh.drag(b.bowl, "bowl");
      fresh.seconds(0.2);
      fresh.drag(b.bowl, fresh.pos("bowl") + Vec3{0.1f, 0, 0});  // a second try: nothing left to drag
    }
    fresh.seconds(5);
    const auto texts = fresh.texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "in bowl"), 4);
    for (const Bowl& b : kBowls) {
      EXPECT_EQ(fresh.eventTimes(b.group).size(), 1u) << b.group;
      EXPECT_TRUE(test::near(fresh.obj(b.layer).transform().localScale(), {1, 1, 0}, 1e-5f)) << b.layer;
      EXPECT_NEAR(fresh.pos(b.bowl).x, 8, 1e-4) << b.bowl;
    }
    // The groups came in the order the bowls were poured.
    for (std::size_t k = 1; k < order.size(); ++k)
      EXPECT_LT(fresh.eventTimes(kBowls[order[k - 1]].group)[0], fresh.eventTimes(kBowls[order[k]].group)[0]);
    EXPECT_TRUE(fresh.errors().empty());
  }
}

TEST_F(Station4, ABowlLetGoOutsideTheBigBowlJumpsBackAndCanBeDraggedAgain) {
  const Vec3 start = h.pos("masla bowl");
  const Box box = h.get<SpriteRenderer>("bowl").bounds();
  // Just left of the big bowl: no pour.
  h.drag("masla bowl", Vec3{box.min().x - 0.02f, box.center.y, 0});
  EXPECT_FALSE(h.has("in bowl"));
  EXPECT_TRUE(test::near(h.pos("masla bowl"), start));
  ASSERT_NE(h.obj("masla bowl").tryGet<Drag>(), nullptr);
  h.drag("masla bowl", "bowl");
  EXPECT_TRUE(h.has("in bowl"));
  EXPECT_EQ(h.obj("masla bowl").tryGet<Drag>(), nullptr);
}

TEST_F(Station4, TheBlenderStaysInItsBoxAndWorksWithoutADropTest) {
  // The big bowl moved far away: there is no drop test, the blend runs anyway.
  h.obj("bowl").setPosition({-20, 0, 0});
  const Vec3 start = h.pos("Blender");
  h.press("Blender");
  struct Case {
    Vec3 pointer;
    Vec3 expected;
  };
  const Case cases[] = {
      {{10, 0.1f, 0}, {2.484422f, 0.1f, 0}},     // far right: on the box's right edge
      {{-10, 10, 0}, {0.14f, 0.2367185f, 0}},    // up and left
      {{10, -10, 0}, {2.484422f, -0.1f, 0}},     // down and right
      {{1.0f, 0.05f, 0}, {1.0f, 0.05f, 0}},      // inside: followed as it is
  };
  for (const Case& c : cases) {
    h.move(c.pointer);
    EXPECT_TRUE(test::near(h.pos("Blender"), c.expected)) << c.pointer.x << "," << c.pointer.y;
  }
  EXPECT_TRUE(h.has("in bowl"));
  EXPECT_TRUE(h.get<SoundSource>("Mixer (1)").isPlaying());
  EXPECT_TRUE(h.get<SpriteAnimator>("Mixing_layer").isPlaying());
  EXPECT_EQ(h.get<SpriteRenderer>("blender").order(), 9);
  h.release();
  EXPECT_TRUE(test::near(h.pos("Blender"), start));  // springs back to where it was grabbed
  EXPECT_FALSE(h.has("sound boing"));                // worked in place: letting go is no miss
  EXPECT_TRUE(h.errors().empty());
}

TEST_F(Station4, TheBlendAdvancesOnlyWhileDraggedAndWaitsOnItsFrameAcrossARelease) {
  auto& mix = h.get<SpriteAnimator>("Mixing_layer");
  auto& body = h.get<SpriteAnimator>("blender");
  const Vec3 start = h.pos("Blender");
  h.seconds(2);
  EXPECT_EQ(h.sprite("Mixing_layer"), "mix1");  // nothing moves before the blender is worked
  EXPECT_FALSE(mix.isPlaying());
  h.press("Blender");
  h.move(Vec3{1.2f, 0, 0});
  h.seconds(1.5);
  EXPECT_TRUE(mix.isPlaying());
  EXPECT_TRUE(body.isPlaying());
  const int frameAtRelease = mix.frame();
  EXPECT_GE(frameAtRelease, 1);
  const std::string spriteAtRelease = h.sprite("Mixing_layer");
  h.release();
  EXPECT_TRUE(mix.paused());
  EXPECT_FALSE(body.isPlaying());
  EXPECT_FALSE(h.get<SoundSource>("Mixer (1)").isPlaying());
  EXPECT_FALSE(h.get<ParticleEffect>("bul").isPlaying());
  EXPECT_TRUE(test::near(h.pos("Blender"), start));
  h.seconds(3);
  EXPECT_EQ(mix.frame(), frameAtRelease);  // frozen
  EXPECT_EQ(h.sprite("Mixing_layer"), spriteAtRelease);
  EXPECT_FALSE(h.has("sound amezing (1)"));
  h.press("Blender");
  h.move(Vec3{1.5f, 0, 0});
  EXPECT_EQ(mix.frame(), frameAtRelease);  // goes on from there, not from the start
  EXPECT_FALSE(mix.paused());
  // The ingredient layers go into the blend, poured or not, and the blend shows in full.
  h.seconds(0.6);
  for (const Bowl& b : kBowls) EXPECT_NEAR(scaleX(b.layer), 0, 1e-5) << b.layer;
  EXPECT_NEAR(scaleX("Mixing_layer"), 1, 1e-5);
}

TEST_F(Station4, TheBlendFinishesOnTheFirstDraggedFrameThatShowsTheFinishedSprite) {
  h.press("Blender");
  h.move(Vec3{1.2f, 0, 0});
  ASSERT_TRUE(h.until([&] { return h.sprite("Mixing_layer") == "mix4"; }, 10));
  EXPECT_FALSE(h.has("sound amezing (1)"));
  EXPECT_FALSE(h.eventTime("group 12").has_value());
  const double t0 = h.time();
  const std::size_t mark = h.events().size();
  h.frame();  // the first drag frame that sees "mix4"
  EXPECT_NEAR(*h.eventAfter("sound amezing (1)", t0), t0, kEps);
  // The three closing groups, in this order, in this frame.
  std::vector<std::string> groups;
  const auto events = h.events();
  for (std::size_t i = mark; i < events.size(); ++i)
    if (events[i].rfind("group ", 0) == 0) groups.push_back(events[i]);
  EXPECT_EQ(groups, (std::vector<std::string>{"group 12", "group 30", "group 50"}));
  for (const char* g : {"group 12", "group 30", "group 50"}) EXPECT_NEAR(*h.eventTime(g), t0, kEps) << g;
  EXPECT_EQ(h.obj("Blender").tryGet<Drag>(), nullptr);
  EXPECT_TRUE(h.get<SpriteAnimator>("Mixing_layer").paused());
  EXPECT_FALSE(h.get<SpriteAnimator>("blender").isPlaying());
  EXPECT_FALSE(h.get<ParticleEffect>("bul").isPlaying());
  EXPECT_FALSE(h.get<SoundSource>("Mixer (1)").isPlaying());
  const Vec3 atFinish = h.pos("Blender");
  h.release();  // no Drag any more: no spring back
  EXPECT_TRUE(test::near(h.pos("Blender"), atFinish));
  h.until([&] { return h.time() > t0 + 1.5 + kEps; });
  EXPECT_NEAR(h.pos("Blender").x, 8, 1e-4);
  EXPECT_NEAR(h.pos("Blender").y, 2, 1e-4);
  EXPECT_NEAR(*h.eventAfter("particles p_btn_1", t0), t0 + 1.5, kEps);
  EXPECT_EQ(h.sprite("Mixing_layer"), "mix4");
  // NEXT has come into reach.
  h.seconds(2);
  EXPECT_TRUE(test::near(h.pos("NEXT"), {1.2f, -4.0f, 0}));
  EXPECT_TRUE(h.errors().empty());
}

// Left alone, the hint finger shows the next thing to do: the first bowl not yet poured, and
// once all four are in, the blender over the big bowl.
TEST_F(Station4, TheIdleHintRestsOnTheNextBowlAndThenOnTheBlender) {
  struct Case {
    std::vector<const char*> poured;
    const char* next;
  };
  const Case cases[] = {{{}, "chany bowl"},
                        {{"chany bowl", "zera bowl"}, "masla bowl"},
                        {{"tomato bowl", "masla bowl", "chany bowl"}, "zera bowl"},
                        {{"tomato bowl", "masla bowl", "chany bowl", "zera bowl"}, "Blender"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.next);
    Headless fresh;
    fresh.loadScene("Scene4");
    fresh.frame();
    for (const char* bowl : c.poured) fresh.drag(bowl, "bowl");
    const Vec3 tip = fresh.get<IdleHint>("finger").tip;
    // The first showing rests on the item before it glides.
    ASSERT_TRUE(fresh.until([&] { return fresh.get<SpriteRenderer>("finger").visible(); }, 6));
    fresh.frame();
    const Vec3 next = fresh.pos(c.next);
    EXPECT_TRUE(test::near(fresh.pos("finger") + tip, next, 1e-3f));
    EXPECT_TRUE(fresh.errors().empty());
  }
}

TEST_F(Station4, TheMasherComesInOnlyOnceAllFourBowlsAreIn) {
  // Out of reach at the start, so the child cannot blend an empty bowl.
  EXPECT_GT(h.pos("Blender").x, Camera::kDesignHalfWidth + 1);
  for (const char* bowl : {"tomato bowl", "chany bowl", "masla bowl"}) {
    h.drag(bowl, "bowl");
    h.seconds(0.5);
  }
  h.seconds(4);
  EXPECT_FALSE(h.eventTime("group masher_in"));
  EXPECT_GT(h.pos("Blender").x, Camera::kDesignHalfWidth + 1);
  h.clearLog();
  h.drag("zera bowl", "bowl");
  ASSERT_TRUE(h.timeOf("in bowl"));
  const double dropped = *h.timeOf("in bowl");
  h.seconds(4.2);
  // Its layer is full 3 s after the drop; the masher slides in over the next 1.1 s.
  EXPECT_NEAR(*h.eventTime("group masher_in"), dropped + 3 + Headless::kFrame, 1e-6);
  EXPECT_TRUE(test::near(h.pos("Blender"), {0.3f, 0.1f, 0}));
  EXPECT_TRUE(h.errors().empty());
}

// Made for small fingers: what the child drags and drops on is at least 1.1 world units
// across on its shorter side, and lies inside the design area once it is offered (the masher
// after the four bowls).
TEST_F(Station4, ItemsAndDropBoxesAreLargeEnoughAndInReach) {
  h.obj("Blender").setPosition({0.3f, 0.1f, 0});
  struct Case {
    const char* name;
    bool touchArea;  // false: the drop box is the sprite bounds
  };
  const Case cases[] = {{"chany bowl", true}, {"masla bowl", true}, {"zera bowl", true},
                        {"tomato bowl", true}, {"Blender", true},   {"bowl", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Box b = c.touchArea ? h.get<BoxCollider>(c.name).bounds() : h.get<SpriteRenderer>(c.name).bounds();
    EXPECT_GE(std::min(b.extents.x, b.extents.y) * 2, 1.1f);
    EXPECT_GE(b.min().x, -Camera::kDesignHalfWidth);
    EXPECT_LE(b.max().x, Camera::kDesignHalfWidth);
    EXPECT_GE(b.min().y, -Camera::kDesignHalfHeight);
    EXPECT_LE(b.max().y, Camera::kDesignHalfHeight);
  }
}

}  // namespace
}  // namespace snack
