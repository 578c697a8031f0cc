#pragma once
#include "platform/engine/engine.hpp"

namespace snack {

/// An item that waits for its turn (a bowl before the one before it is poured, a tool before
/// its step, a switch before it unlocks): a press on it while it is not offered yet answers
/// with a gentle shake of its picture, and no sound, so the child sees it is not its turn
/// without being told off. Once offered (it carries an enabled Drag, or its button is on) the
/// item's own answer is the only one.
class WaitTurn : public BehaviourOf<WaitTurn> {
 public:
  void press() override;
  /// Whether the item is offered now.
  bool offered() const;
};

void registerWaitTurn(BehaviourRegistry& registry);

}  // namespace snack
