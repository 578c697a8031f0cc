// The engine's object store: making, copying and finding objects and their behaviours.
#include <algorithm>

#include "platform/engine/engine.hpp"

namespace snack {

std::shared_ptr<GameObject> Engine::makeObject(const std::string& name) {
  auto o = std::make_shared<GameObject>(*this, name, nextSerial_++);
  o->self_ = o;
  objects_.push_back(o);
  return o;
}

GameObject& Engine::create(const std::string& name, GameObject* parent) {
  auto o = makeObject(name);
  if (parent) o->transform_.setParent(parent, false);
  return *o;
}

namespace {

bool keepsAlive(const ObjectSpec& spec) {
  if (spec.keepAlive) return true;
  for (auto& child : spec.children)
    if (keepsAlive(child)) return true;
  return false;
}

}  // namespace

GameObject& Engine::instantiate(const ObjectSpec& spec, GameObject* parent) {
  GameObject& o = build(spec, parent);
  // Kept alive as one tree, marked once it is whole: marking at each object written with
  // keepAlive would walk the tree again for each, and miss the siblings made after it.
  if (keepsAlive(spec)) keepAlive(o);
  return o;
}

GameObject& Engine::build(const ObjectSpec& spec, GameObject* parent) {
  auto o = makeObject(spec.name);
  o->tag_ = spec.tag;
  o->active_ = spec.active;
  if (parent) o->transform_.setParent(parent, false);
  o->transform_.localPos_ = spec.pos;
  o->transform_.localRot_ = spec.rot;
  o->transform_.localScale_ = spec.scale;
  for (auto& proto : spec.components) o->attach(proto->clone());
  for (auto& child : spec.children) build(child, o.get());
  return *o;
}

GameObject& Engine::clone(GameObject& original, std::optional<Vec3> position) {
  auto copyTree = [&](auto& self, GameObject& src, GameObject* parent) -> GameObject& {
    auto o = makeObject(src.name_);
    o->tag_ = src.tag_;
    o->active_ = src.active_;
    if (parent) o->transform_.setParent(parent, false);
    o->transform_.localPos_ = src.transform_.localPos_;
    o->transform_.localRot_ = src.transform_.localRot_;
    o->transform_.localScale_ = src.transform_.localScale_;
    for (auto& c : src.components_)
      if (!c->removed_) o->attach(c->clone());
    for (GameObject* ch : src.transform_.children_) self(self, *ch, o.get());
    return *o;
  };
  GameObject& root = copyTree(copyTree, original, original.transform_.parent_);
  root.name_ = original.name_ + " (Clone)";
  if (position) root.transform_.setPosition(*position);
  return root;
}

GameObject* Engine::tryFind(const std::string& name) const {
  // The current scene's objects come before the kept-alive ones.
  for (int pass = 0; pass < 2; ++pass)
    for (auto& o : objects_)
      if (o->keptAlive_ == (pass == 1) && !o->destroyed_ && o->name_ == name && o->activeInHierarchy())
        return o.get();
  return nullptr;
}

GameObject* Engine::tryFindAny(const std::string& name) const {
  for (int pass = 0; pass < 2; ++pass)
    for (auto& o : objects_)
      if (o->keptAlive_ == (pass == 1) && !o->destroyed_ && o->name_ == name) return o.get();
  return nullptr;
}

GameObject& Engine::find(const std::string& name) const {
  if (GameObject* o = tryFind(name)) return *o;
  throw MissingObject("no object named \"" + name + "\"");
}

std::vector<GameObject*> Engine::objects() const {
  std::vector<GameObject*> out;
  out.reserve(objects_.size());
  for (auto& o : objects_)
    if (!o->destroyed_) out.push_back(o.get());
  return out;
}

std::shared_ptr<Behaviour> Engine::attach(GameObject& obj, const std::string& typeName) {
  auto b = registry_.create(typeName);
  if (!b) throw MissingObject("no behaviour type \"" + typeName + "\"");
  obj.attach(b);
  return b;
}

Behaviour& Engine::behaviourOf(GameObject& obj, const std::string& typeName) const {
  for (auto& c : obj.components_)
    if (auto* b = dynamic_cast<Behaviour*>(c.get()))
      if (b->typeName() == typeName) return *b;
  throw MissingObject("object \"" + obj.name() + "\" has no " + typeName);
}

Behaviour& Engine::findBehaviour(const std::string& typeName) const {
  for (int pass = 0; pass < 2; ++pass)
    for (auto& o : objects_) {
      if (o->keptAlive_ != (pass == 1) || o->destroyed_ || !o->activeInHierarchy()) continue;
      for (auto& c : o->components_)
        if (auto* b = dynamic_cast<Behaviour*>(c.get()))
          if (b->typeName() == typeName && !b->removed()) return *b;
    }
  throw MissingObject("no " + typeName + " in the scene");
}

}  // namespace snack
