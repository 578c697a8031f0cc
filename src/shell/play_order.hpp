#pragma once
// The order a play goes through the scenes: the stations with the catch game between them,
// then the table. The build order is not it (the catch game comes three times in a play).
#include <array>
#include <optional>
#include <string>

namespace snack {

struct PlayStep {
  const char* scene;
  int stage = 0;  // the catch game's stage (Sceconds); 0 for every other scene
};

inline constexpr std::array kPlayOrder{
    PlayStep{"Scene1"},    PlayStep{"MiniGame", 1}, PlayStep{"Scene2"}, PlayStep{"Scene3"},
    PlayStep{"MiniGame", 2}, PlayStep{"Scene4"},    PlayStep{"MiniGame", 3}, PlayStep{"Scene5"},
    PlayStep{"Scene6"},    PlayStep{"LastScene"},
};
/// Where a play starts from and where the first station's back leads.
inline constexpr const char* kPlayHome = "MainMenu";

/// The scene the way back leads to from `scene` (at the catch game's `stage`): the station
/// the child came from, passing over a catch game between (replaying it is no way back), so
/// the catch game goes back to the station before it and station 1 to the main menu. Empty
/// for a scene the play does not pass through.
std::optional<std::string> backFrom(const std::string& scene, int stage);

}  // namespace snack
