// Scene loading: requests, the load at the end of a frame, clearing the scene before it, the
// resolving of object fields after it, and the scene's preset tween groups.
#include <unordered_map>

#include "platform/engine/engine.hpp"
#include "platform/motion/argtween.hpp"

namespace snack {

// Replaces the current scene with another and starts the tween groups its data describes. A
// request through loadScene, or through loadSceneNow while a frame runs, only fills pendingLoad_
// and pendingScene_, and a later request overwrites an earlier one; outside a frame loadSceneNow
// loads on the spot. The load clears the old objects, builds the new ones, fills their object
// fields and then calls the sceneLoaded_ listeners, in that order. The scene data stays shared in
// scene_, where startGroup looks up its groups.
void Engine::loadScene(const std::string& name) {
  // A scene file parsed for the first time here and found broken stops the request with its
  // error; the game stays in the scene it is in.
  if (!catalogue_.find(name)) throw MissingObject("no scene named \"" + name + "\" in the build order");
  pendingLoad_ = name;
  // Drops scene data queued by an earlier loadSceneNow, so it cannot be paired with this name.
  pendingScene_.reset();
}

void Engine::loadScene(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= catalogue_.size())
    throw MissingObject("no scene at build index " + std::to_string(buildIndex));
  catalogue_.find(catalogue_.nameAt(buildIndex));  // a broken file stops the request, as above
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
  // The caller's scene may be gone by the time a queued load runs, so the engine keeps its own
  // copy.
  auto copy = std::make_shared<const SceneData>(scene);
  if (inFrame_) {
    pendingLoad_ = copy->name;
    pendingScene_ = std::move(copy);
    return;
  }
  load(std::move(copy));
}

void Engine::load(std::shared_ptr<const SceneData> scene) {
  // A pause or a dialog ends with its scene; kept-alive objects go on in the next.
  releaseScene();
  modals_.clear();
  clearScene();
  scene_ = std::move(scene);
  sceneName_ = scene_->name;
  expectedScene_.clear();
  buildIndex_ = catalogue_.indexOf(sceneName_);
  // A back key still held from the scene before must not act again here.
  backStaleHold_ = backKeyDown_;
  backHeld_ = backWasHeld_ = false;
  event("load " + sceneName_);
  std::vector<GameObject*> roots;
  for (auto& spec : scene_->objects) roots.push_back(&instantiate(spec));
  resolveRefs(roots);
  for (auto& fn : sceneLoaded_) guard([&] { fn(*this); });
}

void Engine::clearScene() {
  std::unordered_set<const GameObject*> dying;
  for (auto& o : objects_)
    if (!o->keptAlive() && !o->destroyed()) destroyNow(*o, dying);
  tweens_.dropTargets(dying);
  std::erase_if(objects_, [&](const auto& o) { return dying.count(o.get()) != 0; });
  pendingDestroy_.clear();
  std::erase_if(pendingRemove_, [&](const auto& p) { return dying.count(p.first) != 0; });
  pressBehaviours_.clear();
  pressTarget_ = {};
  wasDown_ = input_.pointerDown;  // a finger held across a load starts no drag in the new scene
}

void Engine::resolveRefs(const std::vector<GameObject*>& roots) {
  // The names as tryFindAny would find them (the scene's objects before the kept-alive ones,
  // the first of a name winning), indexed once: a scene of many fields naming many objects
  // would otherwise walk every object for every name.
  std::unordered_map<std::string, GameObject*> byName;
  byName.reserve(objects_.size());
  for (int pass = 0; pass < 2; ++pass)
    for (auto& o : objects_)
      if (o->keptAlive() == (pass == 1) && !o->destroyed()) byName.try_emplace(o->name(), o.get());
  std::vector<GameObject*> stack(roots.rbegin(), roots.rend());
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    for (const auto& c : o->components()) {
      auto* b = dynamic_cast<Behaviour*>(c.get());
      if (!b) continue;
      const BehaviourType* t = registry_.find(b->typeName());
      if (!t) continue;
      for (auto& visit : t->refs)
        visit(*b, [&](ObjectField& f) {
          if (f.name.empty()) return;
          auto it = byName.find(f.name);
          f.ref = it == byName.end() ? nullptr : it->second;
        });
    }
    for (GameObject* ch : o->transform().children()) stack.push_back(ch);
  }
}

bool Engine::hasGroup(const std::string& id) const { return scene_ && scene_->groups.contains(id); }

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
          // Captured by value, since the scene data that holds p may be replaced before the tween
          // completes.
          OperationCall call = p.onComplete;
          h.onComplete([this, call] { this->call(call); });
        }
      });
    }
  });
}

}  // namespace snack
