#pragma once
// The play order as the tests walk it: read from the game's own table, so a station added
// there is played, checked and stepped back from by every test that lists the scenes.
#include <string>
#include <vector>

#include "app/registry.hpp"
#include "shell/play_order.hpp"

namespace snack::test {

/// Every station's scene, in play order.
inline std::vector<std::string> stationScenes() {
  std::vector<std::string> out;
  for (const PlayStep& step : kPlayOrder)
    if (isStationStep(step)) out.push_back(step.scene);
  return out;
}

/// Every scene with the pause menu: each station's and the catch game's.
inline std::vector<std::string> pausedScenes() {
  std::vector<std::string> out = stationScenes();
  out.push_back(kCatchGame);
  return out;
}

/// Each shipped play of one scene (assets/plays/<scene>.play) and the scene it starts in:
/// flow.play from the loading screen, then each station's own, in play order.
struct ScenePlay {
  std::string file;
  std::string scene;
};
inline std::vector<ScenePlay> stationPlays() {
  std::vector<ScenePlay> out{{"flow.play", "Loading1"}};
  for (const std::string& scene : stationScenes()) out.push_back({scene + ".play", scene});
  return out;
}

/// The scene a step's way back leads to, walked from the table as a child would: the step
/// before, passing over a catch game between; from the first, the play's home.
inline std::string sceneBefore(std::size_t index) {
  while (index-- > 0)
    if (kPlayOrder[index].scene != std::string(kCatchGame)) return kPlayOrder[index].scene;
  return kPlayHome;
}

/// What a run prints of a play from the game's start to the final screen, one line each: the
/// scenes loaded, the loading screen's requests for an advert (before the scenes routed with
/// one; the run's first request shows nothing) and the interstitials shown. `home` adds the
/// final screen's home to the main menu.
inline std::vector<std::string> loadsOfAPlay(bool home) {
  const SceneRoutes routes = gameRoutes();
  std::vector<std::string> out{"load Loading1", "load " + std::string(kPlayHome)};
  bool first = true;
  auto through = [&](const std::string& scene) {
    out.push_back("load Loading1");
    if (routes.find(scene) == SceneRoute::WithAdvert) {
      out.push_back("request");
      if (!first) out.push_back("ad interstitial");
      first = false;
    }
    out.push_back("load " + scene);
  };
  for (const PlayStep& step : kPlayOrder) {
    if (step.scene == std::string(kFinalScreen))
      out.push_back("load " + std::string(kFinalScreen));  // opened directly
    else
      through(step.scene);
  }
  if (home) through(kPlayHome);
  return out;
}

}  // namespace snack::test
