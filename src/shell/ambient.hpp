#pragma once
#include "platform/engine/engine.hpp"

namespace snack {

/// Keeps its object alive across scene loads: the menu music "bg2" plays on through a play.
class BgSoundScript : public BehaviourOf<BgSoundScript> {
 public:
  void start() override;
};

/// A hint that blinks: shown 0.5 s, hidden 0.7 s, for as long as it lives.
class Blinking_effect : public BehaviourOf<Blinking_effect> {
 public:
  void start() override;
  Sequence Blink();
};

/// Rocks its object between +5 and -5 degrees about its z-angle, endlessly.
class ButtonEffect : public BehaviourOf<ButtonEffect> {
 public:
  void start() override;
};

/// Pulses its object's scale by +0.03 in x and y with an elastic overshoot, endlessly.
class ScaleBtnEffect : public BehaviourOf<ScaleBtnEffect> {
 public:
  void start() override;
};

void registerAmbient(BehaviourRegistry& registry);

}  // namespace snack
