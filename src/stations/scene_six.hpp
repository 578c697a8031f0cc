#pragma once
#include "shell/navigation.hpp"
#include "stations/drag.hpp"

namespace snack {

/// Station 6, assembly. So far it only leads on: home, next and the back key.
class SceneSix : public BehaviourOf<SceneSix, SceneNavigation> {
 public:
  SceneSix();
};

void registerSceneSix(BehaviourRegistry& registry, DragBranches& branches);

}  // namespace snack
