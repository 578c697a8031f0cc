/*
 * Gives the "SceneFour" controller its navigation row, "MiniGame" next with `nextSceconds` 3 and
 * "Scene3" behind, without Drag branches.
 */
#include "stations/scene_four.hpp"

namespace snack {

SceneFour::SceneFour()
    : BehaviourOf(NavTable{.nextSceneName = "MiniGame", .nextSceconds = 3, .backLoads = "Scene3"}) {}

void registerSceneFour(BehaviourRegistry& registry, DragBranches& /*branches*/) {
  auto t = registry.add<SceneFour>("SceneFour");
  withNavigation(t);
}

}  // namespace snack
