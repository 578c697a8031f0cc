#include "shell/main_menu.hpp"

#include "shell/game_manager.hpp"
#include "shell/web_pages.hpp"

namespace snack {

Sequence MainMenu::Play() {
  // The button's press sound and bounce get their moment before the screen changes.
  co_await wait(0.9);
  GameManager::Instance().Scene_name = "Scene1";
  engine().loadScene("Loading1");
}

Sequence MainMenu::moregames() { co_await wait(0.4); }

void MainMenu::privicy() { engine().browser().open(privacyPolicyPage(engine().settings())); }

}  // namespace snack
