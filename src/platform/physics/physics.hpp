// Physics: Box2D bodies for objects, fixed steps, contact-begin events delivered after each step.
#pragma once
#include <memory>
#include <vector>

#include "platform/core/object.hpp"

class b2World;
class b2Body;

namespace snack {

enum class BodyType { Static, Kinematic, Dynamic };

/// A Box2D body; the object's box collider is its shape. Dynamic bodies move their objects
/// after each step; static and kinematic bodies follow their objects.
class PhysicsBody : public ComponentOf<PhysicsBody> {
 public:
  static constexpr ComponentType kType = ComponentType::Body;
  static constexpr const char* kKind = "physics body";
  const char* kindName() const override { return kKind; }
  PhysicsBody() = default;
  PhysicsBody(const PhysicsBody& o);
  ~PhysicsBody() override;

  BodyType type = BodyType::Dynamic;
  float gravityScale = 1;
  float linearDamping = 0;
  bool fixedRotation = true;
  Vec3 initialVelocity{};

  Vec3 velocity() const;
  void setVelocity(Vec3 v);
  b2Body* body() const { return body_; }

 private:
  friend class PhysicsWorld;
  void onDetach() override;
  b2Body* body_ = nullptr;
  class PhysicsWorld* world_ = nullptr;
};

/// Fixed 1/60 s steps with an accumulator, so headless runs and the window agree.
/// Contact-begin events are collected during a step (the world is locked) and delivered after.
class PhysicsWorld {
 public:
  explicit PhysicsWorld(Frame& frame);
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  void step(float dt);
  void setGravity(Vec3 g);
  Vec3 gravity() const;
  void destroyBody(PhysicsBody& b);
  std::size_t bodyCount() const;
  static constexpr float kStep = 1.0f / 60.0f;

 private:
  void sync();
  void syncOne(GameObject* o);
  struct Listener;
  Frame& frame_;
  std::unique_ptr<b2World> world_;
  std::unique_ptr<Listener> listener_;
  float accumulator_ = 0;
};

}  // namespace snack
