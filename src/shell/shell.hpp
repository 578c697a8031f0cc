#pragma once
#include "platform/core/behaviour.hpp"
#include "shell/loading_router.hpp"

namespace snack {

/// Registers the shell's behaviours: main menu, loading router, final screen, ambient effects.
/// `routes` are the loading routes of the scenes other modules own (the stations); the
/// router adds its own rows to them, and a scene routed twice is an error naming both owners.
void registerShell(BehaviourRegistry& registry, const SceneRoutes& routes);

/// Every loading route of the game: the shell's rows, then `routes`. Throws std::logic_error
/// for a scene routed twice.
SceneRoutes withShellRoutes(const SceneRoutes& routes);

}  // namespace snack
