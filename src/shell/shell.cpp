#include "shell/shell.hpp"

#include "shell/ambient.hpp"
#include "shell/call_on_start.hpp"
#include "shell/corner.hpp"
#include "shell/gate.hpp"
#include "shell/idle_hint.hpp"
#include "shell/last_scene.hpp"
#include "shell/main_menu.hpp"
#include "shell/overlays.hpp"
#include "shell/rest.hpp"
#include "shell/scale_trigger.hpp"

namespace snack {

SceneRoutes withShellRoutes(const SceneRoutes& routes) {
  // The shell's rows go in first, so a caller that also routes "MainMenu" is the one named second
  // in the error.
  SceneRoutes all = SceneRoutes::ofShell();
  all.addAll(routes);
  return all;
}

void registerShell(BehaviourRegistry& registry, const SceneRoutes& routes) {
  registry.add<MainMenu>("MainMenu")
      .op("Play", &MainMenu::Play)
      .op("moregames", &MainMenu::moregames)
      .op("privicy", &MainMenu::privicy)
      .op("music", &MainMenu::music);
  auto all = std::make_shared<const SceneRoutes>(withShellRoutes(routes));
  registry.add<loading_br>("loading_br", [all] { return std::make_shared<loading_br>(all); });
  registerLastScene(registry);
  registerGate(registry);
  registerCorner(registry);
  registerRest(registry);
  registerCallOnStart(registry);
  registerOverlays(registry);
  registerAmbient(registry);
  registerIdleHint(registry);
  registerScaleTrigger(registry);
}

}  // namespace snack
