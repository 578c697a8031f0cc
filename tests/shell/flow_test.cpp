// One whole play, main menu to the final screen and home again: the scenes in their order,
// the waits of every control and router visit, and the router visits that ask for an advert.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/registry.hpp"
#include "shell/game_manager.hpp"
#include "shell/play_order.hpp"
#include "support/game_run.hpp"
#include "support/headless.hpp"
#include "support/play_order.hpp"

namespace snack {
namespace {

using test::Headless;

constexpr double kTol = 1e-6;
constexpr double kFrame = 1.0 / 60.0;

struct Leg {
  std::string scene;    // where the player is
  std::string control;  // the control that leads on
  std::string via;      // the next scene loaded: the loading screen or a scene directly
  double after;         // seconds from the press to that load
  std::string target;   // what the loading screen opens, if it is passed ("" if not)
  bool advert;          // the loading screen asks for an advert first
  int stage;            // Sceconds once the control has been pressed
};

/// A whole play read from the play order: Play from the main menu, every step's next (a
/// station's after its three seconds of praise, the catch game's at once; the final screen
/// opened directly), and the final screen's home; the loading screen asks for an advert
/// before the scenes routed with one.
std::vector<Leg> wholePlay() {
  const SceneRoutes routes = gameRoutes();
  auto advert = [&](const std::string& scene) { return routes.find(scene) == SceneRoute::WithAdvert; };
  std::vector<Leg> legs{{kPlayHome, "Play", "Loading1", 0.9, kFirstScene, advert(kFirstScene), 0}};
  int stage = 0;
  for (std::size_t i = 0; i + 1 < kPlayOrder.size(); ++i) {
    const PlayStep& here = kPlayOrder[i];
    const PlayStep& after = kPlayOrder[i + 1];
    if (after.stage != 0) stage = after.stage;
    const double wait = here.scene == std::string(kCatchGame) ? 0 : 3;
    if (after.scene == std::string(kFinalScreen))
      legs.push_back({here.scene, "NEXT", kFinalScreen, wait, "", false, stage});
    else
      legs.push_back({here.scene, "NEXT", "Loading1", wait, after.scene, advert(after.scene), stage});
  }
  legs.push_back({kFinalScreen, "Home", "Loading1", 3, kPlayHome, advert(kPlayHome), stage});
  return legs;
}

TEST(Flow, AWholePlayVisitsTheScenesInOrderWithTheAdvertsOfTheRouter) {
  Headless h;
  Engine& e = h.engine();
  h.loadScene("Loading1");
  ASSERT_EQ(e.catalogue().nameAt(0), "Loading1");  // the game opens here
  // The first screen routes with no target: the main menu after 3.4 s, no advert.
  ASSERT_TRUE(h.until([&] { return e.sceneName() == "MainMenu"; }, 4));
  EXPECT_NEAR(h.time() - kFrame, 3.4, kTol);
  GameObject* music = e.tryFind("bg2");
  ASSERT_NE(music, nullptr);
  const ObjectRef firstMusic = music;
  h.frame();

  const std::vector<Leg> legs = wholePlay();
  int interstitials = 0;
  for (const Leg& leg : legs) {
    SCOPED_TRACE(leg.scene + " " + leg.control);
    ASSERT_EQ(e.sceneName(), leg.scene);
    const std::size_t mark = h.lines().size();
    const double pressed = h.time();
    // The catch game's play is its own tests' business: here its pass panel simply shows.
    if (leg.scene == kCatchGame) h.obj("Replay2").setActive(true);
    e.call(h.get<ToolkitButton>(leg.control).onTap);
    EXPECT_EQ(GameManager::Instance().Sceconds, leg.stage);
    ASSERT_TRUE(h.until([&] { return e.sceneName() != leg.scene; }, 5));
    const double via = h.time() - kFrame;  // the load happens at the end of the frame
    EXPECT_EQ(e.sceneName(), leg.via);
    EXPECT_NEAR(via - pressed, leg.after, kTol);
    if (!leg.target.empty()) {
      ASSERT_TRUE(h.until([&] { return e.sceneName() != "Loading1"; }, 5));
      EXPECT_EQ(e.sceneName(), leg.target);
      // The loading screen starts a frame after its load: 3.4 s, 3.7 s with an advert.
      EXPECT_NEAR(h.time() - kFrame - via, kFrame + (leg.advert ? 3.7 : 3.4), kTol);
    }
    int requests = 0;
    for (std::size_t i = mark; i < h.lines().size(); ++i) {
      const auto& l = h.lines()[i];
      requests += l.text == "initialize called...";
      interstitials += l.text == "ad interstitial";
    }
    EXPECT_EQ(requests, leg.advert ? 1 : 0);
    h.frame();
  }
  // The first request of a run shows nothing; every other one shows an interstitial.
  int requested = 0;
  for (const Leg& leg : legs) requested += leg.advert;
  EXPECT_EQ(interstitials, requested - 1);
  EXPECT_TRUE(h.errors().empty()) << h.errors().front();
  // The router removed the music of the first menu; the menu brought its own again.
  EXPECT_FALSE(firstMusic);
  EXPECT_NE(e.tryFind("bg2"), nullptr);

  // A new play: the game state keeps what the last one wrote.
  h.tap("Play");
  ASSERT_TRUE(h.until([&] { return e.sceneName() == kFirstScene; }, 6));
  EXPECT_EQ(GameManager::Instance().Sceconds, legs.back().stage);
  EXPECT_EQ(GameManager::Instance().Scene_name, kFirstScene);
}

// --- the real binary with assets/plays/flow.play -------------------------------------------

TEST(Flow, TheFlowScriptClicksThroughTheWholePlayAndEndsInTheMainMenu) {
  const test::ScratchDir dir("snack_flow");
  const test::GameRun run =
      test::runGame({"--headless", "--script", SNACK_SOURCE_DIR "/assets/plays/flow.play"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;

  // Loads, interstitials and the loading screen's requests (the ad manager's look-up there),
  // in order. How each catch game ends is its own business: its rewarded videos are left out.
  std::vector<std::string> got;
  std::string last, scene;
  int griddleInStation2 = 0;
  for (const std::string& line : run.lines()) {
    if (scene == "Scene2" && line.ends_with(std::string("] error: ") + test::kGriddleRoutineInStation2)) {
      ++griddleInStation2;
      continue;
    }
    EXPECT_EQ(line.find("] error: "), std::string::npos) << line;
    if (line.rfind("DUMP ", 0) == 0) {
      last = line;
      continue;
    }
    const auto close = line.find("] ");
    ASSERT_NE(close, std::string::npos) << line;
    const std::string text = line.substr(close + 2);
    if (text.rfind("# load ", 0) == 0) {
      scene = text.substr(7);
      got.push_back(text.substr(2));
    } else if (text == "# ad interstitial") {
      got.push_back(text.substr(2));
    } else if (text == "initialize called..." && scene == "Loading1" && line.rfind("[0.000]", 0) != 0) {
      got.push_back("request");
    }
  }
  // One line per scene: where it leads, and whether the loading screen asks for an advert.
  const std::vector<std::string> expected = test::loadsOfAPlay(true);
  EXPECT_EQ(got, expected);
  EXPECT_GT(griddleInStation2, 0);  // station 2 was rolled, not clicked through
  EXPECT_EQ(last.rfind("DUMP {", 0), 0u);
  EXPECT_NE(last.find("\"scene\":\"MainMenu\""), std::string::npos) << last.substr(0, 200);
}

}  // namespace
}  // namespace snack
