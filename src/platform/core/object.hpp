// Core: objects, components and behaviours, the frame they run in, math, easing, errors and listeners.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/core/errors.hpp"
#include "platform/core/frame.hpp"
#include "platform/core/math.hpp"

namespace snack {

class GameObject;
class Behaviour;

/// What the running frame is to game code. The layer that implements Frame names its type
/// here (`template <> struct FrameHost<> { using type = ...; };` in its header), so core names
/// nothing above it, and game code that includes that header calls engine() on components
/// and objects.
template <class = void>
struct FrameHost;

/// The object store's key. What only the store may do to objects and components (give an
/// object its handle, mark it destroyed, held or kept alive, take a component off, detach,
/// start a behaviour) takes one: the store derives from it and hands itself in.
class StoreKey {
 protected:
  StoreKey() = default;
  StoreKey(const StoreKey&) = default;
  ~StoreKey() = default;
};

/// What a component is, so the frame's loops need no dynamic_cast.
enum class ComponentType : std::uint8_t {
  Other, Sprite, Collider, Body, Particles, Sound, Text, Animator, Button, PathTween, Behaviour
};

/// Base of everything attached to an object: renderers, colliders, sounds, behaviours ...
class Component {
 public:
  explicit Component(ComponentType type = ComponentType::Other) : type_(type) {}
  // A copy (for clones) belongs to no object until it is attached.
  Component(const Component& o) : enabled_(o.enabled_), type_(o.type_) {}
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  /// The owning object. Throws MissingObject once the object is gone (a removed
  /// behaviour still runs its pending callbacks and may outlive its object).
  GameObject& gameObject() const;
  GameObject* owner() const { return owner_; }
  /// The frame the component runs in. Throws MissingObject before it is attached.
  Frame& host() const;
  /// The engine, for game code (which includes the engine's header); the platform's own
  /// components ask host() only.
  template <class H = FrameHost<>>
  typename H::type& engine() const {
    return static_cast<typename H::type&>(host());
  }

  ComponentType type() const { return type_; }
  bool enabled() const { return enabled_; }
  virtual void setEnabled(bool on) { enabled_ = on; }
  bool removed() const { return removed_; }

  /// A human name for error lines: "sprite renderer", "touch area", ...
  virtual const char* kindName() const = 0;
  virtual std::shared_ptr<Component> clone() const = 0;

  /// The store takes the component off its object (a removal, a destroy).
  void detach(const StoreKey&) { onDetach(); }
  /// Its object is being freed: a removed behaviour kept alive by a callback must not reach it.
  void forgetOwner(const StoreKey&) { owner_ = nullptr; }

 protected:
  friend class GameObject;
  virtual void onAttach() {}
  virtual void onDetach() {}

  GameObject* owner_ = nullptr;
  Frame* host_ = nullptr;
  bool enabled_ = true;
  bool removed_ = false;

 private:
  ComponentType type_;
};

template <class T, class Base = Component>
class ComponentOf : public Base {
 public:
  ComponentOf() : Base(T::kType) {}
  ComponentOf(const ComponentOf&) = default;
  std::shared_ptr<Component> clone() const override { return std::make_shared<T>(static_cast<const T&>(*this)); }
};

/// Position, Euler rotation (degrees) and scale relative to a parent; world values are derived.
class Transform {
 public:
  explicit Transform(GameObject& self) : self_(self) {}

  Vec3 localPosition() const { return localPos_; }
  Vec3 localEuler() const { return localRot_; }
  Vec3 localScale() const { return localScale_; }
  void setLocalPosition(Vec3 p) { localPos_ = p; }
  void setLocalEuler(Vec3 e) { localRot_ = e; }
  void setLocalScale(Vec3 s) { localScale_ = s; }

  Vec3 position() const;
  void setPosition(Vec3 world);
  /// World rotation as Euler degrees. Exact for the 2D case (parents rotated about z only).
  Vec3 euler() const;
  void setEuler(Vec3 world);
  /// World scale as the product of the chain (what a 2D scene shows).
  Vec3 lossyScale() const;

  Affine localMatrix() const { return Affine::trs(localPos_, localRot_, localScale_); }
  Affine worldMatrix() const;

  GameObject* parent() const { return parent_; }
  /// Re-parents; keepWorld keeps position, rotation and scale as seen in the world.
  void setParent(GameObject* parent, bool keepWorld = true);
  const std::vector<GameObject*>& children() const { return children_; }
  /// A child destroyed while this object lives on leaves its list.
  void forgetChild(const StoreKey&, const GameObject* child) { std::erase(children_, child); }

 private:
  friend class GameObject;
  GameObject& self_;
  GameObject* parent_ = nullptr;
  std::vector<GameObject*> children_;
  Vec3 localPos_{};
  Vec3 localRot_{};
  Vec3 localScale_{1, 1, 1};
};

class GameObject {
 public:
  GameObject(Frame& host, std::string name, std::uint64_t serial);
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;
  ~GameObject();

  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string t) { tag_ = std::move(t); }

  /// Own flag; activeInHierarchy also needs every parent active.
  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const;
  /// Whether this object is `root` or one of its children, at any depth.
  bool isWithin(const GameObject* root) const;
  void setActive(bool on) { active_ = on; }

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  Vec3 position() const { return transform_.position(); }
  void setPosition(Vec3 p) { transform_.setPosition(p); }

  Frame& host() const { return host_; }
  /// The engine, for game code (which includes the engine's header).
  template <class H = FrameHost<>>
  typename H::type& engine() const {
    return static_cast<typename H::type&>(host_);
  }
  std::uint64_t serial() const { return serial_; }
  bool destroyed() const { return destroyed_; }
  bool keptAlive() const { return keptAlive_; }
  /// Standing still while the scene is held (a pause menu: the engine's holdScene).
  bool held() const { return held_; }

  // What only the object store does to an object.
  void setHandle(const StoreKey&, std::weak_ptr<GameObject> self) { self_ = std::move(self); }
  void markDestroyed(const StoreKey&) { destroyed_ = true; }
  void markKeptAlive(const StoreKey&) { keptAlive_ = true; }
  void setHeld(const StoreKey&, bool on) { held_ = on; }
  /// Takes a component off the object's list; null when it is not there.
  std::shared_ptr<Component> takeComponent(const StoreKey&, const Component& c);

  /// Attaches a component; a behaviour attached now starts in the next frame.
  template <class T, class... A>
  std::shared_ptr<T> add(A&&... args) {
    auto c = std::make_shared<T>(std::forward<A>(args)...);
    attach(c);
    return c;
  }
  void attach(std::shared_ptr<Component> c);
  /// Marks the component for removal at the end of the frame.
  void remove(Component& c);

  /// A component marked for removal is still found until the end of the frame.
  template <class T>
  T* tryGet() const {
    for (auto& c : components_) {
      if constexpr (requires { T::kType; }) {
        if (c->type() != T::kType) continue;
        // Only game behaviours share a tag; every built-in component type has its own.
        if constexpr (T::kType != ComponentType::Behaviour || std::is_same_v<T, Behaviour>)
          return static_cast<T*>(c.get());
      }
      if (auto* p = dynamic_cast<T*>(c.get())) return p;
    }
    return nullptr;
  }
  /// The component, or MissingObject naming the object and what it lacks.
  template <class T>
  T& get() const {
    if (auto* p = tryGet<T>()) return *p;
    if constexpr (requires { T::kKind; })
      missing(T::kKind);
    else
      missing(typeid(T).name());
  }
  template <class T>
  std::shared_ptr<T> getShared() const {
    for (auto& c : components_)
      if (auto p = std::dynamic_pointer_cast<T>(c)) return p;
    return nullptr;
  }
  const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

 private:
  friend class Transform;
  [[noreturn]] void missing(const char* typeName) const;

  Frame& host_;
  std::string name_;
  std::string tag_;
  std::uint64_t serial_;
  bool active_ = true;
  bool destroyed_ = false;
  bool keptAlive_ = false;
  bool held_ = false;
  Transform transform_;
  std::vector<std::shared_ptr<Component>> components_;
  std::weak_ptr<GameObject> self_;
  friend class ObjectRef;
};

/// A weak handle to an object: reads as empty once the object has been destroyed.
class ObjectRef {
 public:
  ObjectRef() = default;
  ObjectRef(const GameObject* obj) {  // NOLINT: a handle is made from an object freely
    if (obj) ref_ = obj->self_;
  }
  GameObject* get() const {
    auto p = ref_.lock();
    return (p && !p->destroyed()) ? p.get() : nullptr;
  }
  explicit operator bool() const { return get() != nullptr; }
  GameObject* operator->() const { return get(); }
  bool operator==(const ObjectRef& o) const { return get() == o.get(); }

 private:
  std::weak_ptr<GameObject> ref_;
};

template <class F>
void Frame::forEachObject(F&& fn) const {
  for (const auto& o : *liveObjects_)
    if (!o->destroyed()) fn(*o);
}

}  // namespace snack
