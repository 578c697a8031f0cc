#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/object.hpp"

namespace snack {

/// A public field that names another object of the scene; scene data gives the name and the
/// engine resolves it when the scene's objects exist (inactive objects included).
struct ObjectField {
  std::string name;
  ObjectRef ref;
  GameObject* get() const { return ref.get(); }
  /// The object, or MissingObject naming the field's object.
  GameObject& operator*() const;
  GameObject* operator->() const { return &**this; }
};

struct Contact {
  GameObject* other = nullptr;
  std::string otherTag;
};

/// Base of the game's behaviours. Callbacks are optional; fields come from scene data
/// through the type's description in the BehaviourRegistry.
class Behaviour : public Component, public std::enable_shared_from_this<Behaviour> {
 public:
  static constexpr const char* kKind = "behaviour";
  static constexpr ComponentType kType = ComponentType::Behaviour;
  Behaviour() : Component(ComponentType::Behaviour) {}
  // A copy (clone or scene instance) keeps the type and fields, never the run state.
  Behaviour(const Behaviour& o) : Component(o), std::enable_shared_from_this<Behaviour>(), typeName_(o.typeName_) {}
  const char* kindName() const override { return typeName_.c_str(); }
  const std::string& typeName() const { return typeName_; }

  virtual void created() {}  // when it is made (scene load, attach)
  virtual void start() {}    // once, in the first frame enabled and active
  virtual void update() {}   // every frame after start
  virtual void press() {}
  virtual void drag() {}
  virtual void release() {}
  virtual void contact(const Contact&) {}

  bool started() const { return started_; }
  /// The store starts a behaviour once, in its first frame enabled and active.
  void markStarted(const StoreKey&) { started_ = true; }
  /// Ends every pending timed sequence of this behaviour (code that includes the sequences' header).
  template <class S = SequenceScheduler>
  void stopAllSequences() {
    static_cast<S&>(host().sequences()).stopAll(*this);
  }

  /// A completion callback that runs a member function on this behaviour, keeping it alive.
  template <class T>
  std::function<void()> bind(void (T::*fn)()) {
    auto self = std::static_pointer_cast<T>(shared_from_this());
    return [self, fn] { ((*self).*fn)(); };
  }

 protected:
  /// Shorthand for handlers: the named active object, or MissingObject.
  template <class H = FrameHost<>>
  GameObject& find(const std::string& name) const {
    return engine<H>().find(name);
  }

 private:
  friend class GameObject;
  friend class BehaviourRegistry;
  std::string typeName_;
  bool started_ = false;
  bool createdCalled_ = false;
};

/// Gives a behaviour type its clone; Base lets a family of controllers share a base class.
template <class T, class Base = Behaviour>
class BehaviourOf : public Base {
 public:
  using Base::Base;
  std::shared_ptr<Component> clone() const override { return std::make_shared<T>(static_cast<const T&>(*this)); }
};

/// Reads one public field from its scene-data value; throws DataError(what was expected).
using FieldParser = std::function<void(Behaviour&, const nlohmann::json&)>;

/// What scene data may say about a behaviour type: its fields and its named operations.
struct BehaviourType {
  std::string name;
  std::function<std::shared_ptr<Behaviour>()> make;
  std::map<std::string, FieldParser> fields;
  std::map<std::string, std::function<void(Behaviour&)>> ops;
  std::map<std::string, std::function<void(Behaviour&, int)>> intOps;
  /// Visits every ObjectField of an instance (to resolve or check the names it holds).
  std::vector<std::function<void(Behaviour&, const std::function<void(ObjectField&)>&)>> refs;
};

template <class T>
class TypeBuilder;

/// Every behaviour type that scene data can create, by type name. Filled by each game
/// module's register function at start-up.
class BehaviourRegistry {
 public:
  /// A name already taken throws std::logic_error naming it: a second type of the same name
  /// would replace the first, and scene data would make the wrong behaviour.
  template <class T>
  TypeBuilder<T> add(const std::string& name);
  /// A type whose instances need something from their module (a shared table, a service).
  template <class T>
  TypeBuilder<T> add(const std::string& name, std::function<std::shared_ptr<T>()> make);
  const BehaviourType* find(const std::string& name) const;
  std::shared_ptr<Behaviour> create(const std::string& name) const;
  /// Calls an operation; false when the type has no such operation.
  bool call(Behaviour& b, const std::string& op) const;
  bool call(Behaviour& b, const std::string& op, int arg) const;
  std::vector<std::string> names() const;

 private:
  template <class T>
  friend class TypeBuilder;
  BehaviourType& newType(const std::string& name);
  std::map<std::string, BehaviourType> types_;
};

/// Field parsers for the value types scene data uses.
namespace fieldparse {
void read(const nlohmann::json& j, int& out);
void read(const nlohmann::json& j, float& out);
void read(const nlohmann::json& j, double& out);
void read(const nlohmann::json& j, bool& out);
void read(const nlohmann::json& j, std::string& out);
void read(const nlohmann::json& j, Vec3& out);
void read(const nlohmann::json& j, std::vector<std::string>& out);
void read(const nlohmann::json& j, std::vector<float>& out);
void read(const nlohmann::json& j, std::vector<int>& out);
void read(const nlohmann::json& j, ObjectField& out);
void read(const nlohmann::json& j, std::vector<ObjectField>& out);
}  // namespace fieldparse

template <class T>
class TypeBuilder {
 public:
  TypeBuilder(BehaviourType& t) : t_(t) {}
  /// A public field scene data may set, by the name scene data uses.
  template <class F>
  TypeBuilder& field(const std::string& name, F T::*member) {
    t_.fields[name] = [member](Behaviour& b, const nlohmann::json& j) {
      fieldparse::read(j, static_cast<T&>(b).*member);
    };
    if constexpr (std::is_same_v<F, ObjectField>) {
      t_.refs.push_back([member](Behaviour& b, const std::function<void(ObjectField&)>& f) {
        f(static_cast<T&>(b).*member);
      });
    } else if constexpr (std::is_same_v<F, std::vector<ObjectField>>) {
      t_.refs.push_back([member](Behaviour& b, const std::function<void(ObjectField&)>& f) {
        for (auto& r : static_cast<T&>(b).*member) f(r);
      });
    }
    return *this;
  }
  /// A field with its own reader (structured scene data such as ad sequences).
  TypeBuilder& custom(const std::string& name, std::function<void(T&, const nlohmann::json&)> reader) {
    t_.fields[name] = [reader](Behaviour& b, const nlohmann::json& j) { reader(static_cast<T&>(b), j); };
    return *this;
  }
  /// A named operation: a plain member function or a timed sequence (the result is the
  /// sequence's handle, which the caller does not need), of T or of a base of T.
  template <class R, class C>
    requires std::is_base_of_v<C, T>
  TypeBuilder& op(const std::string& name, R (C::*fn)()) {
    t_.ops[name] = [fn](Behaviour& b) { (void)(static_cast<T&>(b).*fn)(); };
    return *this;
  }
  template <class R, class C>
    requires std::is_base_of_v<C, T>
  TypeBuilder& op(const std::string& name, R (C::*fn)(int)) {
    t_.intOps[name] = [fn](Behaviour& b, int v) { (void)(static_cast<T&>(b).*fn)(v); };
    return *this;
  }

 private:
  BehaviourType& t_;
};

template <class T>
TypeBuilder<T> BehaviourRegistry::add(const std::string& name) {
  auto& t = newType(name);
  t.make = [] { return std::static_pointer_cast<Behaviour>(std::make_shared<T>()); };
  return TypeBuilder<T>(t);
}

template <class T>
TypeBuilder<T> BehaviourRegistry::add(const std::string& name, std::function<std::shared_ptr<T>()> make) {
  auto& t = newType(name);
  t.make = [make] { return std::static_pointer_cast<Behaviour>(make()); };
  return TypeBuilder<T>(t);
}

}  // namespace snack
