// The engine's object store: making, copying and finding objects and their behaviours.
#include <algorithm>

#include "platform/engine/engine.hpp"

namespace snack {

std::shared_ptr<GameObject> Engine::makeObject(const std::string& name) {
  auto o = std::make_shared<GameObject>(*this, name, nextSerial_++);
  o->setHandle(*this, o);
  objects_.push_back(o);
  return o;
}

GameObject& Engine::create(const std::string& name, GameObject* parent) {
  auto o = makeObject(name);
  if (parent) o->transform().setParent(parent, false);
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
  o->setTag(spec.tag);
  o->setActive(spec.active);
  Transform& t = o->transform();
  if (parent) t.setParent(parent, false);
  t.setLocalPosition(spec.pos);
  t.setLocalEuler(spec.rot);
  t.setLocalScale(spec.scale);
  for (auto& proto : spec.components) {
    auto c = proto->clone();
    if (c->type() == ComponentType::Text)
      if (auto& t = static_cast<TextMesh&>(*c); !t.say.empty()) t.setText(texts_.say(t.say));
    o->attach(std::move(c));
  }
  for (auto& child : spec.children) build(child, o.get());
  return *o;
}

void Engine::setTexts(Texts texts) {
  const std::string spoken = texts_.language();
  texts_ = std::move(texts);
  texts_.setLanguage(spoken);
}

void Engine::speak(std::string_view code) {
  texts_.setLanguage(code);
  for (auto& o : objects_)
    for (const auto& c : o->components())
      if (c->type() == ComponentType::Text)
        if (auto& t = static_cast<TextMesh&>(*c); !t.say.empty()) t.setText(texts_.say(t.say));
}

GameObject& Engine::clone(GameObject& original, std::optional<Vec3> position) {
  auto copyTree = [&](auto& self, GameObject& src, GameObject* parent) -> GameObject& {
    auto o = makeObject(src.name());
    o->setTag(src.tag());
    o->setActive(src.activeSelf());
    Transform& t = o->transform();
    if (parent) t.setParent(parent, false);
    t.setLocalPosition(src.transform().localPosition());
    t.setLocalEuler(src.transform().localEuler());
    t.setLocalScale(src.transform().localScale());
    for (const auto& c : src.components())
      if (!c->removed()) o->attach(c->clone());
    for (GameObject* ch : src.transform().children()) self(self, *ch, o.get());
    return *o;
  };
  GameObject& root = copyTree(copyTree, original, original.transform().parent());
  root.setName(original.name() + " (Clone)");
  if (position) root.transform().setPosition(*position);
  return root;
}

GameObject* Engine::tryFind(const std::string& name) const {
  // The current scene's objects come before the kept-alive ones.
  for (int pass = 0; pass < 2; ++pass)
    for (auto& o : objects_)
      if (o->keptAlive() == (pass == 1) && !o->destroyed() && o->name() == name && o->activeInHierarchy())
        return o.get();
  return nullptr;
}

GameObject* Engine::tryFindAny(const std::string& name) const {
  for (int pass = 0; pass < 2; ++pass)
    for (auto& o : objects_)
      if (o->keptAlive() == (pass == 1) && !o->destroyed() && o->name() == name) return o.get();
  return nullptr;
}

GameObject& Engine::find(const std::string& name) const {
  if (GameObject* o = tryFind(name)) return *o;
  throw MissingObject("no object named \"" + name + "\"");
}

GameObject& Engine::findAny(const std::string& name) const {
  if (GameObject* o = tryFindAny(name)) return *o;
  throw MissingObject("no object named \"" + name + "\"");
}

std::vector<GameObject*> Engine::objects() const {
  std::vector<GameObject*> out;
  out.reserve(objects_.size());
  for (auto& o : objects_)
    if (!o->destroyed()) out.push_back(o.get());
  return out;
}

std::shared_ptr<Behaviour> Engine::attach(GameObject& obj, const std::string& typeName) {
  auto b = registry_.create(typeName);
  if (!b) throw MissingObject("no behaviour type \"" + typeName + "\"");
  obj.attach(b);
  return b;
}

Behaviour& Engine::behaviourOf(GameObject& obj, const std::string& typeName) const {
  for (const auto& c : obj.components())
    if (auto* b = dynamic_cast<Behaviour*>(c.get()))
      if (b->typeName() == typeName) return *b;
  throw MissingObject("object \"" + obj.name() + "\" has no " + typeName);
}

Behaviour& Engine::findBehaviour(const std::string& typeName) const {
  for (int pass = 0; pass < 2; ++pass)
    for (auto& o : objects_) {
      if (o->keptAlive() != (pass == 1) || o->destroyed() || !o->activeInHierarchy()) continue;
      for (const auto& c : o->components())
        if (auto* b = dynamic_cast<Behaviour*>(c.get()))
          if (b->typeName() == typeName && !b->removed()) return *b;
    }
  throw MissingObject("no " + typeName + " in the scene");
}

}  // namespace snack
