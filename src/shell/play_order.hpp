#pragma once
// The order a play goes through the scenes: the stations with the catch game between them,
// then the final screen. It is written here once; every station's next, the catch game's next
// station, the main menu's Play, every way back and the build order's check are read from it.
// The build order is not it (the catch game comes three times in a play).
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace snack {

struct PlayStep {
  const char* scene;
  int stage = 0;  // the catch game's stage (Sceconds); 0 for every other scene
};

/// The catch game's scene, which comes once a stage, and the final screen the play ends on.
inline constexpr const char* kCatchGame = "MiniGame";
inline constexpr const char* kFinalScreen = "LastScene";

inline constexpr std::array kPlayOrder{
    PlayStep{"Scene1"},    PlayStep{"MiniGame", 1}, PlayStep{"Scene2"}, PlayStep{"Scene3"},
    PlayStep{"MiniGame", 2}, PlayStep{"Scene4"},    PlayStep{"MiniGame", 3}, PlayStep{"Scene5"},
    PlayStep{"Scene6"},    PlayStep{"LastScene"},
};
/// Where a play starts from and where the first station's back leads.
inline constexpr const char* kPlayHome = "MainMenu";
/// What the main menu's Play opens.
inline constexpr const char* kFirstScene = kPlayOrder.front().scene;

/// A station's scene: one of the play that is neither the catch game nor the final screen.
bool isStationStep(const PlayStep& step);

/// The step of `scene` in the play (at the catch game's `stage`; other scenes match at any
/// stage), or nullptr for a scene the play does not pass through.
const PlayStep* stepOf(const std::string& scene, int stage);

/// The step the play leads on to from `scene` (at `stage`), or nullptr from the final screen
/// and from a scene the play does not pass through.
const PlayStep* stepAfter(const std::string& scene, int stage);

/// The scene the way back leads to from `scene` (at the catch game's `stage`): the station
/// the child came from, passing over a catch game between (replaying it is no way back), so
/// the catch game goes back to the station before it and station 1 to the main menu. Empty
/// for a scene the play does not pass through.
std::optional<std::string> backFrom(const std::string& scene, int stage);

/// What a build order (assets/scenes/build.json's list) gets wrong about the play, one line
/// each: a scene of the play (or its home) it lacks, or a scene the play passes once that
/// it lists out of the play's order (the pause menu steps back in the build order from a
/// scene it does not find in the play). Empty when it agrees.
std::vector<std::string> buildOrderProblems(const std::vector<std::string>& buildOrder);

}  // namespace snack
