// The catch game's controller: each stage's set-up and clock, items falling after "Ok", the
// pass at the coin target and the fail at time-out, the panels and the rewarded video, the
// replay, the back key and the ways on to the next station. Played on the real "MiniGame" scene.
#include <gtest/gtest.h>

#include <algorithm>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "minigame/catch.hpp"
#include "minigame/harness.hpp"
#include "shell/game_manager.hpp"

namespace snack {
namespace {

using test::Headless;
using test::MiniGameHarness;
using Lines = std::vector<std::string>;

constexpr double kFrame = 1.0 / 60.0;

GameManager& game() { return GameManager::Instance(); }

bool touchable(const GameObject& o) { return o.get<BoxCollider>().enabled(); }

// The catching body stops taking part, so items falling into the basket during a long wait
// for the clock do not change the count.
void noCatching(MiniGameHarness& g) { g.h.get<PhysicsBody>("colider").setEnabled(false); }

// --- set-up, clock text ------------------------------------------------------------------

TEST(MiniGameStart, EachStageShowsItsPanelAndSetsItsClockWhileNothingFalls) {
  struct Row {
    int stage;
    float timer;
    const char* tm;
    const char* mint;
    int mints;
    const char* panel;  // nullptr: none
  };
  const Row rows[] = {
      {1, 40, "40", "00:", 0, "Note"},
      {2, 75, "75", "00:", 0, "Note2"},
      {3, 70, "70", "01:", 1, "Note3"},
      {4, 0, "0", "00:", 0, nullptr},  // no such stage: nothing is set up
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.stage);
    MiniGameHarness g;
    g.load(r.stage);
    coinmove::j = 9;  // left over from an earlier play
    g.h.frame();
    EXPECT_EQ(g.h.texts(), Lines{std::to_string(r.stage)});
    EXPECT_EQ(coinmove::j, 0);
    EXPECT_EQ(minigame::timer, r.timer);
    EXPECT_EQ(minigame::mints, r.mints);
    EXPECT_EQ(g.text("tm"), r.tm);
    EXPECT_EQ(g.text("mint"), r.mint);
    EXPECT_EQ(g.text("text"), "0");
    for (const char* p : {"Note", "Note2", "Note3", "Adspanel1", "Replay1", "Replay2"})
      EXPECT_EQ(g.shown(p), r.panel && std::string(p) == r.panel) << p;
    // Until "Ok" the clock stands and no item is made.
    g.h.seconds(5);
    EXPECT_EQ(minigame::timer, r.timer);
    EXPECT_EQ(g.text("tm"), r.tm);
    EXPECT_TRUE(g.items().empty());
    EXPECT_FALSE(g.controller().t);
    EXPECT_TRUE(g.h.errors().empty()) << g.h.errors().front();
  }
}

TEST(MiniGameStart, EveryStageOfTheTableShowsAPanelOfItsOwnThatOkCloses) {
  std::set<std::string> panels;
  for (const minigame::Stage& st : minigame::stages()) {
    SCOPED_TRACE(st.number);
    MiniGameHarness g;
    g.load(st.number);
    g.h.frame();
    const std::string panel = (g.controller().*st.note).name;
    EXPECT_TRUE(panels.insert(panel).second) << panel << " is another stage's panel";
    EXPECT_TRUE(g.shown(panel));
    EXPECT_EQ(minigame::timer, st.seconds);
    EXPECT_EQ(g.text("tm"), minigame::clockText(st.seconds));
    g.h.tap("Ok");
    EXPECT_FALSE(g.shown(panel));
    ASSERT_TRUE(g.until([&] { return g.controller().t; }, 1));
    EXPECT_TRUE(g.h.errors().empty()) << g.h.errors().front();
  }
}

TEST(MiniGameClock, SecondsAreTheNearestWholeNumberWithTiesToEven) {
  const std::pair<float, const char*> rows[] = {
      {39.5f, "40"}, {38.5f, "38"}, {0.5f, "0"}, {1.5f, "2"}, {0.4f, "0"},
      {9.2f, "9"},   {70, "70"},    {59.51f, "60"}, {0.0001f, "0"},
  };
  for (auto [seconds, text] : rows) EXPECT_EQ(minigame::clockText(seconds), text) << seconds;
}

// --- the play ----------------------------------------------------------------------------

TEST(MiniGamePlay, OkStartsTheClockAndItemsFallFromAboveEvery1_9Seconds) {
  MiniGameHarness g;
  g.load(1, 7);
  g.h.frame();
  g.h.press("Ok");
  g.h.release();
  const double tapped = g.h.time() - kFrame;  // the frame of the release
  EXPECT_FALSE(g.shown("Note"));
  EXPECT_FALSE(g.controller().t);

  // The clock starts 0.3 s after the tap; the first item comes 1 s later, then one every 1.9 s.
  ASSERT_TRUE(g.until([&] { return g.controller().t; }, 1));
  EXPECT_NEAR(g.h.time() - kFrame - tapped, 0.3, 1e-6);
  EXPECT_EQ(minigame::timer, 40.0f);
  const double clockFrom = g.h.time() - kFrame;
  std::set<std::uint64_t> seen;
  std::vector<double> made;
  ASSERT_TRUE(g.until(
      [&] {
        for (GameObject* o : g.items()) {
          if (!seen.insert(o->serial()).second) continue;
          made.push_back(g.h.time() - kFrame - clockFrom);
          // Made at the top in the frame just run; physics moves it from the next frame on.
          EXPECT_FLOAT_EQ(o->position().y, 10.08f);
          // Whole inside the design area's width.
          EXPECT_GE(o->position().x, -2.45f);
          EXPECT_LE(o->position().x, 2.45f);
          EXPECT_EQ(o->transform().parent(), nullptr);
          EXPECT_TRUE(o->tag() == "toy" || o->tag() == "ghose") << o->tag();
        }
        return made.size() >= 4;
      },
      10));
  const std::vector<double> expected = {1.0, 2.9, 4.8, 6.7};
  for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_NEAR(made[k], expected[k], 1e-6) << k;
  // Meanwhile the clock ran: "tm" shows the rounded seconds left.
  EXPECT_NEAR(minigame::timer, 40 - 6.7, 0.02);
  EXPECT_EQ(g.text("tm"), "33");
}

TEST(MiniGamePlay, TheStagePassesInTheFrameAfterTheCounterReachesItsTarget) {
  for (int stage = 1; stage <= 3; ++stage) {
    SCOPED_TRACE(stage);
    MiniGameHarness g;
    g.startPlay(stage);
    g.h.seconds(2);
    const int target = minigame::target(stage);
    g.h.get<TextMesh>("text").setText(std::to_string(target - 1));
    g.h.frame(3);
    EXPECT_FALSE(g.shown("Replay2"));
    EXPECT_TRUE(g.controller().t);

    g.h.get<TextMesh>("text").setText(std::to_string(target));
    g.h.frame();
    EXPECT_TRUE(g.shown("Replay2"));
    EXPECT_FALSE(g.shown("Adspanel1"));
    EXPECT_FALSE(g.controller().t);
    EXPECT_FALSE(touchable(g.h.obj("basket")));
    EXPECT_FALSE(touchable(g.h.obj("colider")));
    // The clock stands and no new item comes; those falling go on falling.
    const float timer = minigame::timer;
    const std::size_t falling = g.items().size();
    ASSERT_GT(falling, 0u);
    const float y = g.items().front()->position().y;
    g.h.seconds(4);
    EXPECT_EQ(minigame::timer, timer);
    EXPECT_LE(g.items().size(), falling);
    if (!g.items().empty() && g.items().front()->position().y > minigame::kGoneBelow) {
      EXPECT_LT(g.items().front()->position().y, y);
    }
  }
}

TEST(MiniGamePlay, StagesOneAndTwoFailWhenTheClockRunsOutBelowTheTarget) {
  struct Row {
    int stage;
    int coins;
    double seconds;  // the clock
  };
  for (const Row& r : {Row{1, 14, 40}, Row{2, 29, 75}}) {
    SCOPED_TRACE(r.stage);
    MiniGameHarness g;
    g.startPlay(r.stage);
    noCatching(g);
    ASSERT_TRUE(g.until([&] { return g.controller().t; }, 1));
    const double from = g.h.time() - kFrame;
    g.h.get<TextMesh>("text").setText(std::to_string(r.coins));
    float before = minigame::timer;
    std::string tmBefore;
    ASSERT_TRUE(g.until(
        [&] {
          if (g.shown("Adspanel1")) return true;
          before = minigame::timer;
          tmBefore = g.text("tm");
          return false;
        },
        r.seconds + 1));
    // The frame in which the clock went below zero, within a frame of the stage's time.
    EXPECT_GE(before, 0.0f);
    EXPECT_LT(minigame::timer, 0.0f);
    EXPECT_NEAR(g.h.time() - kFrame - from, r.seconds, 1.5 * kFrame);
    EXPECT_NEAR(std::stof(g.h.texts().back()), minigame::timer, 1e-6);  // the timer, logged
    // The seconds never show a negative number: they keep their last value.
    EXPECT_EQ(g.text("tm"), "0");
    EXPECT_EQ(tmBefore, "0");
    EXPECT_FALSE(g.shown("Replay2"));
    EXPECT_FALSE(g.controller().t);
    EXPECT_FALSE(touchable(g.h.obj("basket")));
    EXPECT_FALSE(touchable(g.h.obj("colider")));
    const std::size_t falling = g.items().size();
    g.h.seconds(3);
    EXPECT_LE(g.items().size(), falling);  // the spawning has ended
    EXPECT_EQ(g.text("tm"), "0");
  }
}

TEST(MiniGamePlay, ThePlayEndsOnceTheFirstOfTimeOutAndTargetDecides) {
  // The target's coin lands in the frame the clock runs out (the catch comes before the
  // clock's check: a pass), or in the frame after (the time-out came first: a fail, and the
  // late coin changes nothing). Never both panels, never both sounds.
  struct Row {
    int stage;
    int late;  // frames after the time-out's frame that the coin lands
    bool passes;
  };
  for (const Row& r : {Row{1, 0, true}, Row{1, 1, false}, Row{2, 0, true}, Row{2, 1, false}}) {
    SCOPED_TRACE(std::to_string(r.stage) + ", " + std::to_string(r.late) + " frames late");
    MiniGameHarness g;
    g.h.engine().setTraceChannels({"sound"});
    g.startPlay(r.stage);
    noCatching(g);
    ASSERT_TRUE(g.until([&] { return g.controller().t; }, 1));
    const int target = minigame::target(r.stage);
    g.h.get<TextMesh>("text").setText(std::to_string(target - 1));
    // Up to the frame whose clock step goes below zero.
    while (minigame::timer - static_cast<float>(kFrame) >= 0) g.h.frame();
    g.h.frame(r.late);
    g.h.get<TextMesh>("text").setText(std::to_string(target));  // as a catch writes it
    g.h.frame(3);
    EXPECT_EQ(g.shown("Replay2"), r.passes);
    EXPECT_EQ(g.shown("Adspanel1"), !r.passes);
    const auto events = g.h.events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "sound cheer"), r.passes ? 1 : 0);
    EXPECT_EQ(std::count(events.begin(), events.end(), "sound timeup"), r.passes ? 0 : 1);
    g.h.seconds(2);
    EXPECT_EQ(g.shown("Replay2"), r.passes);
  }
}

TEST(MiniGamePlay, StageThreeCountsDownTwoMinutesThenFailsBelowItsTarget) {
  MiniGameHarness g;
  g.startPlay(3);
  noCatching(g);
  ASSERT_TRUE(g.until([&] { return g.controller().t; }, 1));
  const double from = g.h.time() - kFrame;
  g.h.get<TextMesh>("text").setText("44");
  g.h.seconds(10);
  EXPECT_EQ(g.text("mint"), "01:");
  EXPECT_EQ(g.text("tm"), "60");

  // After 70 s the minute rolls over: "00:" and 60 s more.
  ASSERT_TRUE(g.until([&] { return minigame::mints == 0; }, 61));
  EXPECT_NEAR(g.h.time() - kFrame - from, 70, 1.5 * kFrame);
  EXPECT_EQ(g.text("mint"), "00:");
  EXPECT_EQ(g.text("tm"), "60");
  EXPECT_FALSE(g.shown("Adspanel1"));

  // When that minute is over too, the clock stops at zero and the play fails.
  ASSERT_TRUE(g.until([&] { return g.shown("Adspanel1"); }, 61));
  EXPECT_NEAR(g.h.time() - kFrame - from, 130, 1.5 * kFrame);
  EXPECT_EQ(minigame::timer, 0.0f);
  EXPECT_EQ(minigame::mints, 0);
  EXPECT_EQ(g.text("mint"), "00");
  EXPECT_EQ(g.text("tm"), "0");
  EXPECT_FALSE(g.controller().t);
  g.h.seconds(2);
  EXPECT_EQ(minigame::timer, 0.0f);
  EXPECT_FALSE(g.shown("Replay2"));
}

TEST(MiniGamePlay, AStageOneClockWithAMinuteLeftFromStageThreeFailsFirstThenRollsOver) {
  MiniGameHarness g;
  g.load(1);
  minigame::mints = 1;  // a stage-3 play passed within its first 70 s
  noCatching(g);
  g.h.frame();
  g.h.tap("Ok");
  ASSERT_TRUE(g.until([&] { return g.shown("Adspanel1"); }, 42));
  // In the fail frame: the fail test ran first, then the minute rolled over.
  EXPECT_EQ(minigame::mints, 0);
  EXPECT_EQ(minigame::timer, 60.0f);
  EXPECT_EQ(g.text("mint"), "00:");
  EXPECT_EQ(g.text("tm"), "60");
  // The play is over, so the clock stands at 60.
  g.h.seconds(2);
  EXPECT_EQ(minigame::timer, 60.0f);
  EXPECT_EQ(g.text("tm"), "60");
}

TEST(MiniGamePlay, ACounterThatIsNoNumberIsReportedAndTheWayBackStillWorks) {
  MiniGameHarness g;
  g.startPlay(1);
  g.h.get<TextMesh>("text").setText("lots");
  g.h.frame();
  EXPECT_EQ(g.h.errors(), Lines{"the coin counter \"text\" does not read as a whole number: \"lots\""});
  g.h.clearLog();
  g.h.back();
  EXPECT_EQ(g.h.events(), Lines{"load Scene1"});  // stage 1 comes after station 1
}

// --- panels, replay and the ways out ---------------------------------------------------------

TEST(MiniGamePanels, ClosingTheAdPanelShowsTheRetryPanelHalfASecondLater) {
  MiniGameHarness g;
  g.startPlay(1);
  g.h.seconds(1);
  g.dropIntoBasket("ghost");
  g.h.frame();
  ASSERT_TRUE(g.shown("Adspanel1"));
  g.h.tap("Close");
  EXPECT_FALSE(g.shown("Adspanel1"));
  EXPECT_FALSE(g.shown("Replay1"));
  g.h.seconds(0.5 - kFrame);
  EXPECT_FALSE(g.shown("Replay1"));
  g.h.frame();
  EXPECT_TRUE(g.shown("Replay1"));
  EXPECT_FALSE(g.shown("Replay2"));
}

TEST(MiniGamePanels, ReplayStartsTheStageAfreshWithTheCountAtZero) {
  MiniGameHarness g;
  g.startPlay(1);
  g.h.seconds(1);
  for (int k = 0; k < 2; ++k) {
    g.dropIntoBasket("toy_car");
    g.h.frame(10);
  }
  ASSERT_TRUE(g.until([&] { return g.text("text") == "2"; }, 2));
  g.dropIntoBasket("ghost");
  g.h.frame();
  g.h.tap("Close");
  g.h.seconds(0.6);
  ASSERT_TRUE(g.shown("Replay1"));
  g.h.clearLog();

  g.h.tap("Replay");
  EXPECT_EQ(g.text("mint"), "00");
  EXPECT_EQ(g.text("tm"), "0");
  EXPECT_FALSE(g.controller().t);
  g.h.seconds(0.5 - kFrame);
  EXPECT_TRUE(g.h.events().empty());
  g.h.frame();
  EXPECT_EQ(g.h.events(), Lines{"load MiniGame"});
  g.h.frame();  // the new scene starts
  EXPECT_EQ(coinmove::j, 0);
  EXPECT_EQ(g.text("text"), "0");
  EXPECT_EQ(minigame::timer, 40.0f);
  EXPECT_EQ(g.text("tm"), "40");
  EXPECT_TRUE(g.shown("Note"));
  EXPECT_FALSE(g.shown("Replay1"));
  EXPECT_FALSE(g.controller().t);
  EXPECT_EQ(minigame::instance(), &g.controller());
  // The stored count stays the last play's until a coin of this one arrives.
  EXPECT_EQ(g.h.prefs().get("coin"), 2);
}

// The position of a panel's own control (several panels have one of the same name).
Vec3 controlOn(const MiniGameHarness& g, const std::string& panel, const std::string& control) {
  for (GameObject* c : g.h.obj(panel).transform().children())
    if (c->name() == control) return c->position();
  ADD_FAILURE() << panel << " has no " << control;
  return {};
}

TEST(MiniGamePanels, AfterAPassThePassPanelsHomeStillLeads) {
  MiniGameHarness g;
  g.startPlay(1);
  g.h.seconds(1);
  g.h.get<TextMesh>("text").setText("15");
  g.h.frame();
  ASSERT_TRUE(g.shown("Replay2"));
  g.h.seconds(1);  // the coin check keeps running every frame
  g.h.clearLog();
  g.h.press(controlOn(g, "Replay2", "Home"));
  g.h.release();
  EXPECT_EQ(game().Scene_name, "MainMenu");
  g.h.seconds(0.5);
  EXPECT_EQ(g.h.events(), Lines{"load Loading1"});
}

TEST(MiniGamePanels, NextAndWatchadLeadOnByStage) {
  struct Row {
    const char* op;
    int stage;
    std::optional<std::string> to;  // Scene_name, and then "Loading1" is loaded
  };
  const Row rows[] = {
      {"next", 1, "Scene2"},    {"next", 2, "Scene4"},    {"next", 3, "Scene5"},
      {"next", 4, std::nullopt},  // no such stage: the scene is not left
      {"watchad", 1, "Scene2"}, {"watchad", 2, "Scene4"}, {"watchad", 3, "Scene5"},
      {"watchad", 4, std::nullopt},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.op) + " " + std::to_string(r.stage));
    MiniGameHarness g;
    g.load(r.stage);
    g.h.frame();
    g.h.obj("Replay2").setActive(true);  // the pass panel, where NEXT is
    g.h.clearLog();
    g.e.call({"Controller", "minigame", r.op});
    Lines logged;
    if (std::string(r.op) == "watchad") logged.push_back("rewardedad");
    if (r.to) logged.push_back(std::to_string(r.stage));
    EXPECT_EQ(g.h.texts(), logged);
    EXPECT_FALSE(g.h.get<ToolkitButton>("NEXT").enabled());
    EXPECT_TRUE(g.h.get<ParticleEffect>("Final").isPlaying());
    EXPECT_EQ(game().Scene_name, r.to);
    EXPECT_EQ(game().Sceconds, r.stage);
    g.h.frame();  // the load happens at the end of the frame: no wait before it
    EXPECT_EQ(g.h.events(), r.to ? Lines{"load Loading1"} : Lines{});
    EXPECT_TRUE(g.h.errors().empty());
  }
}

TEST(MiniGamePanels, TheNextButtonOfThePassPanelLeadsToTheNextStation) {
  MiniGameHarness g;
  g.startPlay(2);
  g.h.seconds(1);
  g.h.get<TextMesh>("text").setText("30");
  g.h.frame();
  g.h.clearLog();
  g.h.tap("NEXT");
  EXPECT_EQ(game().Scene_name, "Scene4");
  EXPECT_EQ(g.h.events(), Lines{"load Loading1"});
}

TEST(MiniGameBack, TheBackKeyGoesBackToTheStationBeforeTheStageFromEveryMoment) {
  enum class When { Instruction, Playing, Failed, Passed };
  // The play order: station 1, stage 1, stations 2 and 3, stage 2, station 4, stage 3.
  const char* const before[] = {"", "load Scene1", "load Scene3", "load Scene4"};
  for (int stage = 1; stage <= 3; ++stage)
    for (When when : {When::Instruction, When::Playing, When::Failed, When::Passed}) {
      SCOPED_TRACE(std::to_string(stage) + " at moment " + std::to_string(static_cast<int>(when)));
      MiniGameHarness g;
      g.load(stage);
      g.h.frame();
      if (when != When::Instruction) {
        g.h.tap("Ok");
        g.h.seconds(1);
      }
      if (when == When::Failed) g.dropIntoBasket("ghost");
      if (when == When::Passed) g.h.get<TextMesh>("text").setText(std::to_string(minigame::target(stage)));
      g.h.frame();
      g.h.clearLog();
      const float timer = minigame::timer;
      g.h.back();
      EXPECT_EQ(g.h.events(), Lines{before[stage]});
      EXPECT_EQ(game().Sceconds, stage);
      EXPECT_FALSE(game().Scene_name.has_value());
      // The rest of that frame still ran: a running clock went on.
      if (when == When::Playing) {
        EXPECT_FLOAT_EQ(minigame::timer, timer - static_cast<float>(kFrame));
      }
    }
}

// --- the rewarded video --------------------------------------------------------------------

TEST(MiniGameRewarded, TheAdPanelsAnswerDependsOnTheVideo) {
  struct Row {
    AdMode ads;
    const char* line;  // what the ad manager logs for the outcome; nullptr: no video
    bool adsPanel, retry, pass;
  };
  const Row rows[] = {
      {AdMode::Ready, "Ad Finished. Rewarding player...", false, false, true},
      {AdMode::Unready, nullptr, false, true, false},
      {AdMode::Skip, "Ad skipped. Son, I am dissapointed in you", true, false, false},
      {AdMode::Fail, "I swear this has never happened to me before", true, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.ads));
    MiniGameHarness g(r.ads);
    g.startPlay(1);
    g.h.seconds(1);
    g.dropIntoBasket("ghost");
    g.h.frame();
    ASSERT_TRUE(g.shown("Adspanel1"));
    g.h.clearLog();
    g.h.tap("Watch");
    if (!r.line) {
      // No video: the retry panel opens in the frame of the tap.
      EXPECT_FALSE(g.shown("Adspanel1"));
      EXPECT_TRUE(g.shown("Replay1"));
    }
    g.h.frame(2);  // the video's outcome arrives with a later frame
    if (r.line) {
      EXPECT_TRUE(g.h.has(r.line));
    }
    EXPECT_EQ(g.shown("Adspanel1"), r.adsPanel);
    EXPECT_EQ(g.shown("Replay1"), r.retry);
    EXPECT_EQ(g.shown("Replay2"), r.pass);
    EXPECT_TRUE(g.h.errors().empty());
  }
}

TEST(MiniGameRewarded, TheAnswersReachTheControllerOfTheSceneThatRunsNow) {
  MiniGameHarness g;
  g.startPlay(1);
  std::shared_ptr<Behaviour> first = g.controller().shared_from_this();
  g.e.call({"Controller", "minigame", "replay"});
  g.h.seconds(0.5);
  g.h.frame(2);  // the load, then the new scene's start
  ASSERT_NE(&g.controller(), first.get());
  g.h.tap("Ok");
  g.h.seconds(1);
  g.dropIntoBasket("ghost");
  g.h.frame();
  ASSERT_TRUE(g.shown("Adspanel1"));
  static_cast<minigame&>(*first).Error404();
  EXPECT_FALSE(g.shown("Adspanel1"));
  EXPECT_TRUE(g.shown("Replay1"));
  static_cast<minigame&>(*first).Adshow();
  EXPECT_TRUE(g.shown("Replay2"));
}

TEST(MiniGameRewarded, WithoutAnAdManagerTheWatchButtonSaysSoAndThePanelStays) {
  MiniGameHarness g;
  g.startPlay(1);
  g.e.destroy(g.h.obj("AdManager"));
  g.h.seconds(1);
  g.dropIntoBasket("ghost");
  g.h.frame();
  g.h.tap("Watch");
  EXPECT_EQ(g.h.errors(), Lines{"no ad manager to show the rewarded video"});
  EXPECT_TRUE(g.shown("Adspanel1"));
  g.h.tap("Close");
  g.h.seconds(0.5);
  EXPECT_TRUE(g.shown("Replay1"));
}

}  // namespace
}  // namespace snack
