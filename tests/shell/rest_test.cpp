// The play-time rest: once the child has played as long as a grown-up allowed, the loading
// screen opens the calm rest scene in its target's place, so no station is cut short; nothing
// a child does leaves the rest; a grown-up's answer at the gate plays on to the target, and
// the play time counts from zero again.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/script.hpp"
#include "minigame/harness.hpp"
#include "platform/scene/scene.hpp"
#include "shell/game_manager.hpp"
#include "shell/gate.hpp"
#include "shell/rest.hpp"
#include "support/gate_answers.hpp"
#include "support/headless.hpp"

namespace snack {
namespace {

using test::Headless;

constexpr double kMinute = 60;

struct RestTest : ::testing::Test {
  Headless h;
  Engine& e = h.engine();

  /// What the parents' corner stores.
  void limit(int minutes) { h.prefs().set(PlayTime::kSetting, minutes); }
  /// Stays in the current scene until `s` seconds into the run.
  void playUntil(double s) { h.seconds(s - h.time()); }
  /// A control's tap, wherever the scene has it now.
  void tap(const char* control) { e.call(h.get<ToolkitButton>(control).onTap); }
  /// Runs until the scene is neither `from` nor the loading screen; the scene it is then.
  std::string arrival(const std::string& from) {
    EXPECT_TRUE(h.until([&] { return e.sceneName() != from && e.sceneName() != "Loading1"; }, 15)) << from;
    return e.sceneName();
  }
  bool gateUp() const { return h.obj(Gate::kPanel).activeSelf(); }
  /// A grown-up opens the gate with the rest's button and answers it.
  void grownUpAnswers() {
    h.tap("GrownUps");
    ASSERT_TRUE(gateUp());
    test::answerGate(h);
  }
  /// The interstitials asked for after `from` (the ad manager's "initialize called..." lines).
  int advertsAfter(double from) const {
    int n = 0;
    for (const auto& l : h.lines()) n += l.text == "initialize called..." && l.time >= from ? 1 : 0;
    return n;
  }
};

// --- when the rest comes ------------------------------------------------------------------------

struct Way {
  const char* what;
  const char* scene;
  int stage;             // the catch game's
  const char* control;   // what the child taps to leave it
  const char* target;    // where the loading screen was going
};

TEST_F(RestTest, ALimitPassedInAStationWaitsForItsEndAndTheLoadingScreenAfterItOpensTheRest) {
  const Way ways[] = {
      {"station 1's next", "Scene1", 0, "NEXT", "MiniGame"},
      {"the catch game's next", "MiniGame", 1, "NEXT", "Scene2"},
      {"station 3's home", "Scene3", 0, "Home", "MainMenu"},
      {"the final screen's home", "LastScene", 0, "Home", "MainMenu"},
  };
  for (const Way& w : ways) {
    SCOPED_TRACE(w.what);
    Headless hh;
    Engine& ee = hh.engine();
    hh.prefs().set(PlayTime::kSetting, 10);
    GameManager::Instance().Sceconds = w.stage;
    hh.loadScene(w.scene);
    hh.seconds(10 * kMinute + 20);  // the limit passes while the child is still at it
    EXPECT_EQ(ee.sceneName(), w.scene);
    EXPECT_FALSE(hh.has("time to rest"));

    if (std::string(w.scene) == "MiniGame") hh.obj("Replay2").setActive(true);  // its stage passed
    ee.call(hh.get<ToolkitButton>(w.control).onTap);
    ASSERT_TRUE(hh.until([&] { return ee.sceneName() != w.scene && ee.sceneName() != "Loading1"; }, 15));
    hh.frame();
    EXPECT_EQ(hh.loads(), (std::vector<std::string>{w.scene, "Loading1", RestScene::kScene}));
    // Once the bar is full, with no advert: the rest opens in the target's place (to a frame:
    // this late in a run, game time is a long sum of frames).
    const double loading = hh.eventTimes("load Loading1").at(0);
    EXPECT_NEAR(hh.eventTime("load Rest").value(), loading + 3.4, Headless::kFrame + 1e-6);
    EXPECT_NEAR(hh.timeOf("time to rest").value(), hh.eventTime("load Rest").value() + Headless::kFrame, 1e-6);
    EXPECT_EQ(advertsAfter(loading), 0);
    EXPECT_EQ(GameManager::Instance().afterRest, w.target);
    const int stage = GameManager::Instance().Sceconds;  // as the child's tap wrote it

    hh.tap("GrownUps");
    test::answerGate(hh);
    ASSERT_TRUE(hh.until([&] { return ee.sceneName() != RestScene::kScene && ee.sceneName() != "Loading1"; }, 15));
    EXPECT_EQ(ee.sceneName(), w.target);
    EXPECT_EQ(GameManager::Instance().Sceconds, stage);
  }
}

// The ways out that do not pass the loading screen end the play there too, once the time is up.
TEST_F(RestTest, ALimitPassedAndAWayOutThatSkipsTheLoadingScreenOpensTheRestInItsScenesPlace) {
  struct Direct {
    const char* what;
    const char* scene;
    std::function<void(Headless&)> leave;
    const char* target;
  };
  const std::vector<Direct> ways = {
      {"station 3's back key", "Scene3", [](Headless& hh) { hh.back(); }, "Scene2"},
      {"the pause menu's restart", "Scene2",
       [](Headless& hh) {
         hh.tap("Paused_Menu");
         hh.seconds(1);
         hh.tap("P_Restart");
       },
       "Scene2"},
      {"the pause menu's home", "Scene4",
       [](Headless& hh) {
         hh.tap("Paused_Menu");
         hh.seconds(1);
         hh.tap("P_Home");
       },
       "MainMenu"},
      {"the catch game's replay", "MiniGame",
       [](Headless& hh) {
         hh.obj("Replay1").setActive(true);
         hh.tap("Replay");
       },
       "MiniGame"},
  };
  for (const Direct& w : ways) {
    SCOPED_TRACE(w.what);
    Headless hh;
    Engine& ee = hh.engine();
    hh.prefs().set(PlayTime::kSetting, 10);
    GameManager::Instance().Sceconds = 1;
    hh.loadScene(w.scene);
    hh.seconds(10 * kMinute + 20);
    ASSERT_EQ(ee.sceneName(), w.scene);
    w.leave(hh);
    ASSERT_TRUE(hh.until([&] { return ee.sceneName() != w.scene; }, 5));
    EXPECT_EQ(ee.sceneName(), RestScene::kScene);
    EXPECT_EQ(GameManager::Instance().afterRest, w.target);
  }
}

TEST_F(RestTest, TheRestHoldsThroughTapsTheBackKeyAndHalfAnHourUntilAGrownUpAnswers) {
  limit(10);
  h.loadScene("MainMenu");
  playUntil(10 * kMinute);
  tap("Play");
  ASSERT_EQ(arrival("MainMenu"), RestScene::kScene);
  h.clearLog();

  // Taps all over the screen but the grown-ups' button: none leaves, none opens the gate.
  const Box button = h.get<BoxCollider>("GrownUps").bounds();
  for (float x = -2.7f; x <= 2.7f; x += 0.3f)
    for (float y = -4.9f; y <= 4.9f; y += 0.35f) {
      const Vec3 lo = button.min(), hi = button.max();
      if (x >= lo.x && x <= hi.x && y >= lo.y && y <= hi.y) continue;
      h.press(Vec3{x, y, 0});
      h.release();
      h.frame();
      ASSERT_FALSE(gateUp()) << x << ", " << y;
    }
  // The sleeping bun answers a touch with a gentle stir, and no more.
  h.press("Bun");
  EXPECT_NE(e.shakeOffset(h.obj("Bun")), 0.0f);
  h.release();

  // The back key asks a grown-up; pressed again while the gate is up, it asks nothing new.
  h.back();
  ASSERT_TRUE(gateUp());
  const std::string question = h.get<TextMesh>(Gate::kQuestion).text();
  h.frame();
  h.back();
  EXPECT_EQ(h.get<TextMesh>(Gate::kQuestion).text(), question);
  h.tap("GateClose");
  EXPECT_FALSE(gateUp());
  // A wrong answer leaves the rest where it is.
  h.tap("GrownUps");
  test::answerGate(h, false);
  h.tap("GateClose");

  h.seconds(30 * kMinute);
  EXPECT_EQ(e.sceneName(), RestScene::kScene);
  EXPECT_EQ(h.loads(), std::vector<std::string>{});
  EXPECT_FALSE(h.has("rest over"));
  EXPECT_TRUE(h.errors().empty()) << h.errors().front();

  grownUpAnswers();
  const double over = h.timeOf("rest over").value();
  EXPECT_NEAR(over, h.time() - Headless::kFrame, 1e-6);  // in the frame of the last digit
  EXPECT_EQ(arrival(RestScene::kScene), "Scene1");
  EXPECT_EQ(h.loads(), (std::vector<std::string>{"Loading1", "Scene1"}));
  // The target's own route: its advert, 3.7 s after the loading screen opened (to a frame).
  EXPECT_NEAR(h.eventTime("load Scene1").value() - h.eventTime("load Loading1").value(), 3.7,
              Headless::kFrame + 1e-6);
  EXPECT_EQ(advertsAfter(over), 1);
}

TEST_F(RestTest, AfterARestTheNextComesAFullLimitLater) {
  limit(10);
  h.loadScene("MainMenu");
  playUntil(10 * kMinute);
  tap("Play");
  ASSERT_EQ(arrival("MainMenu"), RestScene::kScene);
  grownUpAnswers();
  const double over = h.timeOf("rest over").value();
  ASSERT_EQ(arrival(RestScene::kScene), "Scene1");

  // Ten minutes less a few seconds after the rest: the loading screen opens the catch game.
  playUntil(over + 10 * kMinute - 10);
  tap("NEXT");
  EXPECT_EQ(arrival("Scene1"), "MiniGame");
  EXPECT_LT(h.eventTime("load MiniGame").value(), over + 10 * kMinute);
  // Past ten minutes since the rest, the catch game's next rests again.
  playUntil(over + 10 * kMinute + 5);
  EXPECT_EQ(e.sceneName(), "MiniGame");
  h.obj("Replay2").setActive(true);
  tap("NEXT");
  EXPECT_EQ(arrival("MiniGame"), RestScene::kScene);
}

TEST_F(RestTest, ALimitSetWhileTheChildPlaysCountsTheTimeAlreadyPlayed) {
  h.loadScene("MainMenu");
  playUntil(25 * kMinute);
  tap("Play");
  ASSERT_EQ(arrival("MainMenu"), "Scene1");  // no limit yet
  limit(30);  // more than played: the rest comes at 30 minutes
  tap("Home");
  ASSERT_EQ(arrival("Scene1"), "MainMenu");
  limit(20);  // less than played: the next loading screen rests
  tap("Play");
  EXPECT_EQ(arrival("MainMenu"), RestScene::kScene);
  EXPECT_EQ(GameManager::Instance().afterRest, "Scene1");
}

struct Stored {
  int value;
  std::optional<int> restsAfter;  // minutes; none: never
  const char* warning;            // said once, or ""
};

TEST_F(RestTest, EachStoredLimitRestsAfterItsMinutesOrNever) {
  const Stored cases[] = {
      {0, std::nullopt, ""},
      {15, 15, ""},  // a hand-edited value the corner does not offer still works
      {-5, std::nullopt, "stored playLimit -5 is not 0 to 1440 minutes: play time has no limit"},
      {1441, std::nullopt, "stored playLimit 1441 is not 0 to 1440 minutes: play time has no limit"},
  };
  for (const Stored& c : cases) {
    SCOPED_TRACE(c.value);
    Headless hh;
    Engine& ee = hh.engine();
    hh.prefs().set(PlayTime::kSetting, c.value);
    auto leave = [&](const char* control, const std::string& from) {
      ee.call(hh.get<ToolkitButton>(control).onTap);
      EXPECT_TRUE(hh.until([&] { return ee.sceneName() != from && ee.sceneName() != "Loading1"; }, 15));
      return ee.sceneName();
    };
    hh.loadScene("MainMenu");
    const double end = (c.restsAfter ? *c.restsAfter : 31) * kMinute;
    hh.seconds(end - 10);  // the loading screen passed before the limit opens the station
    ASSERT_EQ(leave("Play", "MainMenu"), "Scene1");
    hh.seconds(15);
    EXPECT_EQ(leave("Home", "Scene1"), c.restsAfter ? RestScene::kScene : "MainMenu");
    std::vector<std::string> said;
    if (*c.warning) said.push_back(c.warning);
    EXPECT_EQ(hh.texts(LogSink::Kind::Warning), said);
  }
}

// The window makes ready the art of what the loading screen opens: the rest, once it is due.
TEST_F(RestTest, WhileTheBarFillsTheSceneItOpensTurnsToTheRestAsTheTimeRunsOut) {
  limit(1);
  EXPECT_EQ(RestScene::afterLoading(e), "MainMenu");  // nothing routed yet: the game's first screen
  h.loadScene("MainMenu");
  playUntil(kMinute - 2);
  GameManager::Instance().Scene_name = "Scene3";
  h.loadScene("Loading1");
  playUntil(kMinute - 1);
  EXPECT_EQ(RestScene::afterLoading(e), "Scene3");
  playUntil(kMinute);
  EXPECT_EQ(RestScene::afterLoading(e), RestScene::kScene);
  ASSERT_EQ(e.sceneName(), "Loading1");
  EXPECT_EQ(arrival("Loading1"), RestScene::kScene);
}

// --- cut-down builds --------------------------------------------------------------------------

SceneCatalogue catalogueOf(Headless& h, std::initializer_list<std::pair<const char*, const char*>> scenes) {
  SceneLoader loader(h.registry(), h.assets());
  SceneCatalogue cat;
  for (const auto& [name, json] : scenes) cat.add(loader.parseText(json, name, std::string(name) + ".json"));
  return cat;
}

TEST_F(RestTest, ABuildWithoutTheRestSaysSoOnceALoadingScreenAndPlaysOn) {
  e.setCatalogue(catalogueOf(h, {{"Start", "{}"},
                                 {"Loading1", R"({ "objects": [
                                    { "name": "Controller", "behaviours": [ { "type": "loading_br" } ] },
                                    { "name": "l", "scale": [0.1, 1], "sprite": { "sprite": "loading_fill" } } ] })"},
                                 {"MiniGame", "{}"}}));
  limit(1);
  e.loadSceneNow("Start");
  playUntil(kMinute);
  GameManager::Instance().Scene_name = "MiniGame";
  e.loadSceneNow("Loading1");
  h.seconds(4);
  EXPECT_EQ(h.loads(), (std::vector<std::string>{"Start", "Loading1", "MiniGame"}));
  EXPECT_EQ(h.errors(), std::vector<std::string>{"no scene named \"Rest\" in the build order"});
}

TEST_F(RestTest, ARestOpenedByItselfGoesHomeAfterTheGate) {
  h.loadScene(RestScene::kScene);
  h.frame();
  EXPECT_TRUE(h.has("time to rest"));
  grownUpAnswers();
  EXPECT_EQ(arrival(RestScene::kScene), "MainMenu");
}

// --- a real play ------------------------------------------------------------------------------

// The whole play as a child plays it, with one minute allowed: the catch game the minute passes
// in plays to its end exactly as without a limit, the loading screen after it rests, and after
// the gate station 2 comes and plays as ever.
TEST(RestFlow, AMinuteIntoTheWholePlayTheCatchGameEndsAndTheRestComesBeforeStation2) {
  auto play = [](Headless& h, std::optional<int> minutes) {
    if (minutes) h.prefs().set(PlayTime::kSetting, *minutes);
    h.loadScene("Loading1");
    ScriptRunner runner(h.engine(), loadScript(SNACK_SOURCE_DIR "/assets/plays/whole.play"), test::kBinaryFrame,
                        [](const std::string&) {});
    while (h.engine().sceneName() != RestScene::kScene && h.engine().sceneName() != "Scene2") runner.stepFrame();
    h.frame();
  };
  std::vector<test::CapturedLine> unlimited;
  {
    Headless h;
    play(h, std::nullopt);
    unlimited = h.lines();
  }
  Headless h;
  Engine& e = h.engine();
  play(h, 1);
  ASSERT_EQ(e.sceneName(), RestScene::kScene);
  // The minute passed in the catch game, which played on to its end exactly as without a
  // limit, line by line and frame by frame; then the loading screen rested in the frame its
  // bar was full, before any advert.
  const auto& lines = h.lines();
  const auto rest = std::find_if(lines.begin(), lines.end(), [](const test::CapturedLine& l) {
    return l.text == "load Rest";
  });
  ASSERT_NE(rest, lines.end());
  const auto at = rest - lines.begin();
  const double catchGame = h.eventTimes("load MiniGame").at(0), loading = h.eventTimes("load Loading1").back();
  EXPECT_LT(catchGame, kMinute);
  EXPECT_GT(loading, kMinute);
  ASSERT_GT(unlimited.size(), static_cast<std::size_t>(at));
  for (std::ptrdiff_t i = 0; i < at; ++i) ASSERT_EQ(lines[i].formatted, unlimited[i].formatted) << "line " << i;
  // Where the play without a limit asked for its advert.
  EXPECT_EQ(unlimited[static_cast<std::size_t>(at)].text, "initialize called...");
  EXPECT_EQ(unlimited[static_cast<std::size_t>(at)].time, rest->time);
  ASSERT_GT(lines.size(), static_cast<std::size_t>(at) + 1);
  EXPECT_EQ(lines[static_cast<std::size_t>(at) + 1].text, "time to rest");

  h.tap("GrownUps");
  test::answerGate(h);
  ASSERT_TRUE(h.until([&] { return e.sceneName() == "Scene2"; }, 10));
  ScriptRunner station(e, loadScript(SNACK_SOURCE_DIR "/assets/plays/Scene2.play"), test::kBinaryFrame,
                       [](const std::string&) {});
  while (station.stepFrame()) {
  }
  e.call(h.get<ToolkitButton>("NEXT").onTap);
  ASSERT_TRUE(h.until([&] { return e.sceneName() != "Scene2" && e.sceneName() != "Loading1"; }, 15));
  EXPECT_EQ(e.sceneName(), "Scene3");
  for (const std::string& err : h.errors()) EXPECT_EQ(err, test::kGriddleRoutineInStation2);
}

}  // namespace
}  // namespace snack
