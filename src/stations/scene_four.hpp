#pragma once
#include "shell/navigation.hpp"
#include "stations/drag.hpp"

namespace snack {

/// Station 4, filling. So far it only leads on: home, next and the back key.
class SceneFour : public BehaviourOf<SceneFour, SceneNavigation> {
 public:
  SceneFour();
};

void registerSceneFour(BehaviourRegistry& registry, DragBranches& branches);

}  // namespace snack
