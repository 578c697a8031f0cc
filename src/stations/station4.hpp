#pragma once
#include "shell/navigation.hpp"
#include "stations/drag.hpp"
#include "stations/station.hpp"

namespace snack {

/// Station 4, filling: four small bowls emptied into the big bowl in any order, then the
/// blender worked until the filling is smooth. The controller only leads on; every step is a
/// Drag branch of its objects.
class SceneFour : public BehaviourOf<SceneFour, SceneNavigation> {
 public:
  using BehaviourOf::BehaviourOf;
};

/// Station 4 as the game's table lists it.
Station station4();

}  // namespace snack
