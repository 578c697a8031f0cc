#pragma once
#include <string>

#include "platform/core/listeners.hpp"
#include "platform/engine/engine.hpp"

namespace snack {

/// Places a mask where the child touched the table, once the rating prompt has been closed.
/// Each serving behaviour holds its own; it is never on an object.
class FinalScene {
 public:
  void AddMask(Engine& e, float x, float y);
  void Start() {}
};

/// What the four serving behaviours share: the press point, the listener lists, the bite
/// count and the mask placer.
class Serving : public Behaviour {
 public:
  Vec3 screenPoint{};
  Vec3 offset{};  // the world point of the latest press
  ListenerList ActionDownEvent, ActionMoveEvent, ActionUpEvent;
  int i = 0;
  FinalScene fsScript;

 protected:
  /// Converts the press, keeps it in `offset` and lets the mask placer see it.
  Vec3 pressPoint();
  /// The open square -4 < x < 4, -4 < y < 4.
  static bool inCentralSquare(Vec3 w);
};

/// A glass the child drinks by holding a finger on it: the liquid shrinks while the finger stays.
class Drink : public Serving {
 public:
  Drink(const char* liquid, bool xFirst) : liquid_(liquid), xFirst_(xFirst) {}
  void press() override;
  void release() override;

 private:
  const char* liquid_;
  bool xFirst_;
};

/// The green drink.
class Dringk_script : public BehaviourOf<Dringk_script, Drink> {
 public:
  Dringk_script() : BehaviourOf("green-water", true) {}
};

/// The red drink: its scale tweens start y first.
class Dringk_script1 : public BehaviourOf<Dringk_script1, Drink> {
 public:
  Dringk_script1() : BehaviourOf("red-water", false) {}
};

/// The food: each tap inside the table's middle is a bite mark; from the twelfth on the scene
/// celebrates (preset tween group "1").
class Eatrita : public BehaviourOf<Eatrita, Serving> {
 public:
  static constexpr int kCelebrateFrom = 12;
  void press() override;
  /// A bite where the child touched the table (world point `w`), if it is in the middle.
  void bite(Vec3 w);
};

/// The small snack plate on the table: a tap on it leaves a mask, and it takes a bite like the
/// table round it (the food's count, so twelve bites celebrate wherever they were taken).
class EatScript : public BehaviourOf<EatScript, Serving> {
 public:
  void press() override;
};

void registerServing(BehaviourRegistry& registry);

}  // namespace snack
