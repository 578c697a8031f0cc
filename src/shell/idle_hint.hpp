#pragma once
#include <string>
#include <vector>

#include "platform/engine/engine.hpp"

namespace snack {

/// The hint finger of a station. When nobody has touched the screen for `firstDelay` seconds
/// it shows the next step: the fingertip rests on the next item, glides to that item's target
/// and back (a step listed in `holds` rests on its target and wiggles instead of coming back),
/// and it does so again every `every` seconds while the screen stays untouched. The next
/// touch hides it and starts the wait again.
///
/// Scene data lists the steps in order: `items[i]` goes to `targets[i]`. An item is done once
/// its `doneWhenGone` behaviour (the drag, by default) is gone, or the item itself is (or its
/// target); a step whose target has its touch area off is passed over for now; the next item
/// is the first not done. The first steps may instead list what they empty (`empties[i]`,
/// a glass's drink): such a step is done once that has shrunk to nothing. A next item still
/// outside the screen (not brought in yet) is waited for. While a finger of the scene's own (`quietWhile`) points at
/// something, the hint keeps quiet: one finger on the screen at a time.
class IdleHint : public BehaviourOf<IdleHint> {
 public:
  std::vector<ObjectField> items, targets, holds, quietWhile, empties;
  std::string doneWhenGone = "Drag";
  float firstDelay = 5;
  float every = 8;
  Vec3 tip{0, 0.71f, 0};  // the fingertip, from the object's position

  // One showing, seconds from its start.
  static constexpr float kRest = 0.4f;     // on the item before it moves
  static constexpr float kGlide = 1.2f;    // item to target, and back
  static constexpr float kPause = 0.4f;    // on the target before it goes back
  static constexpr float kWiggle = 1.6f;   // a hold: side to side on the target
  static constexpr float kWiggleWidth = 0.15f;
  static constexpr float kWigglePeriod = 0.4f;
  static constexpr float kShowing = kRest + kGlide + kPause + kGlide;  // a hold lasts as long

  void start() override;
  void update() override;

  bool showing() const { return step_ >= 0; }
  /// Whether one of the scene's own pointing fingers shows now.
  bool otherFingerShows() const;
  /// Where the fingertip is `t` seconds into a showing from `from` to `to`.
  static Vec3 tipAt(float t, Vec3 from, Vec3 to, bool hold);

 private:
  int nextStep() const;
  bool onScreen(Vec3 world) const;
  void hide();

  int step_ = -1;             // the step being shown, or -1
  double shownAt_ = 0;        // when the showing began
  double nextAt_ = 0;         // when the next showing is due
  bool touched_ = false;      // the pointer was down in the last frame: the wait starts now
};

void registerIdleHint(BehaviourRegistry& registry);

}  // namespace snack
