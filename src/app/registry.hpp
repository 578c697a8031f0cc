#pragma once
#include "platform/core/behaviour.hpp"

namespace snack {
/// Registers every behaviour type of the game (shell, stations, catch game, ads) so scene
/// data can create them by type name.
void registerGameBehaviours(BehaviourRegistry& registry);
}  // namespace snack
