#include "shell/loading_router.hpp"

#include <stdexcept>

#include "ads/ad_manager.hpp"
#include "shell/game_manager.hpp"
#include "shell/rest.hpp"

namespace snack {

namespace {

void requestInterstitial(Engine& e) {
  // Whatever the advert does, the route goes on.
  e.guard([&] {
    AdManager* ads = AdManager::Instance(e);
    if (!ads) {
      e.warn("no ad manager: the advert before this scene is skipped");
      return;
    }
    ads->ShowSequence(0);
  });
}

}  // namespace

SceneRoutes SceneRoutes::ofShell() {
  SceneRoutes r;
  r.add("MainMenu", SceneRoute::WithAdvert, "the loading screen");
  r.add("MiniGame", SceneRoute::AtOnce, "the loading screen");
  return r;
}

void SceneRoutes::add(const std::string& scene, SceneRoute route, const std::string& owner) {
  auto [it, added] = rows_.try_emplace(scene, Row{route, owner});
  if (!added)
    throw std::logic_error("the loading route of \"" + scene + "\" is given by " + it->second.owner +
                           " and again by " + owner);
}

void SceneRoutes::addAll(const SceneRoutes& other) {
  for (const auto& [scene, row] : other.rows_) add(scene, row.route, row.owner);
}

std::optional<SceneRoute> SceneRoutes::find(const std::string& scene) const {
  auto it = rows_.find(scene);
  if (it == rows_.end()) return std::nullopt;
  return it->second.route;
}

std::vector<std::string> SceneRoutes::scenes() const {
  std::vector<std::string> out;
  out.reserve(rows_.size());
  for (const auto& [scene, row] : rows_) out.push_back(scene);
  return out;
}

void loading_br::start() { Loading(); }

void loading_br::update() {
  if (!engine().backHeld()) return;
  // Held, the request repeats every frame until the scene changes; with no scene before this
  // one there is nothing to change to, and the error is told once a press, not once a frame.
  const int before = engine().buildIndex() - 1;
  if (before < 0 && !engine().backPressed()) return;
  engine().loadScene(before);
}

Sequence loading_br::Loading() {
  co_await wait(0.1);
  co_await wait(0.1);
  engine().tweens().scaleX(find("l"), 1, 3);
  co_await wait(3.2);
  Scene_load();
}

Sequence loading_br::Scene_load() {
  Engine& e = engine();
  const auto& target = GameManager::Instance().Scene_name;
  if (!target) {
    // Nothing has routed yet (the game's first screen): straight to the menu, no advert.
    e.loadScene("MainMenu");
    co_return;
  }
  const std::string name = *target;
  const std::optional<SceneRoute> route = routes_ ? routes_->find(name) : std::nullopt;
  if (!route) {
    // Not a scene the router opens ("LastScene", "Loading1", anything else): the screen
    // stays with its bar full, and only the back key leaves it.
    co_return;
  }
  // Once the child has played long enough, the rest comes first, between two stations.
  if (RestScene::instead(e, name)) co_return;
  if (*route == SceneRoute::AtOnce) {
    e.loadScene(name);
    co_return;
  }
  requestInterstitial(e);
  // The kept-alive menu music goes before the menu brings its own again.
  if (name == "MainMenu")
    if (GameObject* bg = e.tryFind("bg2")) e.destroy(*bg);
  co_await wait(0.3);
  e.loadScene(name);
}

}  // namespace snack
