#pragma once
// The play order as the tests walk it: read from the game's own table, so a station added
// there is played, checked and stepped back from by every test that lists the scenes.
#include <string>
#include <vector>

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

}  // namespace snack::test
