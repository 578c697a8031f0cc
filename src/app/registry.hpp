#pragma once
#include "platform/core/behaviour.hpp"
#include "platform/engine/engine.hpp"
#include "shell/loading_router.hpp"

namespace snack {
/// Registers every behaviour type of the game (shell, stations, catch game, ads) so scene
/// data can create them by type name. A station, a loading route or a Drag branch given
/// twice is a std::logic_error naming both.
void registerGameBehaviours(BehaviourRegistry& registry);

/// Every loading route of the game: the shell's rows and each station's. Throws
/// std::logic_error for a scene routed twice.
SceneRoutes gameRoutes();

/// Checks each station's scene when it loads: a name the station's code looks up that the
/// scene lacks is one warning. Install once per engine, before its first load.
void installSceneChecks(Engine& engine);
}  // namespace snack
