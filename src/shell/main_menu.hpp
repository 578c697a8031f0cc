#pragma once
#include "platform/engine/engine.hpp"

namespace snack {

/// The main menu: where a play begins. It has no back key of its own (an exit dialog in the
/// scene data answers it).
class MainMenu : public BehaviourOf<MainMenu> {
 public:
  /// Opens station 1 through the loading screen.
  Sequence Play();
  /// Only waits: what it should open is not settled.
  Sequence moregames();
  /// Opens the privacy policy in the system browser.
  void privicy();
};

}  // namespace snack
