#include "platform/physics/physics.hpp"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/core/behaviour.hpp"
#include "platform/core/components.hpp"
#include "platform/core/frame.hpp"

namespace snack {

namespace {

// Box2D needs a shape with some area; a collider scaled to nothing (a toy popping in from
// scale 0) gets the smallest box Box2D handles.
constexpr float kMinHalfExtent = b2_linearSlop;
// Steps one call may run: beyond a second of backlog the rest is dropped, not simulated.
constexpr int kMaxStepsPerCall = 60;
// Frame times are sums of floats; a frame of exactly one step must not come out a hair short.
constexpr float kStepSlack = 1e-6f;

b2BodyType toB2(BodyType t) {
  switch (t) {
    case BodyType::Static:
      return b2_staticBody;
    case BodyType::Kinematic:
      return b2_kinematicBody;
    case BodyType::Dynamic:
      return b2_dynamicBody;
  }
  return b2_dynamicBody;
}

PhysicsBody* ownerOf(b2Fixture* f) { return reinterpret_cast<PhysicsBody*>(f->GetUserData().pointer); }

struct Shape {
  float hx = 0, hy = 0, cx = 0, cy = 0;
  bool sensor = false;
  bool operator==(const Shape&) const = default;
};

// Box2D asserts on what is not finite. Scene data is bounded, but a deep chain of scales is
// not: far beyond any scene a body takes no part, and a shape is held to this size.
constexpr float kMaxWorld = 1e7f;
bool withinWorld(float v) { return std::abs(v) < kMaxWorld; }  // false for NaN
float bounded(float v, float lo) { return v != v ? lo : std::clamp(v, lo, kMaxWorld); }

Shape shapeOf(const GameObject& o, const BoxCollider& col) {
  const Vec3 s = o.transform().lossyScale();
  const Vec3 size = col.size(), c = col.center();
  return {bounded(std::abs(size.x * s.x) * 0.5f, kMinHalfExtent), bounded(std::abs(size.y * s.y) * 0.5f, kMinHalfExtent),
          bounded(c.x * s.x, -kMaxWorld), bounded(c.y * s.y, -kMaxWorld), col.isTrigger()};
}

}  // namespace

/// Records contact-begin pairs while the world is locked, and what the world last knew of
/// each body's object.
struct PhysicsWorld::Listener : b2ContactListener {
  struct Tracked {
    Vec3 pos;     // the object's world position when the body was last synced with it
    float angle;  // the object's world rotation about z, degrees
    Shape shape;
  };
  std::vector<std::pair<PhysicsBody*, PhysicsBody*>> begun;
  std::unordered_map<const PhysicsBody*, Tracked> tracked;
  std::vector<b2Body*> doomed;  // bodies whose component went while the world was locked

  void BeginContact(b2Contact* c) override {
    PhysicsBody* a = ownerOf(c->GetFixtureA());
    PhysicsBody* b = ownerOf(c->GetFixtureB());
    if (a && b) begun.emplace_back(a, b);
  }
};

// --- PhysicsBody -------------------------------------------------------------------------

PhysicsBody::PhysicsBody(const PhysicsBody& o)
    : ComponentOf<PhysicsBody>(o),
      type(o.type),
      gravityScale(o.gravityScale),
      linearDamping(o.linearDamping),
      fixedRotation(o.fixedRotation),
      initialVelocity(o.initialVelocity) {}

PhysicsBody::~PhysicsBody() {
  if (world_) world_->destroyBody(*this);
}

void PhysicsBody::onDetach() {
  if (world_) world_->destroyBody(*this);
}

Vec3 PhysicsBody::velocity() const {
  if (!body_) return initialVelocity;
  const b2Vec2 v = body_->GetLinearVelocity();
  return {v.x, v.y, 0};
}

void PhysicsBody::setVelocity(Vec3 v) {
  if (body_) {
    body_->SetLinearVelocity({v.x, v.y});
    if (v.x != 0 || v.y != 0) body_->SetAwake(true);
  } else {
    initialVelocity = v;
  }
}

// --- PhysicsWorld ------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Frame& frame)
    : frame_(frame),
      world_(std::make_unique<b2World>(b2Vec2(0.0f, -9.81f))),
      listener_(std::make_unique<Listener>()) {
  world_->SetContactListener(listener_.get());
}

PhysicsWorld::~PhysicsWorld() {
  // A component that outlives the world must not reach for a body that is gone.
  for (b2Body* b = world_->GetBodyList(); b; b = b->GetNext())
    if (auto* pb = reinterpret_cast<PhysicsBody*>(b->GetUserData().pointer)) {
      pb->body_ = nullptr;
      pb->world_ = nullptr;
    }
  world_.reset();
  listener_.reset();
}

void PhysicsWorld::setGravity(Vec3 g) { world_->SetGravity({g.x, g.y}); }

Vec3 PhysicsWorld::gravity() const {
  const b2Vec2 g = world_->GetGravity();
  return {g.x, g.y, 0};
}

std::size_t PhysicsWorld::bodyCount() const { return static_cast<std::size_t>(world_->GetBodyCount()); }

void PhysicsWorld::destroyBody(PhysicsBody& pb) {
  b2Body* body = pb.body_;
  pb.body_ = nullptr;
  pb.world_ = nullptr;
  listener_->tracked.erase(&pb);
  if (!body) return;
  // Nothing may point back at a component that is going away.
  body->GetUserData().pointer = 0;
  for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) f->GetUserData().pointer = 0;
  if (world_->IsLocked())
    listener_->doomed.push_back(body);
  else
    world_->DestroyBody(body);
}

void PhysicsWorld::step(float dt) {
  if (!(dt > 0) || !std::isfinite(dt)) return;
  accumulator_ += dt;
  int steps = 0;
  while (accumulator_ >= kStep - kStepSlack) {
    accumulator_ = std::max(0.0f, accumulator_ - kStep);
    if (++steps > kMaxStepsPerCall) {
      accumulator_ = 0;
      break;
    }
    sync();
    listener_->begun.clear();
    world_->Step(kStep, 8, 3);
    for (b2Body* b : listener_->doomed) world_->DestroyBody(b);
    listener_->doomed.clear();

    // Dynamic bodies move their objects; z is the object's own.
    for (b2Body* b = world_->GetBodyList(); b; b = b->GetNext()) {
      if (b->GetType() != b2_dynamicBody || !b->IsEnabled()) continue;
      auto* pb = reinterpret_cast<PhysicsBody*>(b->GetUserData().pointer);
      GameObject* o = pb ? pb->owner() : nullptr;
      if (!o) continue;
      auto& t = listener_->tracked[pb];
      const b2Vec2 p = b->GetPosition();
      o->setPosition({p.x, p.y, o->position().z});
      if (!pb->fixedRotation) {
        Vec3 e = o->transform().euler();
        e.z = b->GetAngle() / kDegToRad;
        o->transform().setEuler(e);
      }
      // What the object reads back now, so the next sync sees no move by the game.
      t.pos = o->position();
      t.angle = o->transform().euler().z;
    }

    // The world is unlocked again: handlers may create and destroy bodies.
    struct Pair {
      ObjectRef a, b;
    };
    std::vector<Pair> pairs;
    pairs.reserve(listener_->begun.size());
    for (auto& [a, b] : listener_->begun) pairs.push_back({a->owner(), b->owner()});
    listener_->begun.clear();

    auto takesPart = [this](GameObject* o) {
      // Something already on its way out (a toy caught in an earlier step) takes no more contacts.
      if (!o || !o->activeInHierarchy() || frame_.destroyPending(*o)) return false;
      auto* pb = o->tryGet<PhysicsBody>();
      auto* col = o->tryGet<BoxCollider>();
      return pb && col && pb->enabled() && !pb->removed() && col->enabled() && !col->removed();
    };
    auto tell = [this](GameObject& self, GameObject& other) {
      std::vector<std::shared_ptr<Behaviour>> behaviours;
      for (auto& c : self.components())
        if (c->type() == ComponentType::Behaviour) behaviours.push_back(std::static_pointer_cast<Behaviour>(c));
      const std::string tag = other.tag();
      for (auto& b : behaviours) {
        if (b->removed() || !b->enabled() || b->owner() != &self) continue;
        frame_.guard([&] { b->contact(Contact{&other, tag}); });
      }
    };
    for (auto& p : pairs) {
      // An earlier handler of this step may have switched either side off.
      GameObject* a = p.a.get();
      GameObject* b = p.b.get();
      if (!takesPart(a) || !takesPart(b)) continue;
      tell(*a, *b);
      // Destroys wait for the end of the frame, so both sides are still there.
      if (p.a.get() && p.b.get()) tell(*b, *a);
    }
  }
}

namespace {

/// The body's one fixture: the collider's box; the fixture knows its PhysicsBody for contacts.
void addBox(b2Body& body, const Shape& shape, PhysicsBody& pb) {
  b2PolygonShape box;
  box.SetAsBox(shape.hx, shape.hy, {shape.cx, shape.cy}, 0.0f);
  b2FixtureDef fd;
  fd.shape = &box;
  fd.density = 1.0f;
  fd.isSensor = shape.sensor;
  fd.userData.pointer = reinterpret_cast<std::uintptr_t>(&pb);
  body.CreateFixture(&fd);
}

}  // namespace

void PhysicsWorld::sync() {
  frame_.forEachObject([this](GameObject& obj) { syncOne(&obj); });
}

void PhysicsWorld::syncOne(GameObject* o) {
  {
    auto* pb = o->tryGet<PhysicsBody>();
    if (!pb) return;
    auto* col = o->tryGet<BoxCollider>();
    const Vec3 pos = o->position();
    const float angle = o->transform().euler().z;
    const bool on = col && !col->removed() && col->enabled() && !pb->removed() && pb->enabled() &&
                    o->activeInHierarchy() && withinWorld(pos.x) && withinWorld(pos.y) && withinWorld(angle);
    if (!pb->body_ && !on) return;  // made when it first takes part

    if (!pb->body_) {
      const Shape shape = shapeOf(*o, *col);
      b2BodyDef def;
      def.type = toB2(pb->type);
      def.position = {pos.x, pos.y};
      def.angle = angle * kDegToRad;
      def.linearVelocity = {pb->initialVelocity.x, pb->initialVelocity.y};
      def.gravityScale = pb->gravityScale;
      def.linearDamping = pb->linearDamping;
      def.fixedRotation = pb->fixedRotation;
      def.userData.pointer = reinterpret_cast<std::uintptr_t>(pb);
      b2Body* body = world_->CreateBody(&def);
      addBox(*body, shape, *pb);
      pb->body_ = body;
      pb->world_ = this;
      listener_->tracked[pb] = {pos, angle, shape};
      return;
    }

    b2Body* body = pb->body_;
    if (body->IsEnabled() != on) body->SetEnabled(on);
    if (!on) return;
    auto& t = listener_->tracked[pb];

    // Settings the game may change while the body exists.
    if (body->GetType() != toB2(pb->type)) body->SetType(toB2(pb->type));
    if (body->GetGravityScale() != pb->gravityScale) body->SetGravityScale(pb->gravityScale);
    if (body->GetLinearDamping() != pb->linearDamping) body->SetLinearDamping(pb->linearDamping);
    if (body->IsFixedRotation() != pb->fixedRotation) body->SetFixedRotation(pb->fixedRotation);
    const Shape shape = shapeOf(*o, *col);
    if (!(shape == t.shape)) {
      b2Fixture* f = body->GetFixtureList();
      if (f && shape.sensor != t.shape.sensor && shape.hx == t.shape.hx && shape.hy == t.shape.hy &&
          shape.cx == t.shape.cx && shape.cy == t.shape.cy) {
        f->SetSensor(shape.sensor);
      } else {
        if (f) body->DestroyFixture(f);
        addBox(*body, shape, *pb);
      }
      t.shape = shape;
    }

    // Static and kinematic bodies follow their objects; a dynamic one follows only when the
    // game itself moved the object since the last step.
    if (pos.x != t.pos.x || pos.y != t.pos.y || angle != t.angle) {
      body->SetTransform({pos.x, pos.y}, angle * kDegToRad);
      body->SetAwake(true);
      t.pos = pos;
      t.angle = angle;
    }
  }
}

}  // namespace snack
