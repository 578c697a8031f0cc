#include "shell/loading_router.hpp"

#include "ads/ad_manager.hpp"
#include "shell/game_manager.hpp"

namespace snack {

namespace {

enum class Route { WithAdvert, AtOnce, Nowhere };

Route routeOf(const std::string& name) {
  // Exact names: a name that differs only in letter case opens nothing.
  if (name == "MainMenu" || name == "Scene1" || name == "Scene2" || name == "Scene4" || name == "Scene6")
    return Route::WithAdvert;
  if (name == "Scene3" || name == "Scene5" || name == "MiniGame") return Route::AtOnce;
  return Route::Nowhere;
}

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

void loading_br::start() { Loading(); }

void loading_br::update() {
  if (engine().backHeld()) engine().loadScene(engine().buildIndex() - 1);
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
  switch (routeOf(name)) {
    case Route::WithAdvert:
      requestInterstitial(e);
      // The kept-alive menu music goes before the menu brings its own again.
      if (name == "MainMenu")
        if (GameObject* bg = e.tryFind("bg2")) e.destroy(*bg);
      co_await wait(0.3);
      e.loadScene(name);
      break;
    case Route::AtOnce:
      e.loadScene(name);
      break;
    case Route::Nowhere:
      // Not a scene the router opens ("LastScene", "Loading1", anything else): the screen
      // stays with its bar full, and only the back key leaves it.
      break;
  }
}

}  // namespace snack
