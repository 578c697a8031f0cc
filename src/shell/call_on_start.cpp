/*
 * Makes one engine call named by scene data when its object starts, switching itself off before
 * the call goes out.
 */
#include "shell/call_on_start.hpp"

namespace snack {

void CallOnStart::start() {
  setEnabled(false);
  engine().call({.object = object, .behaviour = behaviour, .op = op});
}

void registerCallOnStart(BehaviourRegistry& registry) {
  registry.add<CallOnStart>("CallOnStart")
      .field("object", &CallOnStart::object)
      .field("behaviour", &CallOnStart::behaviour)
      .field("op", &CallOnStart::op);
}

}  // namespace snack
