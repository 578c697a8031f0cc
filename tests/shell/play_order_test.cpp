// The play order is the one table of where a play goes: these tests walk it, so a station
// added there is followed, stepped back from and checked for its overlays without a line here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene/scene.hpp"
#include "shell/game_manager.hpp"
#include "shell/gate.hpp"
#include "shell/overlays.hpp"
#include "shell/play_order.hpp"
#include "support/headless.hpp"
#include "support/play_order.hpp"

namespace snack {
namespace {

using test::Headless;

// From the main menu's Play, each step's next leads to the step after it, the catch game at
// the stage the step before wrote, until the final screen.
TEST(PlayOrder, NextFollowsThePlayFromTheFirstStationToTheFinalScreen) {
  Headless h;
  Engine& e = h.engine();
  h.loadScene(kPlayHome);
  h.frame();
  e.call(h.get<ToolkitButton>("Play").onTap);
  ASSERT_TRUE(h.until([&] { return e.sceneName() != kPlayHome && e.sceneName() != "Loading1"; }, 10));
  for (std::size_t i = 0; i < kPlayOrder.size(); ++i) {
    const PlayStep& step = kPlayOrder[i];
    SCOPED_TRACE(std::string(step.scene) + " " + std::to_string(step.stage));
    ASSERT_EQ(e.sceneName(), step.scene);
    if (step.stage != 0) {
      EXPECT_EQ(GameManager::Instance().Sceconds, step.stage);
    }
    if (i + 1 == kPlayOrder.size()) break;
    // The catch game's play is its own tests' business: here its pass panel simply shows.
    if (e.sceneName() == kCatchGame) h.obj("Replay2").setActive(true);
    e.call(h.get<ToolkitButton>("NEXT").onTap);
    ASSERT_TRUE(h.until([&] { return e.sceneName() != step.scene && e.sceneName() != "Loading1"; }, 10));
  }
  EXPECT_EQ(e.sceneName(), kFinalScreen);
  EXPECT_EQ(h.errors(), std::vector<std::string>{});
}

// Each back key leads to the scene the child came from: the step before, passing over a catch
// game between, and from the first station to the main menu.
TEST(PlayOrder, EachBackKeyLeadsToTheSceneBefore) {
  for (std::size_t i = 0; i < kPlayOrder.size(); ++i) {
    const PlayStep& step = kPlayOrder[i];
    SCOPED_TRACE(std::string(step.scene) + " " + std::to_string(step.stage));
    const std::string before = test::sceneBefore(i);
    EXPECT_EQ(backFrom(step.scene, step.stage), before);
    Headless h;
    GameManager::Instance().Sceconds = step.stage;
    h.loadScene(step.scene);
    h.frame();
    h.clearLog();
    h.back();
    EXPECT_EQ(h.events(), std::vector<std::string>{"load " + before});
  }
  // Scenes the play does not pass through, and a stage it has not, have no way back of it.
  EXPECT_EQ(backFrom(kPlayHome, 0), std::nullopt);
  EXPECT_EQ(backFrom("Loading1", 0), std::nullopt);
  EXPECT_EQ(backFrom(kCatchGame, 0), std::nullopt);
  EXPECT_EQ(backFrom(kCatchGame, 99), std::nullopt);
}

// The pause menu, the grown-ups' gate (every page a scene opens meets it) and an idle hint
// are scene parts and scene data a station's scene must list: without them nothing fails
// until a child needs them.
TEST(PlayOrder, EveryStationSceneCarriesThePauseMenuTheGateAndAnIdleHint) {
  for (const std::string& scene : test::stationScenes()) {
    SCOPED_TRACE(scene);
    Headless h;
    h.loadScene(scene);
    Engine& e = h.engine();
    EXPECT_NE(e.tryFindAny(Paused_Menu::kControl), nullptr)
        << scene << " has no pause menu: its \"parts\" lack \"pause_menu\"";
    EXPECT_NE(e.tryFindAny(Gate::kRoot), nullptr) << scene << " has no grown-ups' gate: its \"parts\" lack \"gate\"";
    bool hint = false;
    e.forEachObject([&](const GameObject& o) {
      for (const auto& c : o.components())
        if (auto* b = dynamic_cast<const Behaviour*>(c.get()); b && b->typeName() == "IdleHint") hint = true;
    });
    EXPECT_TRUE(hint) << scene << " has no IdleHint behaviour: nothing shows a waiting child the next item";
  }
}

// The build order lists every scene of the play, and the scenes the play passes once in the
// play's order.
TEST(PlayOrder, TheShippedBuildOrderAgreesWithThePlay) {
  Headless h;
  SceneLoader loader(h.registry(), h.assets());
  const SceneCatalogue cat = SceneCatalogue::loadDir(SNACK_SOURCE_DIR "/assets/scenes", loader);
  EXPECT_EQ(buildOrderProblems(cat.order()), std::vector<std::string>{}) << "in assets/scenes/build.json";
}

TEST(PlayOrder, ABuildOrderThatDisagreesWithThePlaySaysWhere) {
  std::vector<std::string> shipped{"Loading1", kPlayHome};
  for (const std::string& s : test::stationScenes()) shipped.push_back(s);
  shipped.push_back(kFinalScreen);
  shipped.push_back(kCatchGame);
  ASSERT_EQ(buildOrderProblems(shipped), std::vector<std::string>{});

  const std::string first = test::stationScenes().front(), last = test::stationScenes().back();
  struct Case {
    const char* what;
    std::vector<std::string> order;
    std::vector<std::string> problems;
  };
  auto without = [&](const std::string& name) {
    auto o = shipped;
    std::erase(o, name);
    return o;
  };
  auto appended = [&](const std::string& name) {
    auto o = without(name);
    o.push_back(name);
    return o;
  };
  auto catchGameFirst = [&] {
    auto o = without(kCatchGame);
    o.insert(o.begin(), kCatchGame);
    return o;
  };
  const Case cases[] = {
      {"a station left out", without(first), {"\"" + first + "\" plays but is not built"}},
      {"the home left out", without(kPlayHome), {"the play's home \"MainMenu\" is not built"}},
      {"a station appended at the end",
       appended(last),
       {"\"" + std::string(kFinalScreen) + "\" is built before \"" + last + "\", but plays after it"}},
      {"the catch game anywhere", catchGameFirst(), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(buildOrderProblems(c.order), c.problems) << c.what;
}

// The catch game's next station and the main menu's Play are the play order's.
TEST(PlayOrder, StepsAfterAndTheFirstScene) {
  EXPECT_STREQ(kFirstScene, test::stationScenes().front().c_str());
  for (std::size_t i = 0; i + 1 < kPlayOrder.size(); ++i) {
    const PlayStep* after = stepAfter(kPlayOrder[i].scene, kPlayOrder[i].stage);
    ASSERT_NE(after, nullptr) << kPlayOrder[i].scene;
    EXPECT_EQ(after, &kPlayOrder[i + 1]) << kPlayOrder[i].scene;
  }
  EXPECT_EQ(stepAfter(kFinalScreen, 0), nullptr);
  EXPECT_EQ(stepAfter(kPlayHome, 0), nullptr);
}

}  // namespace
}  // namespace snack
