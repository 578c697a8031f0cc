#pragma once
#include "shell/navigation.hpp"
#include "stations/drag.hpp"

namespace snack {

/// Station 2, rolling and cutting. So far it only leads on: home, next and the back key.
class SceneTwo : public BehaviourOf<SceneTwo, SceneNavigation> {
 public:
  SceneTwo();
};

void registerSceneTwo(BehaviourRegistry& registry, DragBranches& branches);

}  // namespace snack
