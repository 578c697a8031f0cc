#include "app/registry.hpp"

#include "ads/ad_manager.hpp"
#include "minigame/minigame.hpp"
#include "shell/shell.hpp"
#include "stations/drag.hpp"
#include "stations/scene_five.hpp"
#include "stations/scene_four.hpp"
#include "stations/scene_six.hpp"
#include "stations/scene_three.hpp"
#include "stations/scene_two.hpp"
#include "stations/station1.hpp"

namespace snack {

void registerGameBehaviours(BehaviourRegistry& registry) {
  // Each station adds the Drag branches of its own objects; Drag gets the finished table.
  auto branches = std::make_shared<DragBranches>();
  registerStation1(registry, *branches);
  registerSceneTwo(registry, *branches);
  registerSceneThree(registry, *branches);
  registerSceneFour(registry, *branches);
  registerSceneFive(registry, *branches);
  registerSceneSix(registry, *branches);
  registerDrag(registry, branches);
  registerMinigame(registry);
  registerShell(registry);
  registerAds(registry);
}

}  // namespace snack
