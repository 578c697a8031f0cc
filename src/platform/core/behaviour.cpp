#include "platform/core/behaviour.hpp"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/core/json_check.hpp"

namespace snack {

// An empty reference throws, so `*field` and `field->` never yield a null object; use get() where
// absence is a normal case.
GameObject& ObjectField::operator*() const {
  if (auto* o = ref.get()) return *o;
  throw MissingObject("no object named \"" + name + "\"" + (name.empty() ? " (the field is not set)" : ""));
}

// --- registry ----------------------------------------------------------------------------

BehaviourType& BehaviourRegistry::newType(const std::string& name) {
  auto [it, added] = types_.try_emplace(name);
  if (!added) throw std::logic_error("the behaviour type \"" + name + "\" is registered twice");
  it->second.name = name;
  return it->second;
}

const BehaviourType* BehaviourRegistry::find(const std::string& name) const {
  auto it = types_.find(name);
  return it == types_.end() ? nullptr : &it->second;
}

std::shared_ptr<Behaviour> BehaviourRegistry::create(const std::string& name) const {
  const BehaviourType* t = find(name);
  if (!t) return nullptr;
  auto b = t->make();
  // make() knows only the C++ type, so the registered name is added here; call() could not find
  // the type's operations without it.
  b->typeName_ = name;
  return b;
}

bool BehaviourRegistry::call(Behaviour& b, const std::string& op) const {
  const BehaviourType* t = find(b.typeName());
  if (!t) return false;
  auto it = t->ops.find(op);
  if (it == t->ops.end()) return false;
  it->second(b);
  return true;
}

// Operations with an argument live in their own map, so one name may exist in both forms, and an
// operation registered without an argument returns false here.
bool BehaviourRegistry::call(Behaviour& b, const std::string& op, int arg) const {
  const BehaviourType* t = find(b.typeName());
  if (!t) return false;
  auto it = t->intOps.find(op);
  if (it == t->intOps.end()) return false;
  it->second(b, arg);
  return true;
}

std::vector<std::string> BehaviourRegistry::names() const {
  std::vector<std::string> out;
  for (auto& [n, t] : types_) out.push_back(n);
  return out;
}

// --- field readers -----------------------------------------------------------------------

namespace fieldparse {
// The shared checked readers, so a field's message reads as the rest of the scene file's.
void read(const nlohmann::json& j, int& out) { jsoncheck::read(j, out); }
void read(const nlohmann::json& j, float& out) { jsoncheck::read(j, out); }
void read(const nlohmann::json& j, double& out) { jsoncheck::read(j, out); }
void read(const nlohmann::json& j, bool& out) { jsoncheck::read(j, out); }
void read(const nlohmann::json& j, std::string& out) { jsoncheck::read(j, out); }
void read(const nlohmann::json& j, Vec3& out) { jsoncheck::read(j, out); }
void read(const nlohmann::json& j, std::vector<std::string>& out) { jsoncheck::read(j, out); }
void read(const nlohmann::json& j, std::vector<float>& out) { jsoncheck::read(j, out); }
void read(const nlohmann::json& j, std::vector<int>& out) { jsoncheck::read(j, out); }
void read(const nlohmann::json& j, ObjectField& out) {
  if (!j.is_string()) throw DataError("expected an object name" + jsoncheck::got(j));
  out.name = j.get<std::string>();
}
void read(const nlohmann::json& j, std::vector<ObjectField>& out) {
  if (!j.is_array()) throw DataError("expected a list of object names" + jsoncheck::got(j));
  // Reading replaces the list. A bad element throws midway, leaving the names read before it in
  // `out`.
  out.clear();
  for (auto& v : j) {
    ObjectField f;
    read(v, f);
    out.push_back(std::move(f));
  }
}
}  // namespace fieldparse

}  // namespace snack
