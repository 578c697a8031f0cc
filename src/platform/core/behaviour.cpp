#include "platform/core/behaviour.hpp"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "platform/engine/engine.hpp"
#include "platform/scene/scene.hpp"

namespace snack {

GameObject& ObjectField::operator*() const {
  if (auto* o = ref.get()) return *o;
  throw MissingObject("no object named \"" + name + "\"" + (name.empty() ? " (the field is not set)" : ""));
}

void Behaviour::stopAllSequences() { engine().sequences().stopAll(*this); }

GameObject& Behaviour::find(const std::string& name) const { return engine().find(name); }

// --- registry ----------------------------------------------------------------------------

const BehaviourType* BehaviourRegistry::find(const std::string& name) const {
  auto it = types_.find(name);
  return it == types_.end() ? nullptr : &it->second;
}

std::shared_ptr<Behaviour> BehaviourRegistry::create(const std::string& name) const {
  const BehaviourType* t = find(name);
  if (!t) return nullptr;
  auto b = t->make();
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
namespace {
std::string got(const nlohmann::json& j) { return ", got " + briefJson(j); }

// A double beyond float's range cannot be converted (undefined), and an infinite speed or
// size would break whatever it reaches.
float toFloat(const nlohmann::json& j) {
  const double d = j.get<double>();
  if (!(std::abs(d) <= static_cast<double>(std::numeric_limits<float>::max())))
    throw DataError("number out of range" + got(j));
  return static_cast<float>(d);
}
}  // namespace

void read(const nlohmann::json& j, int& out) {
  if (j.is_number_unsigned() && j.get<unsigned long long>() > static_cast<unsigned long long>(INT32_MAX))
    throw DataError("integer out of range" + got(j));
  if (j.is_number_integer()) {
    const auto v = j.get<long long>();
    if (v < INT32_MIN || v > INT32_MAX) throw DataError("integer out of range" + got(j));
    out = static_cast<int>(v);
    return;
  }
  if (j.is_number_float()) {
    // Range first: casting a huge or non-finite double to an integer is undefined.
    const double d = j.get<double>();
    if (std::isfinite(d) && d >= INT32_MIN && d <= INT32_MAX && d == std::trunc(d)) {
      out = static_cast<int>(d);
      return;
    }
  }
  throw DataError("expected an integer" + got(j));
}
void read(const nlohmann::json& j, float& out) {
  if (!j.is_number()) throw DataError("expected a number" + got(j));
  out = toFloat(j);
}
void read(const nlohmann::json& j, double& out) {
  if (!j.is_number()) throw DataError("expected a number" + got(j));
  out = j.get<double>();
}
void read(const nlohmann::json& j, bool& out) {
  if (!j.is_boolean()) throw DataError("expected true or false" + got(j));
  out = j.get<bool>();
}
void read(const nlohmann::json& j, std::string& out) {
  if (!j.is_string()) throw DataError("expected a string" + got(j));
  out = j.get<std::string>();
}
void read(const nlohmann::json& j, Vec3& out) {
  if (!j.is_array() || j.size() < 2 || j.size() > 3)
    throw DataError("expected [x, y] or [x, y, z]" + got(j));
  for (auto& v : j)
    if (!v.is_number()) throw DataError("expected [x, y] or [x, y, z] of numbers" + got(j));
  out = {toFloat(j[0]), toFloat(j[1]), j.size() == 3 ? toFloat(j[2]) : 0.0f};
}
void read(const nlohmann::json& j, std::vector<std::string>& out) {
  if (!j.is_array()) throw DataError("expected a list of strings" + got(j));
  out.clear();
  for (auto& v : j) {
    if (!v.is_string()) throw DataError("expected a list of strings" + got(j));
    out.push_back(v.get<std::string>());
  }
}
void read(const nlohmann::json& j, std::vector<float>& out) {
  if (!j.is_array()) throw DataError("expected a list of numbers" + got(j));
  out.clear();
  for (auto& v : j) {
    if (!v.is_number()) throw DataError("expected a list of numbers" + got(j));
    out.push_back(toFloat(v));
  }
}
void read(const nlohmann::json& j, std::vector<int>& out) {
  if (!j.is_array()) throw DataError("expected a list of integers" + got(j));
  out.clear();
  for (auto& v : j) {
    int x = 0;
    read(v, x);
    out.push_back(x);
  }
}
void read(const nlohmann::json& j, ObjectField& out) {
  if (!j.is_string()) throw DataError("expected an object name" + got(j));
  out.name = j.get<std::string>();
}
void read(const nlohmann::json& j, std::vector<ObjectField>& out) {
  if (!j.is_array()) throw DataError("expected a list of object names" + got(j));
  out.clear();
  for (auto& v : j) {
    ObjectField f;
    read(v, f);
    out.push_back(std::move(f));
  }
}
}  // namespace fieldparse

}  // namespace snack
