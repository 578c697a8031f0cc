#pragma once
#include <string>

#include "shell/navigation.hpp"
#include "stations/drag.hpp"

namespace snack {

/// Station 1, dough mixing: the controller holds the water jug's two looks; every step of the
/// station is a Drag branch of its objects.
class mixing_scen1 : public BehaviourOf<mixing_scen1, SceneNavigation> {
 public:
  mixing_scen1();
  std::string jug1;  // the jug's sprite from the moment it tilts
  std::string jug2;  // its sprite once it stands upright again
};

/// Drag callbacks of station 1.
void jug(Drag& d);
void jug1(Drag& d);

void registerStation1(BehaviourRegistry& registry, DragBranches& branches);

}  // namespace snack
