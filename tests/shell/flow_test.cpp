// One whole play, main menu to the final screen and home again: the scenes in their order,
// the waits of every control and router visit, and the router visits that ask for an advert.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/game_manager.hpp"
#include "support/game_run.hpp"
#include "support/headless.hpp"

namespace snack {
namespace {

using test::Headless;

constexpr double kTol = 1e-6;
constexpr double kFrame = 1.0 / 60.0;

struct Leg {
  const char* scene;    // where the player is
  const char* control;  // the control that leads on
  const char* via;      // the next scene loaded: the loading screen or a scene directly
  double after;         // seconds from the press to that load
  const char* target;   // what the loading screen opens, if it is passed
  bool advert;          // the loading screen asks for an advert first
  int stage;            // Sceconds once the control has been pressed
};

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

  const Leg legs[] = {
      {"MainMenu", "Play", "Loading1", 0.9, "Scene1", true, 0},
      {"Scene1", "NEXT", "Loading1", 3, "MiniGame", false, 1},
      {"MiniGame", "NEXT", "Loading1", 0, "Scene2", true, 1},
      {"Scene2", "NEXT", "Loading1", 3, "Scene3", false, 1},
      {"Scene3", "NEXT", "Loading1", 3, "MiniGame", false, 2},
      {"MiniGame", "NEXT", "Loading1", 0, "Scene4", true, 2},
      {"Scene4", "NEXT", "Loading1", 3, "MiniGame", false, 3},
      {"MiniGame", "NEXT", "Loading1", 0, "Scene5", false, 3},
      {"Scene5", "NEXT", "Loading1", 3, "Scene6", true, 3},
      {"Scene6", "NEXT", "LastScene", 3, nullptr, false, 3},
      {"LastScene", "Home", "Loading1", 3, "MainMenu", true, 3},
  };
  int interstitials = 0;
  for (const Leg& leg : legs) {
    SCOPED_TRACE(std::string(leg.scene) + " " + leg.control);
    ASSERT_EQ(e.sceneName(), leg.scene);
    const std::size_t mark = h.lines().size();
    const double pressed = h.time();
    // The catch game's play is its own tests' business: here its pass panel simply shows.
    if (std::string(leg.scene) == "MiniGame") h.obj("Replay2").setActive(true);
    e.call(h.get<ToolkitButton>(leg.control).onTap);
    EXPECT_EQ(GameManager::Instance().Sceconds, leg.stage);
    ASSERT_TRUE(h.until([&] { return e.sceneName() != leg.scene; }, 5));
    const double via = h.time() - kFrame;  // the load happens at the end of the frame
    EXPECT_EQ(e.sceneName(), leg.via);
    EXPECT_NEAR(via - pressed, leg.after, kTol);
    if (leg.target) {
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
  // Five requests of sequence 0; the first of the run shows nothing.
  EXPECT_EQ(interstitials, 4);
  EXPECT_TRUE(h.errors().empty()) << h.errors().front();
  // The router removed the music of the first menu; the menu brought its own again.
  EXPECT_FALSE(firstMusic);
  EXPECT_NE(e.tryFind("bg2"), nullptr);

  // A new play: the game state keeps what the last one wrote.
  h.tap("Play");
  ASSERT_TRUE(h.until([&] { return e.sceneName() == "Scene1"; }, 6));
  EXPECT_EQ(GameManager::Instance().Sceconds, 3);
  EXPECT_EQ(GameManager::Instance().Scene_name, "Scene1");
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
  const std::vector<std::string> expected = {
      "load Loading1", "load MainMenu",
      "load Loading1", "request", "load Scene1",  // the first request of a run shows nothing
      "load Loading1", "load MiniGame",
      "load Loading1", "request", "ad interstitial", "load Scene2",
      "load Loading1", "load Scene3",
      "load Loading1", "load MiniGame",
      "load Loading1", "request", "ad interstitial", "load Scene4",
      "load Loading1", "load MiniGame",
      "load Loading1", "load Scene5",
      "load Loading1", "request", "ad interstitial", "load Scene6",
      "load LastScene",
      "load Loading1", "request", "ad interstitial", "load MainMenu",
  };
  EXPECT_EQ(got, expected);
  EXPECT_GT(griddleInStation2, 0);  // station 2 was rolled, not clicked through
  EXPECT_EQ(last.rfind("DUMP {", 0), 0u);
  EXPECT_NE(last.find("\"scene\":\"MainMenu\""), std::string::npos) << last.substr(0, 200);
}

}  // namespace
}  // namespace snack
