#include "shell/last_scene.hpp"

#include "shell/game_manager.hpp"

namespace snack {

// The plate may have been carried alive from station 6; leaving by the back key drops it.
LastScene::LastScene() : BehaviourOf(NavTable{.backLoads = "Scene6", .backDestroys = "plates"}) {}

Sequence LastScene::home() {
  Engine& e = engine();
  // A screen without a plate still goes home.
  if (GameObject* plates = e.tryFind("plates")) e.destroy(*plates);
  GameManager::Instance().Scene_name = "MainMenu";
  e.find("Home").get<ToolkitButton>().setEnabled(false);
  e.find("Final").get<ParticleEffect>().play();
  e.find("nicely").get<SoundSource>().play();
  co_await wait(3);
  engine().loadScene("Loading1");
}

}  // namespace snack
