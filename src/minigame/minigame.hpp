#pragma once
#include <memory>

#include "shell/navigation.hpp"

namespace snack {

/// The catch game's controller. (Skeleton: the catch game's own work fills this in.)
class minigame : public BehaviourOf<minigame, SceneNavigation> {
 public:
  minigame();
  /// The running catch game's controller, or nullptr once its object is gone: the ad manager
  /// answers it after a rewarded video.
  static minigame* instance();

  void created() override;
  /// No rewarded video was ready.
  void Error404();
  /// A rewarded video was watched to the end.
  void Adshow();

 private:
  static std::weak_ptr<minigame> instance_;
};

void registerMinigame(BehaviourRegistry& registry);

}  // namespace snack
