#pragma once
#include "platform/engine/engine.hpp"
#include "platform/core/listeners.hpp"

namespace snack {

/// Lets the player drag the basket along the bottom of the screen: it follows the finger from
/// where it was taken hold of, and stays where it is let go.
class drage_basket : public BehaviourOf<drage_basket> {
 public:
  void press() override;
  void drag() override;
  void release() override;

  Vec3 screenPoint{};  // never assigned: the pointer is read at depth 0
  Vec3 offset{};       // basket position minus the pointer's world point, taken on press
  ListenerList ActionDownEvent, ActionMoveEvent, ActionUpEvent;

  // Where the basket may go: a strip along the bottom; the basket stays whole inside the
  // 9:16 design area, which every screen shape shows.
  static constexpr float kMinX = -1.8f, kMaxX = 1.8f, kY = -2.81f;

 private:
  Vec3 pointerWorld() const;
};

/// On the basket's catching body: a toy that falls in becomes a coin, a ghost ends the play.
class toys_colider : public BehaviourOf<toys_colider> {
 public:
  void contact(const Contact& c) override;
};

/// On each new coin: spins and flies from the basket to the counter, where it is counted.
class coinmove : public BehaviourOf<coinmove> {
 public:
  void start() override;
  /// The flight is over: one more coin on the counter and in the stored "coin".
  void cm();

  /// Coins counted in the current play; the catch game's scene start sets it back to 0.
  static int j;

 private:
  Sequence vanish();
};

void registerCatch(BehaviourRegistry& registry);

}  // namespace snack
