#include "minigame/minigame.hpp"

namespace snack {

std::weak_ptr<minigame> minigame::instance_;

minigame::minigame() : BehaviourOf(NavTable{.backLoads = "Scene3"}) {}

minigame* minigame::instance() {
  auto m = instance_.lock();
  // A registration reads as empty once its object has been destroyed.
  if (!m || !m->owner() || m->owner()->destroyed()) return nullptr;
  return m.get();
}

void minigame::created() { instance_ = std::static_pointer_cast<minigame>(shared_from_this()); }

void minigame::Error404() {}
void minigame::Adshow() {}

void registerMinigame(BehaviourRegistry& registry) {
  auto t = registry.add<minigame>("minigame");
  withNavigation(t);
}

}  // namespace snack
