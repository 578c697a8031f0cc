#include "shell/main_menu.hpp"

#include "shell/ambient.hpp"
#include "shell/game_manager.hpp"
#include "shell/gate.hpp"
#include "shell/play_order.hpp"
#include "shell/web_pages.hpp"

namespace snack {

Sequence MainMenu::Play() {
  // The button's press sound and bounce get their moment before the screen changes.
  co_await wait(0.9);
  GameManager::Instance().Scene_name = kFirstScene;
  engine().loadScene("Loading1");
}

Sequence MainMenu::moregames() { co_await wait(0.4); }

namespace {
void showMusic(GameObject& control, bool on) {
  control.get<SpriteRenderer>().setSprite(on ? MainMenu::kMusicOnSprite : MainMenu::kMusicOffSprite);
}
}  // namespace

void MainMenu::start() {
  // A menu without the control (a cut-down scene) simply has nothing to show.
  if (GameObject* control = engine().tryFind(kMusicControl)) showMusic(*control, BgSoundScript::musicOn(engine()));
}

void MainMenu::music() {
  Engine& e = engine();
  const bool on = !BgSoundScript::musicOn(e);
  BgSoundScript::setMusic(e, on);
  e.log(on ? "music on" : "music off");
  showMusic(e.find(kMusicControl), on);
}

void MainMenu::privicy() { Gate::openPage(engine(), privacyPolicyPage(engine().settings())); }

}  // namespace snack
