#pragma once
#include <string>

#include "platform/engine/engine.hpp"

namespace snack {

/// Lets scene data start a routine with its scene: in its first frame it calls the operation
/// `op` of the behaviour of type `behaviour` on the object named `object`. The final screen
/// starts its rating prompt routine this way.
class CallOnStart : public BehaviourOf<CallOnStart> {
 public:
  std::string object, behaviour, op;
  void start() override;
};

void registerCallOnStart(BehaviourRegistry& registry);

}  // namespace snack
