#pragma once
#include <string>

#include "shell/navigation.hpp"
#include "stations/drag.hpp"
#include "stations/station.hpp"

namespace snack {

/// Station 1, dough mixing: the controller holds the water jug's two looks; every step of the
/// station is a Drag branch of its objects.
class mixing_scen1 : public BehaviourOf<mixing_scen1, SceneNavigation> {
 public:
  explicit mixing_scen1(NavTable navigation) : BehaviourOf(std::move(navigation)) {}
  std::string jug1;  // the jug's sprite from the moment it tilts
  std::string jug2;  // its sprite once it stands upright again
};

/// Drag callbacks of station 1.
void jug(Drag& d);
void jug1(Drag& d);

/// Station 1 as the game's table lists it.
Station station1();

}  // namespace snack
