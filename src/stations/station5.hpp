#pragma once
#include <array>
#include <string>

#include "platform/motion/sequence.hpp"
#include "shell/navigation.hpp"
#include "stations/drag.hpp"
#include "stations/station.hpp"

namespace snack {

/// Station 5, spiced water: three lemons squeezed into the blender one after another, five
/// spice bowls added in a fixed order, each offered once the one before is done, then the
/// switch blends it all. The drops are Drag branches; the controller squeezes (`Le`) and
/// blends (`bt`).
class SceneFive : public BehaviourOf<SceneFive, SceneNavigation> {
 public:
  explicit SceneFive(NavTable navigation) : BehaviourOf(std::move(navigation)) {}
  /// Squeezes the lemon dropped last (the game state's lmo).
  void lemo();
  /// The switch: blends once, then locks again.
  void btn();

  std::string Lemoan, Lemoan2, Lemoan3;  // a lemon as it is squeezed, and squeezed out
  std::string of;                         // the switch once the blend is done

  /// Every object Le and bt look up.
  static constexpr std::array kLooksUp{"lemon1", "lemon2", "lemon3", "lm1", "lm2", "lm3", "add_powder",
                                       "lemon water", "lemon bowl", "am", "p_btn_1", "Kaln bowl", "off", "on2",
                                       "finger (1)", "kaln_layer", "zera_layer", "dhanva", "pooden", "mirch",
                                       "Mixing_layer", "bul", "Mixer (1)", "item2 (1)", "awesome (1)"};

 private:
  Sequence Le();
  Sequence bt();
};

/// Drag callbacks of station 5: a lemon has reached the blender; a spice bowl is done.
void Lemo(Drag& d);
void bow(Drag& d);

/// Station 5 as the game's table lists it.
Station station5();

}  // namespace snack
