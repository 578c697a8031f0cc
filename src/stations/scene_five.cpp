/*
 * Gives the "SceneFive" controller its navigation row, with "Scene6" next and "Scene4" behind, and
 * adds no Drag branches.
 */
#include "stations/scene_five.hpp"

namespace snack {

SceneFive::SceneFive() : BehaviourOf(NavTable{.nextSceneName = "Scene6", .backLoads = "Scene4"}) {}

void registerSceneFive(BehaviourRegistry& registry, DragBranches& /*branches*/) {
  auto t = registry.add<SceneFive>("SceneFive");
  withNavigation(t);
}

}  // namespace snack
