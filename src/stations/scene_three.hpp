#pragma once
#include "shell/navigation.hpp"
#include "stations/drag.hpp"

namespace snack {

/// Station 3, frying. So far it only leads on: home, next and the back key.
class SceneThree : public BehaviourOf<SceneThree, SceneNavigation> {
 public:
  SceneThree();
};

void registerSceneThree(BehaviourRegistry& registry, DragBranches& branches);

}  // namespace snack
