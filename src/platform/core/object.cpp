#include "platform/core/object.hpp"

#include <algorithm>

#include "platform/core/behaviour.hpp"


namespace snack {

GameObject& Component::gameObject() const {
  if (!owner_ || owner_->destroyed())
    throw MissingObject(std::string("a ") + kindName() + " runs after its object was destroyed");
  return *owner_;
}

Frame& Component::host() const {
  if (!host_) throw MissingObject(std::string("a ") + kindName() + " is not attached to any object");
  return *host_;
}

// --- Transform ---------------------------------------------------------------------------

Affine Transform::worldMatrix() const {
  Affine m = localMatrix();
  for (const GameObject* p = parent_; p; p = p->transform_.parent_) m = p->transform_.localMatrix() * m;
  return m;
}

Vec3 Transform::position() const {
  if (!parent_) return localPos_;
  return parent_->transform_.worldMatrix().apply(localPos_);
}

void Transform::setPosition(Vec3 world) {
  if (!parent_) {
    localPos_ = world;
    return;
  }
  // Under a parent at x 10 with scale 2, world x 14 becomes local 2. With a parent scale of 0 the
  // inverse only undoes the translation, giving local 4.
  localPos_ = parent_->transform_.worldMatrix().inverse().apply(world);
}

Vec3 Transform::euler() const {
  Vec3 e = localRot_;
  for (const GameObject* p = parent_; p; p = p->transform_.parent_) e += p->transform_.localRot_;
  return e;
}

void Transform::setEuler(Vec3 world) {
  Vec3 parentE = parent_ ? parent_->transform_.euler() : Vec3{};
  localRot_ = world - parentE;
}

Vec3 Transform::lossyScale() const {
  Vec3 s = localScale_;
  for (const GameObject* p = parent_; p; p = p->transform_.parent_) {
    const Vec3 ps = p->transform_.localScale_;
    s = {s.x * ps.x, s.y * ps.y, s.z * ps.z};
  }
  return s;
}

void Transform::setParent(GameObject* parent, bool keepWorld) {
  if (parent == parent_) return;
  // A cycle would make the parent walks endless. The check comes before any change, so a throw
  // leaves the tree as it was.
  for (GameObject* p = parent; p; p = p->transform_.parent_)
    if (p == &self_) throw MissingObject("cannot parent \"" + self_.name() + "\" under its own child");
  // Read before the links change, because these values derive from the old parent chain.
  const Vec3 wp = position(), we = euler(), ws = lossyScale();
  if (parent_) {
    auto& sib = parent_->transform_.children_;
    sib.erase(std::remove(sib.begin(), sib.end(), &self_), sib.end());
  }
  parent_ = parent;
  if (parent_) parent_->transform_.children_.push_back(&self_);
  if (keepWorld) {
    setPosition(wp);
    setEuler(we);
    const Vec3 ps = parent_ ? parent_->transform_.lossyScale() : Vec3{1, 1, 1};
    // World scale 6 under a parent scale of 2 gives local 3; under 0 it stays 6, avoiding a
    // division by zero.
    auto div = [](float a, float b) { return b == 0 ? a : a / b; };
    localScale_ = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
  }
}

// --- GameObject --------------------------------------------------------------------------

GameObject::GameObject(Frame& host, std::string name, std::uint64_t serial)
    : host_(host), name_(std::move(name)), serial_(serial), transform_(*this) {}

GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
  for (const GameObject* o = this; o; o = o->transform_.parent_)
    if (!o->active_) return false;
  return !destroyed_;
}

bool GameObject::isWithin(const GameObject* root) const {
  for (const GameObject* o = this; o; o = o->transform_.parent_)
    if (o == root) return true;
  return false;
}

void GameObject::attach(std::shared_ptr<Component> c) {
  if (c->owner_) throw MissingObject(std::string("a ") + c->kindName() + " is already attached to \"" +
                                     c->owner_->name() + "\"");
  c->owner_ = this;
  c->host_ = &host_;
  c->removed_ = false;
  components_.push_back(c);
  c->onAttach();
  if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
    if (!b->createdCalled_) {
      // Set before the call, so created() is not repeated on a later attach, even if it threw.
      b->createdCalled_ = true;
      host_.guard([&] { b->created(); });
    }
  }
}

void GameObject::remove(Component& c) {
  // A second removal in the same frame stops here, so the component is not queued twice.
  if (c.owner_ != this || c.removed_) return;
  c.removed_ = true;
  host_.deferRemove(*this, c);
}

std::shared_ptr<Component> GameObject::takeComponent(const StoreKey&, const Component& c) {
  auto it = std::find_if(components_.begin(), components_.end(), [&](const auto& p) { return p.get() == &c; });
  if (it == components_.end()) return nullptr;
  std::shared_ptr<Component> taken = std::move(*it);
  components_.erase(it);
  return taken;
}

void GameObject::missing(const char* what) const {
  throw MissingObject("object \"" + name_ + "\" has no " + what);
}

}  // namespace snack
