#pragma once
#include <string>

#include "platform/engine/engine.hpp"

namespace snack {

/// Lets scene data start a step when an object has grown to a size: the first frame the x
/// scale of `watch` is at least `reaches`, it calls the operation `op` of the behaviour of type
/// `behaviour` on the object named `object`, once. Station 2 opens its cutting step this way
/// when the rolled dough reaches its full size.
class ScaleTrigger : public BehaviourOf<ScaleTrigger> {
 public:
  ObjectField watch;
  float reaches = 1;
  std::string object, behaviour, op;

  /// A trigger that names no object to watch, or an operation no behaviour type has, is an
  /// error line at start and stays off: it could never fire.
  void start() override;
  void update() override;

  bool fired() const { return fired_; }

 private:
  bool fired_ = false;
};

void registerScaleTrigger(BehaviourRegistry& registry);

}  // namespace snack
