/*
 * Gives the "SceneThree" controller its navigation row, "MiniGame" next with `nextSceconds` 2 and
 * logging on, "Scene2" behind; no Drag branches.
 */
#include "stations/scene_three.hpp"

namespace snack {

SceneThree::SceneThree()
    : BehaviourOf(NavTable{
          .nextSceneName = "MiniGame", .nextSceconds = 2, .logSceconds = true, .backLoads = "Scene2"}) {}

void registerSceneThree(BehaviourRegistry& registry, DragBranches& /*branches*/) {
  auto t = registry.add<SceneThree>("SceneThree");
  withNavigation(t);
}

}  // namespace snack
