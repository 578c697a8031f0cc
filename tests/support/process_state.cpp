#include "support/process_state.hpp"

#include "minigame/minigame.hpp"
#include "shell/game_manager.hpp"
#include "stations/station6.hpp"

namespace snack::test {

// The ad manager's registration needs nothing here: it is a weak reference, gone with the
// engine that held the object.
void resetProcessState() {
  GameManager::Instance() = GameManager{};
  minigame::resetClassState();
  Tap_colider::n = 0;
}

}  // namespace snack::test
