#pragma once
#include <array>
#include <string>

#include "platform/core/listeners.hpp"
#include "platform/motion/sequence.hpp"
#include "shell/navigation.hpp"
#include "stations/drag.hpp"
#include "stations/station.hpp"

namespace snack {

/// What one spoon of station 6 works with. Both spoons run the same cycle: scoop from the
/// source bowl, fill the next shell, four times; only these names differ.
struct SpoonNames {
  const char* spoon;
  const char* source;  // the bowl it scoops from (a drop box)
  const char* point;   // where it scoops
  const char* level;   // the bowl's surface, lower after each scoop
  const char* load;    // what it carries
  std::array<const char*, 4> fills;  // what it leaves in shell 1..4
  void (*afterScoop)(Drag&);
  void (*afterFill)(Drag&);
  const char* closing;  // the group started once its four shells are done
};

/// The shells the spoons fill, in the fixed order, and where a spoon stands to fill each.
inline constexpr std::array<const char*, 4> kShells{"puri1", "puri2", "puri3", "puri4"};
inline constexpr std::array<Vec3, 4> kShellFillPoints{Vec3{0.6f, 0.25f, 0}, Vec3{-0.4f, -0.88f, 0},
                                                      Vec3{1.76f, -0.75f, 0}, Vec3{0.53f, -1.48f, 0}};
/// The surface of a source bowl after scoop 1..4.
inline constexpr std::array<float, 4> kLevelAfterScoop{0.9f, 0.8f, 0.7f, 0.6f};

/// Drag callbacks of station 6: the next step after a scoop or a fill of either spoon.
void spp1(Drag& d);
void spp2(Drag& d);
void spp3(Drag& d);
void spp4(Drag& d);

/// The filling spoon and the water spoon.
extern const SpoonNames kFillingSpoon;
extern const SpoonNames kWaterSpoon;

/// Station 6, assembly: the child opens the four shells with a tap each, then fills them one
/// by one with filling and then with spiced water. The spoon drops are Drag branches; the
/// controller runs the steps that follow a scoop or a fill.
class SceneSix : public BehaviourOf<SceneSix, SceneNavigation> {
 public:
  explicit SceneSix(NavTable navigation) : BehaviourOf(std::move(navigation)) {}
  /// The opening screen's button.
  Sequence ok();
  void sp1() { p1(); }
  void sp2() { p2(); }
  void sp3() { p3(); }
  void sp4() { p4(); }

  /// Home: the plate made here is kept alive for the final screen, so leaving for the menu
  /// drops it (it would otherwise follow into every scene, one more each visit). It goes with
  /// the screen, after the button's half second: until then the shells and spoons still answer
  /// a finger, and they look their parts up on the plate.
  Sequence goHome();

  ObjectField Tap;  // the opening screen, shown until "Ok"

  /// Every object ok and the steps after a scoop or a fill look up.
  static constexpr std::array kLooksUp{"Ok", "p1", "p2", "p3", "p4", "bowl", "BOWL-1", "spoon1", "spoon2",
                                       "puri1", "puri2", "puri3", "puri4"};

 private:
  Sequence p1() { return afterScoop(kFillingSpoon); }
  Sequence p2() { return afterFill(kFillingSpoon); }
  Sequence p3() { return afterScoop(kWaterSpoon); }
  Sequence p4() { return afterFill(kWaterSpoon); }
  Sequence afterScoop(const SpoonNames& s);
  Sequence afterFill(const SpoonNames& s);
};

/// A shell's hole: tapped once, it opens. Counts every tap of every hole in `n`.
class Tap_colider : public BehaviourOf<Tap_colider> {
 public:
  void press() override;
  void release() override;

  Vec3 screenPoint{};
  Vec3 offset{};
  ListenerList ActionDownEvent, ActionMoveEvent, ActionUpEvent;
  bool i = false, j = false, k = false, l = false;  // "p1" .. "p4" was tapped

  /// Taps of all holes since the process started, two per tap, for the debug log.
  static int n;

  /// Every object a tap looks up.
  static constexpr std::array kLooksUp{"eg", "p_btn_1", "bowl"};
};

/// Station 6 as the game's table lists it.
Station station6();

}  // namespace snack
