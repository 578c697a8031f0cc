#include "platform/engine/engine.hpp"

#include <algorithm>
#include <cmath>

#include "platform/engine/draw_list.hpp"
#include "platform/motion/argtween.hpp"

namespace snack {

// --- Camera ------------------------------------------------------------------------------

Vec3 Camera::screenToWorld(Vec3 s) const {
  const float ppu = pixelsPerUnit();
  return {position.x + (s.x - static_cast<float>(viewportW) * 0.5f) / ppu,
          position.y - (s.y - static_cast<float>(viewportH) * 0.5f) / ppu, s.z};
}

Vec3 Camera::worldToScreen(Vec3 w) const {
  const float ppu = pixelsPerUnit();
  return {(w.x - position.x) * ppu + static_cast<float>(viewportW) * 0.5f,
          -(w.y - position.y) * ppu + static_cast<float>(viewportH) * 0.5f, 0};
}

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
    for (auto& c : o->components_) {
      c->onDetach();
      c->owner_ = nullptr;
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
  // 3. physics
  physics_->step(dt);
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
}

void Engine::dispatchInput() {
  backWasHeld_ = backHeld_;
  backKeyDown_ = input_.backDown;
  if (!backKeyDown_) backStaleHold_ = false;
  backHeld_ = backKeyDown_ && !backStaleHold_;
  const bool down = input_.pointerDown;
  const Vec3 world = pointerWorld();

  auto deliver = [&](void (Behaviour::*fn)()) {
    for (auto& w : pressBehaviours_) {
      auto b = w.lock();
      // A behaviour removed in an earlier frame, or whose object is gone, gets nothing.
      if (!b || b->removed() || !b->owner() || b->owner()->destroyed()) continue;
      if (!b->enabled()) continue;
      guard([&] { ((*b).*fn)(); });
    }
  };

  if (down && !wasDown_) {
    pressBehaviours_.clear();
    pressTarget_ = {};
    if (GameObject* hit = hitTest(world)) {
      pressTarget_ = hit;
      for (auto& c : hit->components_)
        if (auto b = std::dynamic_pointer_cast<Behaviour>(c))
          if (!b->removed()) pressBehaviours_.push_back(b);
      deliver(&Behaviour::press);
    }
  } else if (down && wasDown_) {
    deliver(&Behaviour::drag);
  } else if (!down && wasDown_) {
    deliver(&Behaviour::release);
    if (GameObject* target = pressTarget_.get()) {
      // A button fires when the finger is lifted on it.
      if (auto* btn = target->tryGet<ToolkitButton>())
        if (btn->enabled() && target->activeInHierarchy()) {
          auto* col = target->tryGet<BoxCollider>();
          if (!col || col->contains(world)) call(btn->onTap);
        }
    }
    pressBehaviours_.clear();
    pressTarget_ = {};
  }
  wasDown_ = down;
}

GameObject* Engine::hitTest(Vec3 world) const {
  // The press takes what is drawn on top there: the draw list's own stacking rule.
  GameObject* best = nullptr;
  DrawRank bestRank;
  for (auto& o : objects_) {
    if (o->destroyed_ || !o->activeInHierarchy()) continue;
    auto* col = o->tryGet<BoxCollider>();
    if (!col || col->removed() || !col->contains(world)) continue;
    const DrawRank rank = touchRank(*o);
    if (!best || drawsOver(rank, bestRank)) {
      best = o.get();
      bestRank = rank;
    }
  }
  return best;
}

void Engine::runBehaviours() {
  // A snapshot: objects and behaviours created during this pass start in the next frame.
  // Raw pointers are safe for the pass: removals and destroys wait for the end of the frame.
  runList_.clear();
  for (auto& o : objects_) {
    if (o->destroyed_ || !o->activeInHierarchy()) continue;
    for (auto& c : o->components_)
      if (c->type() == ComponentType::Behaviour && c->enabled_ && !c->removed_)
        runList_.push_back(static_cast<Behaviour*>(c.get()));
  }
  for (Behaviour* b : runList_) {
    if (b->removed_ || !b->enabled_ || !b->owner_ || !b->owner_->activeInHierarchy()) continue;
    if (!b->started_) {
      b->started_ = true;
      guard([&] { b->start(); });
    }
    guard([&] { b->update(); });
  }
}

void Engine::advanceComponents(float dt) {
  const double now = time_;
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    GameObject* o = objects_[i].get();
    if (o->destroyed_ || !o->activeInHierarchy()) continue;
    for (std::size_t k = 0; k < o->components_.size(); ++k) {
      Component* c = o->components_[k].get();
      if (!c->enabled_ || c->removed_) continue;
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

void Engine::endOfFrame() {
  // Removed components go first, so a destroy of their object afterwards finds them gone.
  while (!pendingRemove_.empty() || !pendingDestroy_.empty()) {
    auto removes = std::move(pendingRemove_);
    pendingRemove_.clear();
    for (auto& [obj, comp] : removes) {
      auto& cs = obj->components_;
      auto it = std::find_if(cs.begin(), cs.end(), [c = comp](const auto& p) { return p.get() == c; });
      if (it == cs.end()) continue;
      std::shared_ptr<Component> keep = *it;  // pending callbacks may still hold it
      cs.erase(it);
      if (auto* b = dynamic_cast<Behaviour*>(keep.get())) sequences_.stopAll(*b);
      keep->onDetach();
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
  // Stored integers set during the frame are written once, before a scene change.
  if (services_.prefs) services_.prefs->flush();
  if (pendingLoad_) {
    const std::string name = *pendingLoad_;
    pendingLoad_.reset();
    std::shared_ptr<const SceneData> scene = std::move(pendingScene_);
    pendingScene_.reset();
    if (!scene) scene = catalogue_.findShared(name);
    if (scene) load(std::move(scene));
    else error("no scene named \"" + name + "\" in the build order");
  }
}

void Engine::destroyNow(GameObject& obj, std::unordered_set<const GameObject*>& dying) {
  if (dying.count(&obj)) return;
  dying.insert(&obj);
  for (GameObject* child : std::vector<GameObject*>(obj.transform_.children_)) destroyNow(*child, dying);
  if (GameObject* p = obj.transform_.parent_) {
    auto& sib = p->transform_.children_;
    if (!dying.count(p)) sib.erase(std::remove(sib.begin(), sib.end(), &obj), sib.end());
  }
  obj.destroyed_ = true;
  for (auto& c : obj.components_) {
    if (auto* b = dynamic_cast<Behaviour*>(c.get())) sequences_.stopAll(*b);
    c->onDetach();
    // A removed behaviour kept alive by a callback must not reach a freed object.
    c->owner_ = nullptr;
  }
}

void Engine::destroy(GameObject& obj) {
  if (obj.destroyed_) return;
  pendingDestroy_.push_back(&obj);
}

void Engine::keepAlive(GameObject& obj) {
  GameObject* root = &obj;
  while (root->transform_.parent_) root = root->transform_.parent_;
  std::vector<GameObject*> stack{root};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    o->keptAlive_ = true;
    for (GameObject* c : o->transform_.children_) stack.push_back(c);
  }
}

// --- scenes ------------------------------------------------------------------------------

void Engine::loadScene(const std::string& name) {
  if (!catalogue_.find(name)) throw MissingObject("no scene named \"" + name + "\" in the build order");
  pendingLoad_ = name;
  pendingScene_.reset();
}

void Engine::loadScene(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= catalogue_.size())
    throw MissingObject("no scene at build index " + std::to_string(buildIndex));
  pendingLoad_ = catalogue_.nameAt(buildIndex);
  pendingScene_.reset();
}

void Engine::loadSceneNow(const std::string& name) {
  auto scene = catalogue_.findShared(name);
  if (!scene) throw MissingObject("no scene named \"" + name + "\" in the build order");
  if (inFrame_) {
    pendingLoad_ = name;
    pendingScene_.reset();
    return;
  }
  load(std::move(scene));
}

void Engine::loadSceneNow(const SceneData& scene) {
  auto copy = std::make_shared<const SceneData>(scene);
  if (inFrame_) {
    pendingLoad_ = copy->name;
    pendingScene_ = std::move(copy);
    return;
  }
  load(std::move(copy));
}

void Engine::load(std::shared_ptr<const SceneData> scene) {
  clearScene();
  scene_ = std::move(scene);
  sceneName_ = scene_->name;
  buildIndex_ = catalogue_.indexOf(sceneName_);
  // A back key still held from the scene before must not act again here.
  backStaleHold_ = backKeyDown_;
  backHeld_ = backWasHeld_ = false;
  event("load " + sceneName_);
  std::vector<GameObject*> roots;
  for (auto& spec : scene_->objects) roots.push_back(&instantiate(spec));
  for (GameObject* r : roots) resolveRefs(*r);
  for (auto& fn : sceneLoaded_) guard([&] { fn(*this); });
}

void Engine::clearScene() {
  std::unordered_set<const GameObject*> dying;
  for (auto& o : objects_)
    if (!o->keptAlive_ && !o->destroyed_) destroyNow(*o, dying);
  tweens_.dropTargets(dying);
  std::erase_if(objects_, [&](const auto& o) { return dying.count(o.get()) != 0; });
  pendingDestroy_.clear();
  std::erase_if(pendingRemove_, [&](const auto& p) { return dying.count(p.first) != 0; });
  pressBehaviours_.clear();
  pressTarget_ = {};
  wasDown_ = input_.pointerDown;  // a finger held across a load starts no drag in the new scene
}

void Engine::resolveRefs(GameObject& root) {
  std::vector<GameObject*> stack{&root};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    for (auto& c : o->components_) {
      auto* b = dynamic_cast<Behaviour*>(c.get());
      if (!b) continue;
      const BehaviourType* t = registry_.find(b->typeName());
      if (!t) continue;
      for (auto& visit : t->refs)
        visit(*b, [&](ObjectField& f) {
          if (!f.name.empty()) f.ref = tryFindAny(f.name);
        });
    }
    for (GameObject* ch : o->transform_.children_) stack.push_back(ch);
  }
}

// --- objects -----------------------------------------------------------------------------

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

GameObject& Engine::instantiate(const ObjectSpec& spec, GameObject* parent) {
  auto o = makeObject(spec.name);
  o->tag_ = spec.tag;
  o->active_ = spec.active;
  if (parent) o->transform_.setParent(parent, false);
  o->transform_.localPos_ = spec.pos;
  o->transform_.localRot_ = spec.rot;
  o->transform_.localScale_ = spec.scale;
  for (auto& proto : spec.components) o->attach(proto->clone());
  for (auto& child : spec.children) instantiate(child, o.get());
  if (spec.keepAlive) keepAlive(*o);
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

// --- behaviours --------------------------------------------------------------------------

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

void Engine::call(const OperationCall& c) {
  guard([&] {
    GameObject& o = find(c.object);
    Behaviour& b = behaviourOf(o, c.behaviour);
    const bool ok = c.hasArg ? registry_.call(b, c.op, c.arg) : registry_.call(b, c.op);
    if (!ok) throw MissingObject(c.behaviour + " has no operation \"" + c.op + "\"");
  });
}

void Engine::startGroup(const std::string& id) {
  guard([&] {
    if (!scene_) throw MissingObject("no scene is loaded to start tween group \"" + id + "\"");
    auto it = scene_->groups.find(id);
    if (it == scene_->groups.end())
      throw MissingObject("scene \"" + sceneName_ + "\" has no tween group \"" + id + "\"");
    event("group " + id);
    for (const PresetTween& p : it->second) {
      guard([&] {
        GameObject& target = find(p.target);
        TweenHandle h = tweens_.add(target, p.prop, p.to, p.duration);
        h.delay(p.delay).ease(p.ease).loops(p.loops, p.loopType);
        if (p.hasOnComplete) {
          OperationCall call = p.onComplete;
          h.onComplete([this, call] { this->call(call); });
        }
      });
    }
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
