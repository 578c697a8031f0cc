#include "shell/shell.hpp"

#include "shell/ambient.hpp"
#include "shell/last_scene.hpp"
#include "shell/loading_router.hpp"
#include "shell/main_menu.hpp"

namespace snack {

void registerShell(BehaviourRegistry& registry) {
  registry.add<MainMenu>("MainMenu")
      .op("Play", &MainMenu::Play)
      .op("moregames", &MainMenu::moregames)
      .op("privicy", &MainMenu::privicy);
  registry.add<loading_br>("loading_br");
  registry.add<LastScene>("LastScene").op("home", &LastScene::home);
  registerAmbient(registry);
}

}  // namespace snack
