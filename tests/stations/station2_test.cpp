// Station 2, rolling and cutting, on its real scene: the pin's line, the growth that runs only
// while the pin works the dough, the pin's exit, the cutting step scene data opens, and the cuts.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/motion/argtween.hpp"
#include "shell/game_manager.hpp"
#include "stations/drag.hpp"
#include "stations/station2.hpp"
#include "support/headless.hpp"

namespace snack {
namespace {

using test::Headless;

constexpr double kEps = 1e-6;
constexpr Vec3 kOverDough{0.07f, -2.4f, 0};
constexpr Vec3 kBesideDough{0.07f, -1.45f, 0};  // the pin's own place, above the dough's box

void startStation2(Headless& h) {
  GameManager::Instance().tool = 0;
  h.engine().setTraceChannels({"sound", "particles"});
  h.loadScene("Scene2");
  h.frame();
}

/// Presses the pin and holds it over the dough for `s` seconds; returns the time of the first
/// frame it worked the dough.
double roll(Headless& h, double s) {
  h.press("rolling");
  h.move(kOverDough);
  const double first = h.time() - Headless::kFrame;
  h.seconds(s - Headless::kFrame);
  return first;
}

struct Station2 : ::testing::Test {
  Headless h;
  Station2() { startStation2(h); }
  float doughScale() { return h.obj("dough4").transform().localScale().x; }
  double roll(double s) { return snack::roll(h, s); }
  std::size_t countLines(const std::string& text) {
    const auto all = h.texts();
    return static_cast<std::size_t>(std::count(all.begin(), all.end(), text));
  }
  std::size_t countEvents(const std::string& text) {
    const auto ev = h.events();
    return static_cast<std::size_t>(std::count(ev.begin(), ev.end(), text));
  }
  /// Rolls the dough out and waits until the cutter can be dragged.
  void openCutting() {
    roll(5);
    h.release();
    ASSERT_TRUE(h.until([&] { return h.obj("dough_tool").tryGet<Drag>() != nullptr; }, 15));
    h.seconds(1.2);  // the cutter's plate has slid into place
  }
  /// Drops the cutter on `line`; returns the time of the drop frame, or nothing when it was not taken.
  std::optional<double> cutterOnto(const std::string& line) {
    h.clearLog();
    h.drag("dough_tool", line, 0.6, true);
    return h.timeOf("in bowl");
  }
  SceneTwo& controller() { return h.engine().findBehaviour<SceneTwo>("SceneTwo"); }
};

TEST_F(Station2, PinRollsOnAFixedLineWithinItsRange) {
  struct Case {
    Vec3 pointer;
    float y;
  } const cases[] = {{{2.5f, -2.0f, 0}, -2.0f},  {{-2.5f, -0.5f, 0}, -1.4f}, {{0.07f, -4.8f, 0}, -3.38f},
                     {{1.0f, -3.38f, 0}, -3.38f}, {{-1.0f, 3.0f, 0}, -1.4f}};
  h.press("rolling");
  for (const Case& c : cases) {
    h.move(c.pointer);
    EXPECT_TRUE(test::near(h.pos("rolling"), {0.07f, c.y, 0})) << c.pointer.x << "," << c.pointer.y;
  }
  h.release();
  EXPECT_TRUE(test::near(h.pos("rolling"), kBesideDough));
}

TEST_F(Station2, DoughGrowsOnlyWhileThePinWorksIt) {
  const float start = doughScale();
  // Held, but beside the dough: nothing grows and nothing sounds.
  h.press("rolling");
  h.move(kBesideDough);
  h.seconds(1.5);
  EXPECT_FLOAT_EQ(doughScale(), start);
  EXPECT_FALSE(h.has("in bowl"));
  // Over the dough: the rolling sound starts and, after 0.6 s, the dough grows.
  h.move(kOverDough);
  EXPECT_TRUE(h.get<SoundSource>("ro").isPlaying());
  EXPECT_FALSE(h.get<PathTween>("rolling").enabled());
  h.seconds(1.5);
  const float grown = doughScale();
  EXPECT_GT(grown, start);
  // Let go: the growth stops where it is, and so does the sound.
  h.release();
  EXPECT_FALSE(h.get<SoundSource>("ro").isPlaying());
  const float paused = doughScale();
  h.seconds(2);
  EXPECT_FLOAT_EQ(doughScale(), paused);
  // The next roll carries it on.
  roll(0.5);
  EXPECT_GT(doughScale(), paused);
  EXPECT_TRUE(h.errors().empty());
}

TEST(Station2Rolling, FirstGrowthEndsAfterItsRunningTimeHoweverTheRollIsBroken) {
  struct Case {
    double firstRoll, pause;  // seconds held over the dough, then let go this long (0: unbroken)
    double expected;          // "rolling " this long after the first frame over the dough
  } const cases[] = {{6, 0, 4.6}, {2, 1.5, 6.1}, {0.3, 3, 7.6}};
  for (const Case& c : cases) {
    Headless h;
    startStation2(h);
    const double first = roll(h, c.firstRoll);
    if (c.pause > 0) {
      h.release();
      h.seconds(c.pause);
      roll(h, 6);
    }
    ASSERT_TRUE(h.timeOf("rolling ")) << c.firstRoll;
    // Neither the frame of the release nor that of the next press advances the paused growth.
    const double slip = c.pause > 0 ? 2 * Headless::kFrame : 0;
    EXPECT_NEAR(*h.timeOf("rolling ") - first, c.expected + slip, 1e-3) << c.firstRoll;
  }
}

TEST_F(Station2, ReleasingThePinPausesEveryTweenButNotTheArgumentTables) {
  GameObject& plate = h.obj("plate1");
  h.engine().tweens().moveX(plate, -2, 10);
  roll(0.5);
  h.release();
  const float plateX = h.pos("plate1").x;
  const Vec3 nextScale = h.obj("NEXT").transform().localScale();
  h.seconds(0.75);  // not a whole number of the pulse's 0.5 s swings
  EXPECT_FLOAT_EQ(h.pos("plate1").x, plateX);
  // The NEXT control's pulse is an argument-table tween: it goes on.
  EXPECT_FALSE(test::near(h.obj("NEXT").transform().localScale(), nextScale, 1e-6f));
}

TEST_F(Station2, PinLeavesOnceWithOneBurstAndTlStopsAtItsFirstLookUpEachTime) {
  roll(6);
  h.release();
  const std::size_t growthTweens = countLines("in bowl");
  ASSERT_GT(growthTweens, 200u);
  h.seconds(7);
  // rolarmove ran once per growth tween; the pin left, and its burst and voice played once.
  EXPECT_EQ(countLines("rolling "), 1u);
  EXPECT_EQ(countEvents("particles p_btn_1"), 1u);
  EXPECT_EQ(countEvents("sound awesome (1)"), 1u);
  EXPECT_EQ(countEvents("sound item2 (1)"), 1u);
  EXPECT_EQ(h.obj("rolling").tryGet<Drag>(), nullptr);
  EXPECT_NEAR(h.pos("rolling").x, 10, 1e-4);
  // Each exit of the pin ends in the griddle routine, which finds no discs here: one error
  // line per exit, and nothing else happens.
  const auto errors = h.errors();
  ASSERT_EQ(errors.size(), growthTweens);
  for (const std::string& e : errors) EXPECT_NE(e.find("\"do2\""), std::string::npos) << e;
}

TEST_F(Station2, SceneDataOpensTheCuttingWhenTheDoughIsFullyRolled) {
  roll(5);
  h.release();
  ASSERT_TRUE(h.until([&] { return h.has("corotatire"); }, 15));
  EXPECT_FLOAT_EQ(doughScale(), 1);
  const double opened = *h.timeOf("corotatire");
  h.seconds(0.99);
  EXPECT_EQ(h.obj("dough_tool").tryGet<Drag>(), nullptr);
  EXPECT_FALSE(h.get<SpriteRenderer>("line1").visible());
  h.frame();
  EXPECT_NEAR(h.time() - Headless::kFrame - opened, 1, 1e-6);
  EXPECT_NE(h.obj("dough_tool").tryGet<Drag>(), nullptr);
  EXPECT_TRUE(h.get<PathTween>("dough_tool").enabled());
  for (const char* line : {"line1", "line2", "line3"}) {
    EXPECT_TRUE(h.get<SpriteRenderer>(line).visible()) << line;
    EXPECT_TRUE(h.get<BoxCollider>(line).enabled()) << line;
  }
  h.seconds(1);
  EXPECT_TRUE(test::near(h.pos("plate2"), {-1.83f, 2.57f, 0}));
  EXPECT_EQ(countLines("corotatire"), 1u);
}

TEST_F(Station2, CutterSnapsOntoTheStripAndCutsItOnTime) {
  openCutting();
  const auto drop = cutterOnto("line2");
  ASSERT_TRUE(drop);
  EXPECT_EQ(GameManager::Instance().tool, 2);
  EXPECT_TRUE(test::near(h.pos("p_btn_1"), h.pos("line2")));
  EXPECT_NEAR(*h.eventTime("sound dianji_hezi (1)"), *drop, kEps);
  h.frame();
  // A 0 s tween: the cutter sits exactly on the strip in the next frame, and the cut begins.
  EXPECT_TRUE(test::near(h.pos("dough_tool"), h.pos("line2"), 1e-6f));
  const double tol = *h.timeOf("tol");
  EXPECT_NEAR(tol, *drop + Headless::kFrame, kEps);
  h.until([&] { return h.time() > tol + 1.5 + kEps; });
  EXPECT_NEAR(*h.eventTime("sound cre"), tol + 0.5, kEps);
  EXPECT_TRUE(controller().y);
  EXPECT_FALSE(controller().x || controller().z);
  EXPECT_EQ(h.sprite("line2"), "dough_disc");
  EXPECT_FALSE(h.get<BoxCollider>("line2").enabled());
  EXPECT_EQ(h.obj("line2").transform().parent(), nullptr);
  ASSERT_TRUE(h.eventAfter("particles p_btn_1", *drop) && h.eventTime("sound cup_faguang (1)"));
  EXPECT_NEAR(*h.eventAfter("particles p_btn_1", *drop), tol + 1.5, kEps);
  EXPECT_NEAR(*h.eventTime("sound cup_faguang (1)"), tol + 1.5, kEps);
  h.seconds(1.5);
  EXPECT_NEAR(*h.eventTime("sound nicely done (1)"), tol + 1.8, kEps);
  // Back on its plate, draggable again.
  EXPECT_TRUE(test::near(h.pos("dough_tool"), h.pos("plate2")));
  EXPECT_NE(h.obj("dough_tool").tryGet<Drag>(), nullptr);
  EXPECT_NEAR(h.obj("dough_tool").transform().localEuler().z, 0, 1e-4);
  EXPECT_TRUE(h.errors().empty());
}

TEST_F(Station2, ACutStripIsNeverTakenAgain) {
  openCutting();
  ASSERT_TRUE(cutterOnto("line1"));
  h.seconds(3);
  const Vec3 home = h.pos("dough_tool");
  EXPECT_FALSE(cutterOnto("line1"));
  EXPECT_TRUE(test::near(h.pos("dough_tool"), home));
  EXPECT_NE(h.obj("dough_tool").tryGet<Drag>(), nullptr);
  EXPECT_EQ(GameManager::Instance().tool, 1);
}

TEST_F(Station2, ThreeCutsInAnyOrderGatherTheStripsAndBringNextIn) {
  // The plate waits beside the stage, not over the window, until the strips go onto it.
  const auto outside = [&] {
    const Box b = h.get<SpriteRenderer>("plate1").bounds();
    return b.min().x > Camera::kStageHalfWidth;
  };
  EXPECT_TRUE(outside());
  openCutting();
  EXPECT_TRUE(outside());
  for (const char* line : {"line3", "line1", "line2"}) {
    ASSERT_TRUE(cutterOnto(line)) << line;
    h.seconds(3);
  }
  EXPECT_TRUE(controller().x && controller().y && controller().z);
  // The cutter is given its Drag once more, even as it slides away with its plate.
  EXPECT_NE(h.obj("dough_tool").tryGet<Drag>(), nullptr);
  h.seconds(4);
  GameObject& plate = h.obj("plate1");
  const std::pair<const char*, Vec3> onPlate[] = {
      {"line1", {0.01f, -0.51f, 0}}, {"line2", {0.54f, 0.55f, 0}}, {"line3", {-0.7f, 0.56f, 0}}};
  for (const auto& [line, local] : onPlate) {
    EXPECT_EQ(h.obj(line).transform().parent(), &plate) << line;
    EXPECT_TRUE(test::near(h.obj(line).transform().localPosition(), local)) << line;
  }
  EXPECT_TRUE(test::near(h.pos("plate1"), {-0.15f, -1.29f, 0}));
  EXPECT_TRUE(test::near(h.obj("NEXT").transform().localPosition(), {2.14f, 2.72f, 0}));
  // The praise shows whole at the top of the design area.
  EXPECT_TRUE(test::near(h.obj("Banner").transform().localScale(), {1, 1, 1}));
  EXPECT_GT(h.pos("Banner").y, 2);
  EXPECT_LT(h.get<SpriteRenderer>("Banner").bounds().max().y, Camera::kDesignHalfHeight);

  EXPECT_NEAR(h.pos("plate2").x, -10, 1e-4);
  EXPECT_NEAR(h.pos("dough1").x, -10, 1e-4);
  EXPECT_NEAR(h.obj("f_board-01").transform().localPosition().y, -10, 1e-4);
  // Everything the child needs next lies inside the design area.
  const Vec3 next = h.pos("NEXT");
  EXPECT_LE(std::abs(next.x) + 1.2f, 2.8f);
  EXPECT_LE(std::abs(next.y) + 0.7f, 5.0f);
  EXPECT_TRUE(h.errors().empty());
}

}  // namespace
}  // namespace snack
