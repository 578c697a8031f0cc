#include "app/registry.hpp"

namespace snack {

void registerGameBehaviours(BehaviourRegistry& registry) {
  (void)registry;  // each game module adds its register call here as it arrives
}

}  // namespace snack
