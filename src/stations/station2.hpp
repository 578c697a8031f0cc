#pragma once
#include <array>
#include <string>

#include "platform/motion/sequence.hpp"
#include "shell/navigation.hpp"
#include "stations/drag.hpp"
#include "stations/station.hpp"

namespace snack {

/// Station 2, rolling and cutting. The rolling is all Drag branches; the controller holds
/// which strips are cut and runs the station's two timed sequences: `rol` opens the cutting
/// step (scene data starts it once the dough is rolled), `dc` makes one cut.
class SceneTwo : public BehaviourOf<SceneTwo, SceneNavigation> {
 public:
  explicit SceneTwo(NavTable navigation) : BehaviourOf(std::move(navigation)) {}
  /// One cut of the strip the cutter was last dropped on (the game state's tool).
  void doch();
  /// Opens the cutting step: the cutter can be dragged and the strips show.
  Sequence rol();

  bool x = false, y = false, z = false;  // "line1", "line2", "line3" are cut
  std::string douch;                      // the look of a cut strip

  /// Every object rol and dc look up.
  static constexpr std::array kLooksUp{"dough_tool", "plate2", "line1", "line2", "line3", "cre", "p_btn_1",
                                       "cup_faguang (1)", "nicely done (1)", "dough1", "plate1", "f_board-01",
                                       "NEXT"};

 private:
  Sequence dc();
};

/// Drag callbacks of station 2: the pin leaves once the dough has grown; the cutter has
/// snapped onto a strip.
void rolarmove(Drag& d);
void tool(Drag& d);

/// Station 2 as the game's table lists it.
Station station2();

}  // namespace snack
