// The navigation family: the main menu's controls, every scene's home and next, and the back
// key of each scene, with the game state each of them writes or leaves alone.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "shell/game_manager.hpp"
#include "shell/play_order.hpp"
#include "shell/web_pages.hpp"
#include "stations/stations.hpp"
#include "support/headless.hpp"
#include "support/play_order.hpp"

namespace snack {
namespace {

using test::Headless;

constexpr double kTol = 1e-6;

struct Navigation : ::testing::Test {
  /// The game state an earlier play left; set after the fixture is made, which resets it.
  static void playedBefore() {
    GameManager::Instance().Scene_name = "Before";
    GameManager::Instance().Sceconds = 9;
  }
  /// Presses a control the way its button does when tapped, whether or not the scene has
  /// made it reachable yet; returns the game time of that frame.
  static double press(Headless& h, const std::string& control) {
    const double at = h.time();
    h.engine().call(h.get<ToolkitButton>(control).onTap);
    return at;
  }
};

// --- main menu ---------------------------------------------------------------------------

TEST_F(Navigation, PlayWritesTheTargetOnlyAfterItsWaitAndLoadsTheLoadingScreenThen) {
  Headless h;
  playedBefore();
  h.loadScene("MainMenu");
  h.frame();
  h.tap("Play");
  const double released = h.time() - Headless::kFrame;  // the button fires as the finger lifts
  h.seconds(0.85);
  EXPECT_EQ(GameManager::Instance().Scene_name, "Before");
  EXPECT_EQ(h.engine().sceneName(), "MainMenu");
  h.until([&] { return h.engine().sceneName() != "MainMenu"; }, 1);
  EXPECT_EQ(GameManager::Instance().Scene_name, "Scene1");
  EXPECT_EQ(h.engine().sceneName(), "Loading1");
  EXPECT_NEAR(*h.eventTime("load Loading1") - released, 0.9, kTol);
}

TEST_F(Navigation, MoreGamesOpensNothingAndPrivacyOpensThePolicyOnTheSettingsHost) {
  Headless h;
  playedBefore();
  h.loadScene("MainMenu");
  h.frame();
  // A control that does nothing is not shown; its operation stays for scene data.
  EXPECT_EQ(h.tryObj("moregames"), nullptr);
  h.engine().call(OperationCall{.object = "Controller", .behaviour = "MainMenu", .op = "moregames"});
  h.seconds(2);
  EXPECT_TRUE(h.browser().opened.empty());
  EXPECT_EQ(h.engine().sceneName(), "MainMenu");
  EXPECT_EQ(h.errors(), std::vector<std::string>{});
  h.engine().settings().grownUpsGate = false;  // the gate in front of it has tests of its own
  h.tap("privicy");
  h.engine().settings().set("privacyHost", "https://policies.example.org/");
  h.tap("privicy");
  EXPECT_EQ(h.browser().opened,
            (std::vector<std::string>{"https://www.example.com/website/privacypolicy",
                                      "https://policies.example.org/website/privacypolicy"}));
  EXPECT_EQ(GameManager::Instance().Scene_name, "Before");
}

TEST(WebPages, TheStorePageCarriesThePackageIdPercentEncoded) {
  struct Case {
    const char* packageId;
    const char* page;
  };
  const Case cases[] = {
      {"com.snackcart.game", "https://play.example.com/store/apps/details?id=com.snackcart.game"},
      // Nothing in the id can end the value, add a key or change the path.
      {"a&b=c#d", "https://play.example.com/store/apps/details?id=a%26b%3Dc%23d"},
      {"x/../y z", "https://play.example.com/store/apps/details?id=x%2F..%2Fy%20z"},
  };
  for (const Case& c : cases) {
    Settings s;
    s.packageId = c.packageId;
    EXPECT_EQ(storePage(s), c.page);
  }
}

// --- next of the stations ----------------------------------------------------------------

struct NextRow {
  const char* scene;
  const char* controller;
  std::optional<std::string> target;  // Scene_name afterwards
  int stage;                          // Sceconds afterwards
  std::vector<std::string> log;       // debug-log lines of the press
  const char* loads;
};

TEST_F(Navigation, NextOfEachStationWritesItsRowAtOnceAndLeavesThreeSecondsLater) {
  // Each row from the play order: on to the step after, the catch game at its stage through
  // the loading screen, the final screen directly (the game state left as it was).
  const std::vector<Station> units = stationUnits();
  std::vector<NextRow> rows;
  for (const Station& s : units) {
    const PlayStep* after = stepAfter(s.scene, 0);
    ASSERT_NE(after, nullptr) << s.scene;
    const bool last = after->scene == std::string(kFinalScreen);
    const int stage = after->stage != 0 ? after->stage : 9;
    rows.push_back({s.scene.c_str(), s.controller.c_str(), last ? "Before" : after->scene, stage,
                    s.navigation.logSceconds ? std::vector<std::string>{std::to_string(stage)} : std::vector<std::string>{},
                    last ? kFinalScreen : "Loading1"});
  }
  for (const NextRow& r : rows) {
    SCOPED_TRACE(r.scene);
    Headless h;
    playedBefore();
    h.loadScene(r.scene);
    h.frame();
    h.clearLog();
    const double at = press(h, "NEXT");
    EXPECT_FALSE(h.get<ToolkitButton>("NEXT").enabled());
    EXPECT_TRUE(h.get<ParticleEffect>("Final").isPlaying());
    EXPECT_TRUE(h.get<SoundSource>("nicely").isPlaying());
    EXPECT_EQ(GameManager::Instance().Scene_name, r.target);
    EXPECT_EQ(GameManager::Instance().Sceconds, r.stage);
    EXPECT_EQ(h.texts(), r.log);
    EXPECT_EQ(h.get<ToolkitButton>("NEXT").onTap.behaviour, r.controller);
    EXPECT_EQ(h.engine().expectedScene(), r.loads);  // the window may make a start on it

    h.seconds(3);
    EXPECT_EQ(h.engine().sceneName(), r.scene);
    h.seconds(0.1);
    // Station 6 opens the final screen directly: no loading screen, no advert.
    EXPECT_EQ(h.events(), std::vector<std::string>{std::string("load ") + r.loads});
    EXPECT_NEAR(*h.eventTime(std::string("load ") + r.loads) - at, 3.0, kTol);
    EXPECT_EQ(h.engine().expectedScene(), "");
    EXPECT_TRUE(h.errors().empty());
  }
}

TEST_F(Navigation, NextStopsAtAMissingPartAndTheSceneIsNotLeft) {
  Headless h;
  playedBefore();
  h.loadJson(R"({ "objects": [
    { "name": "Controller", "behaviours": [ { "type": "SceneFive" } ] },
    { "name": "NEXT", "collider": {},
      "button": { "object": "Controller", "behaviour": "SceneFive", "op": "next" } },
    { "name": "Final", "particles": {} } ] })",
             "Scene5");
  h.frame();
  press(h, "NEXT");
  h.seconds(5);
  EXPECT_FALSE(h.get<ToolkitButton>("NEXT").enabled());  // the steps before it stay done
  EXPECT_EQ(h.errors(), std::vector<std::string>{"no object named \"nicely\""});
  EXPECT_EQ(GameManager::Instance().Scene_name, "Before");
  EXPECT_EQ(h.events(), std::vector<std::string>{"load Scene5"});
}

// --- home --------------------------------------------------------------------------------

TEST_F(Navigation, HomeWritesTheMenuAtOnceAndLoadsTheLoadingScreenAfterItsWait) {
  struct Row {
    std::string scene;
    double wait;
  };
  // The final screen's home also drops the plate, stops its button and celebrates first.
  std::vector<Row> rows;
  for (const std::string& scene : test::stationScenes()) rows.push_back({scene, 0.5});
  rows.push_back({kFinalScreen, 3});
  for (const Row& r : rows) {
    SCOPED_TRACE(r.scene);
    Headless h;
    playedBefore();
    h.loadScene(r.scene);
    h.frame();
    const double at = press(h, "Home");
    EXPECT_EQ(GameManager::Instance().Scene_name, "MainMenu");
    EXPECT_EQ(GameManager::Instance().Sceconds, 9);
    h.seconds(0.2);
    press(h, "Home");  // a second press within the wait changes nothing
    h.seconds(r.wait + 0.5);
    EXPECT_EQ(h.events(), (std::vector<std::string>{"load " + r.scene, "load Loading1"}));
    EXPECT_NEAR(*h.eventTime("load Loading1") - at, r.wait, kTol);
    // Opened on its own, the final screen has no plate to bring to the table.
    const std::vector<std::string> noPlate = {"no object named \"plates\""};
    EXPECT_EQ(h.errors(), r.scene == kFinalScreen ? noPlate : std::vector<std::string>{});
  }
}

TEST_F(Navigation, TheFinalScreensHomeDropsThePlateAndStopsItsButtonAtOnce) {
  Headless h;
  playedBefore();
  h.loadScene("LastScene");
  GameObject& plates = h.engine().create("plates");
  h.engine().keepAlive(plates);  // carried alive from station 6
  const ObjectRef plate = &plates;
  h.frame();
  press(h, "Home");
  EXPECT_FALSE(h.get<ToolkitButton>("Home").enabled());
  EXPECT_TRUE(h.get<ParticleEffect>("Final").isPlaying());
  EXPECT_TRUE(h.get<SoundSource>("nicely").isPlaying());
  h.frame();
  EXPECT_FALSE(plate);
}

// --- back key ----------------------------------------------------------------------------

struct BackRow {
  std::string scene;
  std::optional<std::string> loads;
  bool musicGoes;
  bool plateGoes;
};

TEST_F(Navigation, TheBackKeyOfEachSceneLoadsItsSceneDirectlyAndLeavesTheGameState) {
  // The main menu's exit dialog answers the key there. Every step of the play at the catch
  // game's stage 1 goes back to the scene before it: from the first station the menu music
  // goes with it; from the last and the final screen the plate carried alive goes.
  std::vector<BackRow> rows{{kPlayHome, std::nullopt, false, false}};
  const std::string lastStation = test::stationScenes().back();
  for (std::size_t i = 0; i < kPlayOrder.size(); ++i) {
    const PlayStep& step = kPlayOrder[i];
    if (step.stage > 1) continue;
    const std::string scene = step.scene;
    rows.push_back({scene, test::sceneBefore(i), scene == kFirstScene, scene == lastStation || scene == kFinalScreen});
  }
  for (const BackRow& r : rows) {
    SCOPED_TRACE(r.scene);
    Headless h;
    playedBefore();
    GameManager::Instance().Sceconds = 1;  // the catch game's stage 1: back to station 1
    h.loadScene(r.scene);
    Engine& e = h.engine();
    // Kept-alive objects as a play brings them: the menu music and a carried plate.
    GameObject& bg2 = e.create("bg2");
    // Station 6 makes the plate itself; elsewhere it is one carried in.
    GameObject* own = e.tryFind("plates");
    GameObject& plates = own ? *own : e.create("plates");
    e.keepAlive(bg2);
    e.keepAlive(plates);
    const ObjectRef music = &bg2, plate = &plates;
    h.frame();
    h.clearLog();

    h.back(r.loads ? Headless::kFrame : 1.0);
    if (r.loads) {
      EXPECT_EQ(h.events(), std::vector<std::string>{"load " + *r.loads});
    } else {
      EXPECT_EQ(h.events(), std::vector<std::string>{});
      EXPECT_EQ(e.sceneName(), r.scene);
    }
    EXPECT_EQ(!music, r.musicGoes);
    EXPECT_EQ(!plate, r.plateGoes);
    EXPECT_EQ(GameManager::Instance().Scene_name, "Before");
    EXPECT_EQ(GameManager::Instance().Sceconds, 1);
    h.seconds(1);  // no loading screen and no advert follow
    for (const std::string& ev : h.events()) EXPECT_NE(ev, "load Loading1");
  }
}

TEST_F(Navigation, OnePressOfTheBackKeyGoesBackOneSceneHoweverLongItIsHeld) {
  Headless h;
  playedBefore();
  h.loadScene("Scene5");
  h.frame();
  h.clearLog();
  h.back(0.3);  // a person's press: 18 frames
  h.frame();
  EXPECT_EQ(h.events(), std::vector<std::string>{"load Scene4"});
  h.back(0.3);  // the next press goes one scene further
  h.frame();
  EXPECT_EQ(h.events(), (std::vector<std::string>{"load Scene4", "load Scene3"}));
}

}  // namespace
}  // namespace snack
