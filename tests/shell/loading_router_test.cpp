// The loading screen: its bar, its route table and timings, the advert before some scenes,
// the menu music on the way home, and its back key.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/scene/scene.hpp"
#include "shell/game_manager.hpp"
#include "support/headless.hpp"

namespace snack {
namespace {

using test::Headless;

constexpr double kTol = 1e-6;

/// Requests of an advert show as the ad manager's "initialize called..." after the screen's start.
std::vector<double> adRequests(const Headless& h) {
  std::vector<double> out;
  for (const auto& l : h.lines())
    if (l.text == "initialize called..." && l.time > 0.1) out.push_back(l.time);
  return out;
}

struct LoadingRouter : ::testing::Test {
  Headless h;
  Engine& e = h.engine();

  /// The real loading screen, with the menu music kept alive from an earlier main menu.
  void enter(std::optional<std::string> target) {
    GameManager::Instance().Scene_name = std::move(target);
    h.loadScene("Loading1");
    e.keepAlive(e.create("bg2"));
  }
};

struct Route {
  std::optional<std::string> name;
  std::optional<std::string> opens;  // empty: the loading screen stays
  double at;                         // seconds after the screen starts
  bool advert;
  bool musicGoes;
};

TEST_F(LoadingRouter, OpensEachSceneAtItsTimeWithTheAdvertsOfItsRow) {
  const Route routes[] = {
      {std::nullopt, "MainMenu", 3.4, false, false},
      {"MainMenu", "MainMenu", 3.7, true, true},
      {"Scene1", "Scene1", 3.7, true, false},
      {"Scene2", "Scene2", 3.7, true, false},
      {"Scene3", "Scene3", 3.4, false, false},
      {"Scene4", "Scene4", 3.7, true, false},
      {"Scene5", "Scene5", 3.4, false, false},
      {"Scene6", "Scene6", 3.7, true, false},
      {"MiniGame", "MiniGame", 3.4, false, false},
      // Names outside the table, wrong-case names and the empty name open nothing.
      {"LastScene", std::nullopt, 0, false, false},
      {"Loading1", std::nullopt, 0, false, false},
      {"mainmenu", std::nullopt, 0, false, false},
      {"SCENE1", std::nullopt, 0, false, false},
      {"", std::nullopt, 0, false, false},
  };
  for (const Route& r : routes) {
    SCOPED_TRACE(r.name ? "\"" + *r.name + "\"" : "unset");
    Headless hh;
    GameManager::Instance().Scene_name = r.name;
    hh.loadScene("Loading1");
    GameObject& bg2 = hh.engine().create("bg2");
    hh.engine().keepAlive(bg2);
    const ObjectRef music = &bg2;  // the main menu brings a fresh one
    hh.seconds(r.opens ? r.at + 0.5 : 12);

    if (r.opens) {
      ASSERT_EQ(hh.loads(), (std::vector<std::string>{"Loading1", *r.opens}));
      EXPECT_NEAR(hh.eventTimes("load " + *r.opens).at(0), r.at, kTol);
    } else {
      EXPECT_EQ(hh.loads(), std::vector<std::string>{"Loading1"});
      EXPECT_FLOAT_EQ(hh.obj("l").transform().localScale().x, 1.0f);  // the bar stays full
    }
    const auto requests = adRequests(hh);
    if (r.advert) {
      ASSERT_EQ(requests.size(), 1u);
      EXPECT_NEAR(requests[0], 3.4, kTol);  // the request comes before the 0.3 s wait
    } else {
      EXPECT_TRUE(requests.empty());
    }
    EXPECT_EQ(!music, r.musicGoes);
    // The router reads the target and never writes it.
    EXPECT_EQ(GameManager::Instance().Scene_name, r.name);
    EXPECT_TRUE(hh.errors().empty()) << hh.errors().front();
  }
}

TEST_F(LoadingRouter, TheMusicGoesInTheFrameOfTheRequestAndTheMenuComesAfterTheWait) {
  enter("MainMenu");
  h.seconds(3.4);  // frames 0 .. 203: up to just before the route runs
  EXPECT_NE(h.tryObj("bg2"), nullptr);
  h.frame();  // the frame at 3.4 s
  EXPECT_EQ(h.tryObj("bg2"), nullptr);
  EXPECT_EQ(e.sceneName(), "Loading1");
  h.seconds(0.3);
  EXPECT_EQ(e.sceneName(), "MainMenu");
  EXPECT_NEAR(h.eventTimes("load MainMenu").at(0), 3.7, kTol);
}

TEST_F(LoadingRouter, TheBarFillsOverThreeSecondsFromTheFifthOfASecond) {
  enter("Scene3");
  auto barX = [&] { return h.obj("l").transform().localScale().x; };
  const float start = barX();
  ASSERT_LT(start, 1.0f);  // it visibly fills
  h.frame(13);  // frames 0 .. 12: the tween starts in the frame at 0.2 s and moves from the next one
  EXPECT_FLOAT_EQ(barX(), start);
  h.frame(90);  // half way at 1.7 s, on the default ease OutQuad: 3/4 of the way
  EXPECT_NEAR(barX(), start + (1 - start) * 0.75f, 1e-4f);
  h.frame(89);
  EXPECT_LT(barX(), 1.0f);
  h.frame();  // the frame at 3.2 s
  EXPECT_FLOAT_EQ(barX(), 1.0f);
}

TEST_F(LoadingRouter, TheSecondAdvertOfAPlayShowsAnInterstitial) {
  // The first request of a run lets the player in without an advert; the next one shows.
  enter("Scene1");
  h.seconds(4);
  EXPECT_TRUE(h.eventTimes("ad interstitial").empty());
  GameManager::Instance().Scene_name = "Scene2";
  e.loadSceneNow("Loading1");
  h.clearLog();
  h.seconds(4);
  EXPECT_EQ(h.log(),
            (std::vector<std::string>{"[7.400] initialize called...", "[7.400] 0", "[7.400] NIMBOADS",
                                      "[7.400] # ad interstitial", "[7.700] # load Scene2"}));
}

SceneCatalogue catalogueOf(Headless& h, std::initializer_list<std::pair<const char*, const char*>> scenes) {
  SceneLoader loader(h.registry(), h.assets());
  SceneCatalogue cat;
  for (const auto& [name, json] : scenes) cat.add(loader.parseText(json, name, std::string(name) + ".json"));
  return cat;
}

constexpr const char* kBareLoading = R"({ "objects": [
  { "name": "Controller", "behaviours": [ { "type": "loading_br" } ] },
  { "name": "l", "scale": [0.1, 1], "sprite": { "sprite": "loading_fill" } } ] })";

TEST_F(LoadingRouter, WithoutAnAdManagerTheRequestIsSkippedWithOneLineAndTheRouteGoesOn) {
  e.setCatalogue(catalogueOf(h, {{"Loading1", kBareLoading}, {"Scene4", "{}"}}));
  GameManager::Instance().Scene_name = "Scene4";
  e.loadSceneNow("Loading1");
  h.seconds(4);
  EXPECT_EQ(h.log(), (std::vector<std::string>{
                         "[0.000] # load Loading1",
                         "[3.400] warning: no ad manager: the advert before this scene is skipped",
                         "[3.700] # load Scene4"}));
}

TEST_F(LoadingRouter, WithoutItsBarTheRouterNeverRuns) {
  e.setCatalogue(catalogueOf(h, {{"Loading1", R"({ "objects": [
      { "name": "Controller", "behaviours": [ { "type": "loading_br" } ] } ] })"},
                                 {"Scene3", "{}"}}));
  GameManager::Instance().Scene_name = "Scene3";
  e.loadSceneNow("Loading1");
  h.seconds(10);
  EXPECT_EQ(h.loads(), std::vector<std::string>{"Loading1"});
  EXPECT_EQ(h.errors(), std::vector<std::string>{"no object named \"l\""});
}

TEST_F(LoadingRouter, TheBackKeyStepsBackOneSceneInTheBuildOrderAndLeavesTheTarget) {
  e.setCatalogue(catalogueOf(h, {{"Before", "{}"}, {"Loading1", kBareLoading}, {"Scene3", "{}"}}));
  GameManager::Instance().Scene_name = "Scene3";
  e.loadSceneNow("Loading1");
  h.seconds(1);
  h.back();
  EXPECT_EQ(e.sceneName(), "Before");
  EXPECT_EQ(GameManager::Instance().Scene_name, "Scene3");
  h.seconds(5);
  EXPECT_EQ(h.loads(), (std::vector<std::string>{"Loading1", "Before"}));
}

TEST_F(LoadingRouter, TheBackKeyOnTheFirstSceneOfTheBuildLoadsNothing) {
  // The game's build order starts with the loading screen: there is no scene before it.
  enter(std::nullopt);
  ASSERT_EQ(e.buildIndex(), 0);
  h.back(0.5);
  EXPECT_EQ(e.sceneName(), "Loading1");
  // A hold of half a second is one press: one error line names the missing build index.
  EXPECT_EQ(h.errors(), std::vector<std::string>{"no scene at build index -1"});
  h.frame();
  h.back(0.2);  // a second press: a second line
  EXPECT_EQ(h.errors().size(), 2u);
  h.seconds(3);
  EXPECT_EQ(h.loads(), (std::vector<std::string>{"Loading1", "MainMenu"}));
}

}  // namespace
}  // namespace snack
