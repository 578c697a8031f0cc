#include "app/registry.hpp"

#include "ads/ad_manager.hpp"
#include "minigame/minigame.hpp"
#include "shell/shell.hpp"
#include "stations/drag.hpp"
#include "stations/serving.hpp"
#include "stations/stations.hpp"
#include "stations/wait_turn.hpp"

namespace snack {

void registerGameBehaviours(BehaviourRegistry& registry) {
  const std::vector<Station> stations = stationUnits();
  registerMinigame(registry);
  registerShell(registry, routesOf(stations));
  registerAds(registry);
  registerServing(registry);
  // Last, so a station's controller type that another module already registered is an
  // error rather than a silent replacement. Each station adds the Drag branches of its own
  // objects; Drag gets the finished table.
  auto branches = std::make_shared<DragBranches>();
  registerStations(registry, *branches, stations);
  registerDrag(registry, branches);
  registerWaitTurn(registry);
}

SceneRoutes gameRoutes() { return withShellRoutes(routesOf(stationUnits())); }

void installSceneChecks(Engine& engine) {
  engine.addSceneLoadedListener([stations = stationUnits()](Engine& e) { warnMissingLookUps(e, stations); });
}

}  // namespace snack
