#include "shell/scale_trigger.hpp"

#include <stdexcept>

#include "platform/core/printable.hpp"

namespace snack {

void ScaleTrigger::start() {
  const std::string where = "scale trigger on " + inQuotes(gameObject().name());
  if (!watch.get()) {
    setEnabled(false);
    throw std::runtime_error(where + ": no object to watch");
  }
  const BehaviourType* type = engine().registry().find(behaviour);
  if (!type || !type->ops.contains(op)) {
    setEnabled(false);
    throw std::runtime_error(where + ": no operation " + inQuotes(op) + " on a behaviour " + inQuotes(behaviour));
  }
}

void ScaleTrigger::update() {
  const GameObject* w = watch.get();
  if (fired_ || !w || w->transform().localScale().x < reaches) return;
  fired_ = true;
  setEnabled(false);
  engine().call({.object = object, .behaviour = behaviour, .op = op});
}

void registerScaleTrigger(BehaviourRegistry& registry) {
  registry.add<ScaleTrigger>("ScaleTrigger")
      .field("watch", &ScaleTrigger::watch)
      .field("reaches", &ScaleTrigger::reaches)
      .field("object", &ScaleTrigger::object)
      .field("behaviour", &ScaleTrigger::behaviour)
      .field("op", &ScaleTrigger::op);
}

}  // namespace snack
