#include "stations/scene_six.hpp"

namespace snack {

// The final screen opens directly, without the loading screen; the plate carried alive into
// it must not reach station 5 when the back key is used.
SceneSix::SceneSix()
    : BehaviourOf(NavTable{.nextLoads = "LastScene", .backLoads = "Scene5", .backDestroys = "plates"}) {}

void registerSceneSix(BehaviourRegistry& registry, DragBranches& /*branches*/) {
  auto t = registry.add<SceneSix>("SceneSix");
  withNavigation(t);
}

}  // namespace snack
