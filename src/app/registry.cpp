#include "app/registry.hpp"

#include "minigame/minigame.hpp"
#include "stations/drag.hpp"
#include "stations/station1.hpp"

namespace snack {

void registerGameBehaviours(BehaviourRegistry& registry) {
  // Each station adds the Drag branches of its own objects; Drag gets the finished table.
  auto branches = std::make_shared<DragBranches>();
  registerStation1(registry, *branches);
  registerDrag(registry, branches);
  registerMinigame(registry);
}

}  // namespace snack
