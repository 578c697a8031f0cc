#pragma once
#include "platform/engine/engine.hpp"

namespace snack {

/// The main menu: where a play begins. It has no back key of its own (an exit dialog in the
/// scene data answers it).
class MainMenu : public BehaviourOf<MainMenu> {
 public:
  /// The music control and its two looks.
  static constexpr const char* kMusicControl = "music";
  static constexpr const char* kMusicOnSprite = "btn_music_on";
  static constexpr const char* kMusicOffSprite = "btn_music_off";

  /// Shows the music control as the stored setting is.
  void start() override;
  /// Opens station 1 through the loading screen.
  Sequence Play();
  /// Only waits: what it should open is not settled, so the menu shows no control for it.
  Sequence moregames();
  /// Turns the music off, or on again, for this run and the next ones.
  void music();
  /// Opens the privacy policy in the system browser, behind the grown-ups' gate.
  void privicy();
};

}  // namespace snack
