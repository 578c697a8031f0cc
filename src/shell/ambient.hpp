#pragma once
#include "platform/engine/engine.hpp"

namespace snack {

/// Keeps its object alive across scene loads: the menu music "bg2" plays on through a play.
/// Its sound plays only while the stored setting "music" is on (the default), so a parent who
/// turned the music off in the main menu gets silence in every scene and the next run.
class BgSoundScript : public BehaviourOf<BgSoundScript> {
 public:
  static constexpr const char* kSetting = "music";
  static bool musicOn(Engine& e) { return e.prefs().get(kSetting, 1) != 0; }
  /// Stores the setting and starts or stops every music keeper's sound now.
  static void setMusic(Engine& e, bool on);

  void start() override;
  /// Starts (when off) or stops its object's sound.
  void play(bool on);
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
