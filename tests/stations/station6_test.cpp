// Station 6, assembly, on its real scene: the opening screen, the four holes, and the two spoons
// each filling the four shells in turn from their bowls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "shell/game_manager.hpp"
#include "shell/idle_hint.hpp"
#include "stations/drag.hpp"
#include "stations/station6.hpp"
#include "support/headless.hpp"

namespace snack {
namespace {

using test::Headless;

constexpr double kEps = 1e-6;
constexpr const char* kHoles[] = {"p1", "p2", "p3", "p4"};

struct Station6 : ::testing::Test {
  Headless h;
  Station6() {
    h.engine().setTraceChannels({"sound", "particles"});
    h.loadScene("Scene6");
    h.frame();
  }

  bool draggable(const char* name) const { return h.obj(name).tryGet<Drag>() != nullptr; }
  bool open(const char* name) const { return h.get<BoxCollider>(name).enabled(); }
  int order(const char* name) const { return h.get<SpriteRenderer>(name).order(); }
  Vec3 scale(const char* name) const { return h.obj(name).transform().localScale(); }
  float tilt(const char* name) const { return h.obj(name).transform().localEuler().z; }
  int openShells() const {
    int n = 0;
    for (const char* s : kShells) n += open(s) ? 1 : 0;
    return n;
  }
  void until(double t) { h.until([&] { return h.time() > t + kEps; }, 120); }
  double firstFrame(const std::function<bool()>& pred, double limit = 30) {
    return h.until(pred, limit) ? h.time() - Headless::kFrame : -1;
  }

  /// Ok, then the holes `holes` tapped in that order.
  void opened(std::initializer_list<const char*> holes = {"p1", "p2", "p3", "p4"}) {
    h.tap("Ok");
    h.seconds(2);  // the shells have pulsed
    for (const char* hole : holes) {
      h.tap(hole);
      h.seconds(1.2);  // each burst ends before the next
    }
  }
  /// Drags `spoon` to `target`; the time of the frame in which `line` was logged, if it was.
  /// The filling spoon's whole cycle: four scoops, each into the shell whose turn it is.
  void fillEveryShellWithTheFillingSpoon() {
    for (int k = 1; k <= 4; ++k) {
      ASSERT_TRUE(h.until([&] { return draggable("spoon1") && open("bowl"); }, 10));
      ASSERT_TRUE(drop("spoon1", "bowl", "in bowl"));
      ASSERT_TRUE(h.until([&] { return draggable("spoon1") && open(kShells[k - 1]); }, 10));
      ASSERT_TRUE(drop("spoon1", kShells[k - 1], "in puri"));
    }
  }
  std::optional<double> drop(const char* spoon, const char* target, const char* line) {
    const std::size_t mark = h.lines().size();
    h.drag(spoon, target, 0.5);
    for (std::size_t i = mark; i < h.lines().size(); ++i)
      if (h.lines()[i].text == line) return h.lines()[i].time;
    return std::nullopt;
  }
};

TEST_F(Station6, OkTakesTheOpeningScreenAwayAndOpensTheHoles) {
  EXPECT_TRUE(h.obj("Tap").activeSelf());
  for (const char* hole : kHoles) {
    EXPECT_FALSE(open(hole)) << hole;
    EXPECT_FALSE(h.get<SpriteRenderer>(hole).visible()) << hole;
  }
  EXPECT_FALSE(open("bowl"));
  EXPECT_EQ(openShells(), 0);
  EXPECT_TRUE(draggable("spoon1"));

  h.tap("Ok");
  const double t0 = h.time() - Headless::kFrame;  // the button fires on the lift
  EXPECT_FALSE(h.get<ToolkitButton>("Ok").enabled());
  const double gone = firstFrame([&] { return !h.obj("Tap").activeSelf(); });
  EXPECT_NEAR(gone, t0 + 0.4, 1e-4);
  EXPECT_NEAR(*h.eventTime("group 1"), t0 + 0.4, 1e-4);
  for (const char* hole : kHoles) EXPECT_TRUE(open(hole)) << hole;
  EXPECT_FALSE(open("bowl"));  // only the fourth hole opens it
}

TEST_F(Station6, EachHoleOpensOnceAndEveryTapAddsTwoToTheCount) {
  opened({});
  struct Hole {
    const char* name;
    bool Tap_colider::*flag;
  } const holes[] = {{"p3", &Tap_colider::k}, {"p1", &Tap_colider::i}, {"p4", &Tap_colider::l},
                     {"p2", &Tap_colider::j}};
  int n = 0;
  for (const Hole& hole : holes) {
    SCOPED_TRACE(hole.name);
    const std::size_t mark = h.lines().size();
    h.seconds(1.2);  // the last burst is over
    const double t = h.time();
    h.tap(hole.name);
    n += 2;
    EXPECT_EQ(Tap_colider::n, n);
    EXPECT_EQ(h.texts().back(), std::to_string(n));
    EXPECT_TRUE(h.get<SpriteRenderer>(hole.name).visible());
    EXPECT_FALSE(open(hole.name));
    EXPECT_TRUE(h.get<Tap_colider>(hole.name).*hole.flag);
    EXPECT_TRUE(test::near(h.pos("p_btn_1"), h.pos(hole.name)));
    EXPECT_TRUE(h.eventAfter("sound eg", t));
    EXPECT_TRUE(h.eventAfter("particles p_btn_1", t));
    // Tapped again: its touch area is off, nothing happens.
    const std::size_t after = h.lines().size();
    h.tap(hole.name);
    EXPECT_EQ(Tap_colider::n, n);
    EXPECT_EQ(h.lines().size(), after);
    EXPECT_GT(after, mark);
  }
}

TEST_F(Station6, TheFourthHoleOpensTheFillingBowlWhateverTheOthers) {
  opened({"p4"});
  EXPECT_TRUE(open("bowl"));
  EXPECT_TRUE(h.eventTime("group 26"));
  EXPECT_EQ(Tap_colider::n, 2);
  // The other holes still wait, and the filling spoon can already scoop.
  for (const char* hole : {"p1", "p2", "p3"}) EXPECT_TRUE(open(hole)) << hole;
  EXPECT_TRUE(drop("spoon1", "bowl", "in bowl"));
}

/// Both spoons, the whole cycle each: scoop k from the bowl, fill shell k, for k = 1..4.
TEST_F(Station6, EachSpoonFillsTheFourShellsInTurnFromItsBowl) {
  opened();
  GameManager& gm = GameManager::Instance();
  for (const SpoonNames* s : {&kFillingSpoon, &kWaterSpoon}) {
    SCOPED_TRACE(s->spoon);
    ASSERT_TRUE(h.until([&] { return draggable(s->spoon) && open(s->source) && h.pos(s->spoon).x < 2.8f; }, 10));
    h.seconds(1.5);  // until it has stopped sliding in
    const Vec3 point = h.pos(s->point);
    for (int k = 1; k <= 4; ++k) {
      SCOPED_TRACE(k);
      const char* shell = kShells[k - 1];
      // The scoop.
      const auto td = drop(s->spoon, s->source, "in bowl");
      ASSERT_TRUE(td);
      EXPECT_EQ(gm.bl, k);
      EXPECT_EQ(gm.p, k - 1);
      EXPECT_FALSE(draggable(s->spoon));
      EXPECT_FALSE(open(s->source));
      EXPECT_EQ(order(s->spoon), 3);
      until(*td + 0.4);
      EXPECT_NEAR(h.eventAfter("sound pop", *td).value_or(-1), *td + 0.1, 1e-4);
      EXPECT_TRUE(test::near(h.pos(s->spoon), point));
      EXPECT_FLOAT_EQ(tilt(s->spoon), 18);
      until(*td + 0.5);
      EXPECT_NEAR(scale(s->level).x, kLevelAfterScoop[k - 1], 1e-6);
      until(*td + 1.5);
      EXPECT_NEAR(scale(s->load).x, 1, 1e-6);
      EXPECT_NEAR(h.eventAfter("particles p_btn_1", *td).value_or(-1), *td + 1.5, 1e-4);
      EXPECT_EQ(openShells(), 0);
      EXPECT_FALSE(draggable(s->spoon));
      EXPECT_NEAR(firstFrame([&] { return draggable(s->spoon); }), *td + 2.2, 1e-4);
      EXPECT_FLOAT_EQ(tilt(s->spoon), 0);
      EXPECT_EQ(order(s->spoon), 23);
      EXPECT_TRUE(open(shell));
      EXPECT_EQ(openShells(), 1);
      EXPECT_EQ(gm.p, k == 4 ? 3 : k);
      // The fill.
      const auto tf = drop(s->spoon, shell, "in puri");
      ASSERT_TRUE(tf);
      EXPECT_FALSE(draggable(s->spoon));
      EXPECT_TRUE(test::near(h.pos("p_btn_1"), h.pos(s->fills[k - 1])));
      until(*tf + 0.4);
      EXPECT_TRUE(test::near(h.pos(s->spoon), kShellFillPoints[k - 1]));
      until(*tf + 0.5);
      EXPECT_NEAR(scale(s->fills[k - 1]).x, 1, 1e-6);
      until(*tf + 0.9);
      EXPECT_NEAR(scale(s->load).x, 0, 1e-6);
      const double back = firstFrame([&] { return draggable(s->spoon); });
      EXPECT_NEAR(back, *tf + 3, 1e-4);
      EXPECT_FALSE(open(shell));
      EXPECT_EQ(openShells(), 0);
      EXPECT_EQ(open(s->source), k < 4);
    }
    // The last shell done: the bowl and the spoon leave, the closing group starts.
    EXPECT_EQ(gm.bl, 0);
    EXPECT_EQ(gm.p, 0);
    EXPECT_TRUE(h.eventTime(std::string("group ") + s->closing));
    h.seconds(1.6);
    EXPECT_NEAR(h.pos(s->source).x, 10, 1e-4);
    EXPECT_NEAR(h.pos(s->spoon).x, 10, 1e-4);
  }
  for (int k = 1; k <= 4; ++k) {
    EXPECT_NEAR(scale(kFillingSpoon.fills[k - 1]).x, 1, 1e-6);
    EXPECT_NEAR(scale(kWaterSpoon.fills[k - 1]).x, 1, 1e-6);
  }
  EXPECT_EQ(h.errors(), std::vector<std::string>{});
}

TEST_F(Station6, OnlyTheOpenShellTakesTheSpoonAndAMissSpringsBack) {
  opened();
  const Vec3 rest = h.pos("spoon1");
  // Nothing is open yet but the bowl: over a shell the spoon is only carried, then comes back.
  h.drag("spoon1", "puri1", 0.5);
  EXPECT_FALSE(h.has("in puri"));
  EXPECT_TRUE(test::near(h.pos("spoon1"), rest));
  ASSERT_TRUE(drop("spoon1", "bowl", "in bowl"));
  ASSERT_TRUE(h.until([&] { return draggable("spoon1"); }, 5));
  // Shell 1 is open, shell 2 is not: the spoon passes over shell 2 untaken.
  const Vec3 scooped = h.pos("spoon1");
  h.drag("spoon1", "puri2", 0.5);
  EXPECT_FALSE(h.has("in puri"));
  EXPECT_TRUE(test::near(h.pos("spoon1"), scooped));
  EXPECT_TRUE(drop("spoon1", "puri1", "in puri"));
}

// The order of the shells is fixed, so the one whose turn it is shows itself: from the scoop
// until it is filled it swells and settles (the others stand still), then it stands at its own
// size again; the hint finger points at it.
TEST_F(Station6, TheShellWhoseTurnItIsPulsesUntilFilled) {
  opened();
  const Vec3 own = scale("puri2");
  auto swells = [&](const char* shell) {
    float most = 0;
    for (int i = 0; i < 60; ++i) {
      most = std::max(most, scale(shell).x / own.x);
      h.frame();
    }
    return most;
  };
  for (int k = 1; k <= 2; ++k) {
    SCOPED_TRACE(k);
    ASSERT_TRUE(h.until([&] { return draggable("spoon1") && open("bowl"); }, 10));
    ASSERT_TRUE(drop("spoon1", "bowl", "in bowl"));
    ASSERT_TRUE(h.until([&] { return draggable("spoon1") && open(kShells[k - 1]); }, 10));
    EXPECT_GT(swells(kShells[k - 1]), 1.05f);
    for (const char* other : kShells) {
      if (other == kShells[k - 1]) continue;
      EXPECT_EQ(scale(other), own) << other;
    }
    ASSERT_TRUE(drop("spoon1", kShells[k - 1], "in puri"));
    h.seconds(1);
    EXPECT_EQ(scale(kShells[k - 1]), own);
  }
  // Left alone with the spoon loaded, the hint finger goes to the open shell.
  ASSERT_TRUE(h.until([&] { return draggable("spoon1") && open("bowl"); }, 10));
  ASSERT_TRUE(drop("spoon1", "bowl", "in bowl"));
  ASSERT_TRUE(h.until([&] { return draggable("spoon1") && open("puri3"); }, 10));
  const Vec3 shell = h.pos("puri3");
  const auto& hint = h.get<IdleHint>("finger");
  ASSERT_TRUE(h.until([&] { return hint.showing(); }, 20));
  h.seconds(IdleHint::kRest + IdleHint::kGlide);
  const Vec3 tip = h.pos("finger") + hint.tip;
  EXPECT_LT(std::abs(tip.x - shell.x) + std::abs(tip.y - shell.y), 0.8f);
}

TEST_F(Station6, TheSpoonCannotBeGrabbedWhileItWorks) {
  opened();
  const auto td = drop("spoon1", "bowl", "in bowl");
  ASSERT_TRUE(td);
  until(*td + 1);
  const Vec3 at = h.pos("spoon1");
  h.drag("spoon1", "puri1", 0.5);  // ends before the spoon is back at 2.2 s
  EXPECT_TRUE(test::near(h.pos("spoon1"), at));
  EXPECT_FALSE(h.has("in puri"));
}

/// Station 6 entered anew: Ok, then the last hole, which opens the filling bowl.
void enterAndOpenTheBowl(Headless& h) {
  h.loadScene("Scene6");
  h.frame();
  h.tap("Ok");
  h.seconds(0.5);
  h.tap("p4");
}

// bl and p live in the game state: a visit left mid-cycle goes on from there, and what station 5
// left in bl changes nothing, since every scoop sets it.

TEST(Station6Entry, TheFirstScoopOfAVisitIsScoopPPlusOne) {
  struct Case {
    int bl, p;
    int scoop;  // the scoop the first drop makes
  } const cases[] = {{0, 0, 1}, {5, 0, 1}, {2, 2, 3}, {3, 2, 3}, {4, 3, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "bl " << c.bl << ", p " << c.p);
    Headless h;
    GameManager::Instance().bl = c.bl;
    GameManager::Instance().p = c.p;
    enterAndOpenTheBowl(h);
    h.drag("spoon1", "bowl", 0.5);
    ASSERT_TRUE(h.has("in bowl"));
    EXPECT_EQ(GameManager::Instance().bl, c.scoop);
    h.seconds(2.5);
    EXPECT_NEAR(h.obj("Mixing_layer").transform().localScale().x, kLevelAfterScoop[c.scoop - 1], 1e-6);
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(h.get<BoxCollider>(kShells[k - 1]).enabled(), k == c.scoop) << k;
    EXPECT_EQ(GameManager::Instance().p, c.scoop == 4 ? 3 : c.scoop);
  }
}

TEST(Station6Entry, AVisitLeftMidCycleGoesOnFromWhereItStopped) {
  Headless h;
  enterAndOpenTheBowl(h);
  h.drag("spoon1", "bowl", 0.5);
  h.seconds(2.5);
  h.drag("spoon1", "puri1", 0.5);
  h.seconds(3.5);
  h.drag("spoon1", "bowl", 0.5);
  h.seconds(2.5);  // scoop 2 answered: shell 2 open
  ASSERT_EQ(GameManager::Instance().p, 2);
  h.loadScene("Scene6");  // left, and come back
  h.frame();
  EXPECT_EQ(GameManager::Instance().bl, 2);
  h.tap("Ok");
  h.seconds(0.5);
  h.tap("p4");
  h.drag("spoon1", "bowl", 0.5);
  EXPECT_EQ(GameManager::Instance().bl, 3);
  h.seconds(2.5);
  EXPECT_TRUE(h.get<BoxCollider>("puri3").enabled());
}

TEST(Station6Entry, AScoopWithPOutOfRangeOnlyLogs) {
  Headless h;
  GameManager::Instance().p = 4;
  enterAndOpenTheBowl(h);
  const Vec3 rest = h.pos("spoon1");
  h.drag("spoon1", "bowl", 0.5);
  EXPECT_TRUE(h.has("in bowl"));
  EXPECT_TRUE(h.obj("spoon1").tryGet<Drag>());  // nothing else happened
  EXPECT_TRUE(test::near(h.pos("spoon1"), rest));
  EXPECT_TRUE(h.get<BoxCollider>("bowl").enabled());
  EXPECT_EQ(GameManager::Instance().bl, 0);
}

TEST_F(Station6, TheIdleHintShowsTheWaterSpoonOnceTheFillingSpoonHasGone) {
  opened();
  fillEveryShellWithTheFillingSpoon();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(h.until([&] { return draggable("spoon2") && h.pos("spoon2").x < 2.8f; }, 10));
  ASSERT_TRUE(drop("spoon2", "BOWL-1", "in bowl"));
  ASSERT_TRUE(h.until([&] { return draggable("spoon2") && open("puri1"); }, 10));
  // The filling spoon, slid out with its Drag, is no step: the hint comes to the water spoon.
  ASSERT_TRUE(h.until([&] { return h.get<SpriteRenderer>("finger (2)").visible(); }, 12));
  h.frame();
  const Vec3 finger = h.pos("finger (2)"), spoon = h.pos("spoon2");
  EXPECT_LT(std::abs(finger.x - spoon.x), 1.5f);
  EXPECT_LT(std::abs(finger.y - spoon.y), 2.0f);
}

TEST_F(Station6, ThePlateGoesOnIntoTheFinalScreen) {
  GameObject* plates = h.tryObj("plates");
  ASSERT_NE(plates, nullptr);
  h.engine().call(h.get<ToolkitButton>("NEXT").onTap);
  h.seconds(3.5);
  EXPECT_EQ(h.engine().sceneName(), "LastScene");
  EXPECT_NE(h.tryObj("plates"), nullptr);
  EXPECT_NE(h.tryObj("puri4"), nullptr);
}

// Caught as it slides away after its fourth shell and let go on screen, the filling spoon is
// empty: the water spoon's open shell does not take it, and the water spoon still fills it.
TEST_F(Station6, TheEmptyFillingSpoonCaughtOnItsWayOutTakesNoShell) {
  opened();
  fillEveryShellWithTheFillingSpoon();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(h.until([&] { return draggable("spoon1"); }, 10));
  h.seconds(0.6);  // on its way out
  const Vec3 caught = h.pos("spoon1");
  h.press(caught);
  h.seconds(1.5);  // held until the slide is over
  h.release();
  ASSERT_TRUE(test::near(h.pos("spoon1"), caught));  // back where it was caught, in view
  ASSERT_TRUE(h.until([&] { return draggable("spoon2") && h.pos("spoon2").x < 2.8f; }, 10));
  h.seconds(1.5);
  ASSERT_TRUE(drop("spoon2", "BOWL-1", "in bowl"));
  ASSERT_TRUE(h.until([&] { return draggable("spoon2") && open("puri1"); }, 10));
  h.clearLog();
  h.drag("spoon1", kShellFillPoints[0], 0.5);  // its bowl right over the shell
  EXPECT_FALSE(h.has("in puri"));
  EXPECT_TRUE(open("puri1"));
  EXPECT_TRUE(drop("spoon2", "puri1", "in puri"));
}

// The plate is kept alive for the final screen only: home drops it, so it never reaches the
// menu (nor piles up, one more each visit).
TEST_F(Station6, HomeDropsThePlateMadeForTheFinalScreen) {
  h.engine().call(h.get<ToolkitButton>("Home").onTap);
  h.frame();
  // Until the screen changes the plate is still there: a tap on Ok or a shell in the button's
  // half second finds its holes and shells.
  EXPECT_NE(h.tryObj("plates"), nullptr);
  h.tap("Ok");
  h.seconds(0.4);
  h.tap("p1");
  EXPECT_EQ(h.errors(), std::vector<std::string>{});
  h.seconds(1);
  EXPECT_EQ(h.loads(), (std::vector<std::string>{"Scene6", "Loading1"}));
  EXPECT_EQ(h.tryObj("plates"), nullptr);
}

}  // namespace
}  // namespace snack
