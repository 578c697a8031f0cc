#pragma once
#include "shell/navigation.hpp"
#include "stations/drag.hpp"

namespace snack {

/// Station 5, spiced water. So far it only leads on: home, next and the back key.
class SceneFive : public BehaviourOf<SceneFive, SceneNavigation> {
 public:
  SceneFive();
};

void registerSceneFive(BehaviourRegistry& registry, DragBranches& branches);

}  // namespace snack
