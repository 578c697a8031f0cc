#pragma once
#include "platform/core/behaviour.hpp"

namespace snack {

/// Registers the shell's behaviours: main menu, loading router, final screen, ambient effects.
void registerShell(BehaviourRegistry& registry);

}  // namespace snack
