/*
 * Gives the "SceneTwo" controller its navigation row, with "Scene3" next and "Scene1" behind, and
 * adds no Drag branches.
 */
#include "stations/scene_two.hpp"

namespace snack {

SceneTwo::SceneTwo() : BehaviourOf(NavTable{.nextSceneName = "Scene3", .backLoads = "Scene1"}) {}

void registerSceneTwo(BehaviourRegistry& registry, DragBranches& /*branches*/) {
  auto t = registry.add<SceneTwo>("SceneTwo");
  withNavigation(t);
}

}  // namespace snack
