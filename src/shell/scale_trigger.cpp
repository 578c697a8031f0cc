/*
 * Checks a trigger's settings once at start, then polls the watched objects and starts a tween
 * group, calls an operation, or both. A bad setting is caught in start, which disables the trigger
 * before throwing, so a wrong name shows up with the scene and not at the moment of firing.
 */
#include "shell/scale_trigger.hpp"

#include <algorithm>
#include <stdexcept>

#include "platform/core/printable.hpp"

namespace snack {

void ScaleTrigger::start() {
  const std::string where = "scale trigger on " + inQuotes(gameObject().name());
  auto fail = [&](const std::string& what) {
    setEnabled(false);
    throw std::runtime_error(where + ": " + what);
  };
  if (watch.empty() || std::any_of(watch.begin(), watch.end(), [](const ObjectField& w) { return !w.get(); }))
    fail("no object to watch");
  if (group.empty() && op.empty()) fail("no group to start and no operation to call");
  if (!group.empty() && !engine().hasGroup(group)) fail("the scene has no tween group " + inQuotes(group));
  if (!op.empty()) {
    const BehaviourType* type = engine().registry().find(behaviour);
    if (!type || !type->ops.contains(op)) fail("no operation " + inQuotes(op) + " on a behaviour " + inQuotes(behaviour));
  }
}

void ScaleTrigger::update() {
  for (const ObjectField& w : watch) {
    const GameObject* o = w.get();
    // One small or missing object ends the check for this frame: with reaches at 1, scales of 1.2
    // and 0.9 do not fire.
    if (!o || o->transform().localScale().x < reaches) return;
  }
  // Off before the calls, so a throw from either cannot make it fire again.
  setEnabled(false);
  Engine& e = engine();
  if (!group.empty()) e.startGroup(group);
  if (!op.empty()) e.call({.object = object, .behaviour = behaviour, .op = op});
}

void registerScaleTrigger(BehaviourRegistry& registry) {
  registry.add<ScaleTrigger>("ScaleTrigger")
      .field("watch", &ScaleTrigger::watch)
      .field("reaches", &ScaleTrigger::reaches)
      .field("group", &ScaleTrigger::group)
      .field("object", &ScaleTrigger::object)
      .field("behaviour", &ScaleTrigger::behaviour)
      .field("op", &ScaleTrigger::op);
}

}  // namespace snack
