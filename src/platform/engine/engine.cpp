#include "platform/engine/engine.hpp"

#include <algorithm>
#include <cmath>

#include "platform/motion/argtween.hpp"

namespace snack {

// --- Engine ------------------------------------------------------------------------------

Engine::Engine(const BehaviourRegistry& registry, const AssetCatalogue& assets, Services services, Settings settings)
    : Frame(assets, services.log, services.audio, sequences_, objects_),
      registry_(registry),
      assets_(assets),
      services_(services),
      settings_(std::move(settings)),
      tweens_(*this),
      sequences_(*this),
      physics_(std::make_unique<PhysicsWorld>(*this)) {}

Engine::~Engine() {
  sequences_.stopEverything();
  tweens_.clear();
  // Bodies go before the world does.
  for (auto& o : objects_)
    for (const auto& c : o->components()) {
      c->detach(*this);
      c->forgetOwner(*this);
    }
  objects_.clear();
}

void Engine::step(double seconds) {
  // Frame k runs at time k * dt. Between frames, time() and frame() already name the coming
  // frame, so anything started between frames (start-up, tests) belongs to it.
  // Time adds up in double so a long headless run keeps exact frame times.
  const float dt = static_cast<float>(seconds);
  dt_ = dt;
  inFrame_ = true;
  // 1. advertising callbacks that are due
  if (services_.ads) guard([&] { services_.ads->deliver(); });
  // 2. input
  dispatchInput();
  // 3. physics (the catch game's world stands still while its scene is held)
  if (!held_) physics_->step(dt);
  // 4. behaviours
  runBehaviours();
  // 5. timed sequences
  sequences_.resumeDue();
  // 6. tweens, argument-table tweens, animators, delayed sounds, particles
  tweens_.update(dt);
  advanceComponents(dt);
  // 7. removals, destroys, scene load
  endOfFrame();
  inFrame_ = false;
  ++frame_;
  time_ += seconds;
  if (!shakes_.empty()) endShakes();
}

void Engine::runBehaviours() {
  // A snapshot: objects and behaviours created during this pass start in the next frame.
  // Raw pointers are safe for the pass: removals and destroys wait for the end of the frame.
  runList_.clear();
  for (auto& o : objects_) {
    if (o->destroyed() || !o->activeInHierarchy()) continue;
    for (const auto& c : o->components())
      if (c->type() == ComponentType::Behaviour && c->enabled() && !c->removed())
        runList_.push_back(static_cast<Behaviour*>(c.get()));
  }
  for (Behaviour* b : runList_) {
    if (b->removed() || !b->enabled() || !b->owner() || !b->owner()->activeInHierarchy()) continue;
    if (b->owner()->held()) continue;
    if (!b->started()) {
      b->markStarted(*this);
      guard([&] { b->start(); });
      // A behaviour that switched itself off (or went) while starting does not update.
      if (b->removed() || !b->enabled()) continue;
    }
    guard([&] { b->update(); });
  }
}

void Engine::advanceComponents(float dt) {
  const double now = time_;
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    GameObject* o = objects_[i].get();
    if (o->destroyed() || o->held() || !o->activeInHierarchy()) continue;
    const auto& components = o->components();
    for (std::size_t k = 0; k < components.size(); ++k) {
      Component* c = components[k].get();
      if (!c->enabled() || c->removed()) continue;
      switch (c->type()) {
        case ComponentType::PathTween: {
          auto* pt = static_cast<PathTween*>(c);
          guard([&] { pt->advance(dt); });
          break;
        }
        case ComponentType::Animator: {
          auto* an = static_cast<SpriteAnimator*>(c);
          guard([&] { an->advance(dt); });
          break;
        }
        case ComponentType::Sound: {
          auto* s = static_cast<SoundSource*>(c);
          guard([&] { s->advance(now); });
          break;
        }
        case ComponentType::Particles:
          static_cast<ParticleEffect*>(c)->advance(now, dt);
          break;
        default:
          break;
      }
    }
  }
}

void Engine::holdScene(const std::vector<const GameObject*>& awake) {
  if (held_) return;
  held_ = true;
  heldSince_ = time_;
  for (auto& o : objects_)
    o->setHeld(*this, std::none_of(awake.begin(), awake.end(), [&](const GameObject* a) { return o->isWithin(a); }));
  sequences_.hold([](const Behaviour& b) { return b.owner() && b.owner()->held(); });
  tweens_.hold();
}

void Engine::releaseScene() {
  if (!held_) return;
  held_ = false;
  // What keeps absolute times (a delayed sound, a burst) moves on by the time it stood still.
  const double stood = time_ - heldSince_;
  for (auto& o : objects_) {
    if (!o->held()) continue;
    o->setHeld(*this, false);
    for (const auto& c : o->components()) {
      if (c->type() == ComponentType::Sound) static_cast<SoundSource&>(*c).shiftTime(stood);
      if (c->type() == ComponentType::Particles) static_cast<ParticleEffect&>(*c).shiftTime(stood);
    }
  }
  sequences_.release();
  tweens_.releaseHold();
}

void Engine::pushModal(GameObject& panel) {
  std::erase_if(modals_, [](const ObjectRef& r) { return !r.get(); });
  if (std::none_of(modals_.begin(), modals_.end(), [&](const ObjectRef& r) { return r.get() == &panel; }))
    modals_.emplace_back(&panel);
}

void Engine::popModal(const GameObject& panel) {
  std::erase_if(modals_, [&](const ObjectRef& r) { return !r.get() || r.get() == &panel; });
}

GameObject* Engine::modal() const {
  for (auto it = modals_.rbegin(); it != modals_.rend(); ++it)
    if (GameObject* o = it->get()) return o;
  return nullptr;
}

void Engine::endOfFrame() {
  // Removed components go first, so a destroy of their object afterwards finds them gone.
  while (!pendingRemove_.empty() || !pendingDestroy_.empty()) {
    auto removes = std::move(pendingRemove_);
    pendingRemove_.clear();
    for (auto& [obj, comp] : removes) {
      std::shared_ptr<Component> keep = obj->takeComponent(*this, *comp);  // pending callbacks may still hold it
      if (!keep) continue;
      if (auto* b = dynamic_cast<Behaviour*>(keep.get())) sequences_.stopAll(*b);
      keep->detach(*this);
    }
    auto destroys = std::move(pendingDestroy_);
    pendingDestroy_.clear();
    if (!destroys.empty()) {
      std::unordered_set<const GameObject*> dying;
      for (GameObject* o : destroys) destroyNow(*o, dying);
      tweens_.dropTargets(dying);
      if (pressTarget_.get() == nullptr) pressBehaviours_.clear();
      std::erase_if(objects_, [&](const auto& o) { return dying.count(o.get()) != 0; });
    }
  }
  // Stored integers set during the frame are written once, off the frame; before a scene
  // change the write is waited for, so nothing set in a scene is lost with it.
  if (services_.prefs) pendingLoad_ ? services_.prefs->flush() : services_.prefs->flushSoon();
  if (pendingLoad_) {
    const std::string name = *pendingLoad_;
    pendingLoad_.reset();
    std::shared_ptr<const SceneData> scene = std::move(pendingScene_);
    pendingScene_.reset();
    // Requests checked the scene's file already; one that got here unchecked and broken is
    // an error line, as a failed request is.
    if (!scene) guard([&] { scene = catalogue_.findShared(name); });
    if (scene) load(std::move(scene));
    else if (!catalogue_.has(name)) error("no scene named \"" + name + "\" in the build order");
  }
}

void Engine::destroyNow(GameObject& obj, std::unordered_set<const GameObject*>& dying) {
  if (dying.count(&obj)) return;
  dying.insert(&obj);
  for (GameObject* child : std::vector<GameObject*>(obj.transform().children())) destroyNow(*child, dying);
  if (GameObject* p = obj.transform().parent(); p && !dying.count(p)) p->transform().forgetChild(*this, &obj);
  obj.markDestroyed(*this);
  for (const auto& c : obj.components()) {
    if (auto* b = dynamic_cast<Behaviour*>(c.get())) sequences_.stopAll(*b);
    c->detach(*this);
    // A removed behaviour kept alive by a callback must not reach a freed object.
    c->forgetOwner(*this);
  }
}

void Engine::destroy(GameObject& obj) {
  if (obj.destroyed()) return;
  pendingDestroy_.push_back(&obj);
}

void Engine::keepAlive(GameObject& obj) {
  GameObject* root = &obj;
  while (root->transform().parent()) root = root->transform().parent();
  std::vector<GameObject*> stack{root};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    o->markKeptAlive(*this);
    for (GameObject* c : o->transform().children()) stack.push_back(c);
  }
}

// --- scenes ------------------------------------------------------------------------------

// --- objects -----------------------------------------------------------------------------

// --- behaviours --------------------------------------------------------------------------

void Engine::call(const OperationCall& c) {
  guard([&] {
    GameObject& o = find(c.object);
    Behaviour& b = behaviourOf(o, c.behaviour);
    const bool ok = c.hasArg ? registry_.call(b, c.op, c.arg) : registry_.call(b, c.op);
    if (!ok) throw MissingObject(c.behaviour + " has no operation \"" + c.op + "\"");
  });
}

// --- services ----------------------------------------------------------------------------

StoredInts& Engine::prefs() { return services_.prefs ? *services_.prefs : fallbackPrefs_; }

Browser& Engine::browser() {
  if (!services_.browser) throw MissingObject("no browser is available");
  return *services_.browser;
}

AdSdk& Engine::ads() {
  if (!services_.ads) throw MissingObject("no advertising SDK is available");
  return *services_.ads;
}

}  // namespace snack
