#include "shell/rest.hpp"

#include <utility>

#include "shell/game_manager.hpp"
#include "shell/gate.hpp"
#include "shell/play_order.hpp"

namespace snack {

std::optional<double> PlayTime::limit(Engine& e) {
  const int minutes = e.prefs().get(kSetting, 0);
  if (minutes == 0) return std::nullopt;
  if (minutes < 0 || minutes > kMaxMinutes) {
    // A hand-edited file: said once, and no rest rather than one at a surprising moment.
    if (!std::exchange(GameManager::Instance().playLimitWarned, true))
      e.warn("stored " + std::string(kSetting) + " " + std::to_string(minutes) + " is not 0 to " +
             std::to_string(kMaxMinutes) + " minutes: play time has no limit");
    return std::nullopt;
  }
  return minutes * 60.0;
}

double PlayTime::played(const Engine& e) { return e.time() - GameManager::Instance().playSince; }

bool PlayTime::reached(Engine& e) {
  const std::optional<double> seconds = limit(e);
  // As a timed wait: reached in the frame at the start + the limit.
  return seconds && played(e) >= *seconds - 1e-6;
}

void PlayTime::restart(const Engine& e) { GameManager::Instance().playSince = e.time(); }

bool RestScene::instead(Engine& e, const std::string& target) {
  if (!PlayTime::reached(e)) return false;
  bool opened = false;
  // A build without the rest scene says so and plays on: better than a loading screen that
  // never leaves.
  e.guard([&] {
    e.loadScene(kScene);
    opened = true;
  });
  if (opened) GameManager::Instance().afterRest = target;
  return opened;
}

void loadOrRest(Engine& e, const std::string& scene) {
  if (!RestScene::instead(e, scene)) e.loadScene(scene);
}

std::string RestScene::afterLoading(Engine& e) {
  const std::optional<std::string>& target = GameManager::Instance().Scene_name;
  if (!target) return kPlayHome;
  return PlayTime::reached(e) ? kScene : *target;
}

void RestScene::start() {
  Engine& e = engine();
  e.log("time to rest");
  if (e.hasGroup(kCalmGroup)) e.startGroup(kCalmGroup);
}

void RestScene::update() {
  // The back key leaves nothing: it asks a grown-up, as the button does. Once a press, so a
  // hold does not deal a new question every frame.
  Engine& e = engine();
  if (!e.backPressed()) return;
  if (GameObject* panel = e.tryFindAny(Gate::kPanel); panel && panel->activeSelf()) return;
  grownUps();
}

void RestScene::grownUps() { Gate::ask(engine(), bind(&RestScene::over)); }

void RestScene::over() {
  Engine& e = engine();
  GameManager& g = GameManager::Instance();
  e.log("rest over");
  PlayTime::restart(e);
  // Without a remembered target (the scene opened by itself) the play goes home.
  g.Scene_name = g.afterRest.value_or(kPlayHome);
  g.afterRest.reset();
  e.loadScene("Loading1");
}

void registerRest(BehaviourRegistry& registry) {
  registry.add<RestScene>("RestScene").op("grownUps", &RestScene::grownUps);
}

}  // namespace snack
