#include "shell/navigation.hpp"

#include <stdexcept>

#include "shell/game_manager.hpp"
#include "shell/play_order.hpp"
#include "shell/rest.hpp"

namespace snack {

NavTable leadingOn(const std::string& scene, NavTable own) {
  if (own.nextSceneName || own.nextSceconds || own.nextLoads != NavTable{}.nextLoads)
    throw std::logic_error("\"" + scene + "\" says itself where its next leads; the play order says it");
  if (!stepOf(scene, 0)) throw std::logic_error("the play order does not pass through \"" + scene + "\"");
  const PlayStep* after = stepAfter(scene, 0);
  if (!after) throw std::logic_error("the play order ends at \"" + scene + "\": its next leads nowhere");
  if (after->scene == std::string(kFinalScreen)) {
    own.nextLoads = kFinalScreen;
  } else {
    own.nextSceneName = after->scene;
    if (after->stage != 0) own.nextSceconds = after->stage;
  }
  return own;
}

void SceneNavigation::update() { checkBackKey(); }

std::optional<std::string> SceneNavigation::backTarget() const {
  return backFrom(engine().sceneName(), GameManager::Instance().Sceconds);
}

void SceneNavigation::checkBackKey() {
  if (!engine().backHeld()) return;
  const auto to = backTarget();
  if (!to) return;
  Engine& e = engine();
  // An object the key is to remove may already be gone; the way back does not depend on it.
  if (!table_.backDestroys.empty())
    if (GameObject* o = e.tryFind(table_.backDestroys)) e.destroy(*o);
  loadOrRest(e, *to);
}

Sequence SceneNavigation::home() {
  GameManager::Instance().Scene_name = "MainMenu";
  co_await wait(0.5);
  engine().loadScene("Loading1");
}

Sequence SceneNavigation::next() {
  Engine& e = engine();
  e.find("NEXT").get<ToolkitButton>().setEnabled(false);
  e.find("Final").get<ParticleEffect>().play();
  e.find("nicely").get<SoundSource>().play();
  GameManager& g = GameManager::Instance();
  if (table_.nextSceneName) g.Scene_name = *table_.nextSceneName;
  if (table_.nextSceconds) g.Sceconds = *table_.nextSceconds;
  if (table_.logSceconds) e.log(std::to_string(g.Sceconds));
  e.expectScene(table_.nextLoads);
  co_await wait(3);
  engine().loadScene(table_.nextLoads);
}

}  // namespace snack
