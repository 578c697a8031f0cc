#pragma once
#include "shell/navigation.hpp"

namespace snack {

/// The final screen's controller: its back key returns to station 6 and its home control
/// goes back to the main menu through the loading screen.
class LastScene : public BehaviourOf<LastScene, SceneNavigation> {
 public:
  LastScene();
  /// Leaves for the main menu: the plate goes at once, the loading screen follows 3 s later.
  Sequence home();
};

}  // namespace snack
