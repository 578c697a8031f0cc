#include "stations/wait_turn.hpp"

#include "stations/drag.hpp"

namespace snack {

bool WaitTurn::offered() const {
  const GameObject& o = gameObject();
  if (const auto* drag = o.tryGet<Drag>(); drag && drag->enabled() && !drag->removed()) return true;
  const auto* button = o.tryGet<ToolkitButton>();
  return button && button->enabled();
}

void WaitTurn::press() {
  if (!offered()) engine().shake(gameObject());
}

void registerWaitTurn(BehaviourRegistry& registry) { registry.add<WaitTurn>("WaitTurn"); }

}  // namespace snack
