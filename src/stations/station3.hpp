#pragma once
#include <array>
#include <string>

#include "platform/motion/sequence.hpp"
#include "shell/navigation.hpp"
#include "stations/drag.hpp"
#include "stations/station.hpp"

namespace snack {

/// Station 3, frying: the controller fries the two discs when the scene starts and lifts a
/// disc each time the spoon is dropped on one; the drags themselves are Drag branches.
class SceneThree : public BehaviourOf<SceneThree, SceneNavigation> {
 public:
  explicit SceneThree(NavTable navigation) : BehaviourOf(std::move(navigation)) {}
  void start() override;
  /// Lifts the disc the spoon was last dropped on (the game state's fr).
  void frying();

  std::string gola;  // the look of a fried, puffed disc

  /// Every object bul and frin look up.
  static constexpr std::array kLooksUp{"do1", "do2", "d1", "d2", "bul", "fry", "griddle_down", "spoon",
                                       "pan", "stove", "p_btn_1", "dianji_hezi (1)"};

 private:
  Sequence bul();
  Sequence frin();
};

/// Drag callbacks of station 3; station 2's pin ends with tl as well.
void fr(Drag& d);
void tl(Drag& d);

/// Station 3 as the game's table lists it.
Station station3();

}  // namespace snack
