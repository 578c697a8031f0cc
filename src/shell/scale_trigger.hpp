#pragma once
#include <string>
#include <vector>

#include "platform/engine/engine.hpp"

namespace snack {

/// Lets scene data start a step when things have grown to a size: the first frame the x scale
/// of every object in `watch` is at least `reaches`, it starts the preset tween group `group`
/// and calls the operation `op` of the behaviour of type `behaviour` on the object named
/// `object` (each when given), once. Station 2 opens its cutting step this way when the rolled
/// dough reaches its full size; station 4 brings its masher in once all four layers are in.
class ScaleTrigger : public BehaviourOf<ScaleTrigger> {
 public:
  std::vector<ObjectField> watch;
  float reaches = 1;
  std::string group;
  std::string object, behaviour, op;

  /// A trigger that watches nothing, does nothing, or names a group or an operation that is not
  /// there, is an error line at start and stays off: it could never do its job.
  void start() override;
  /// Switches itself off once it has fired.
  void update() override;
};

void registerScaleTrigger(BehaviourRegistry& registry);

}  // namespace snack
