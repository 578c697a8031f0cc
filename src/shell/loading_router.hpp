#pragma once
#include "platform/engine/engine.hpp"

namespace snack {

/// The loading screen "Loading1": fills its bar "l", asks for an interstitial before some
/// scenes and opens the scene named in the game state. Its back key steps back one scene in
/// the build order.
class loading_br : public BehaviourOf<loading_br> {
 public:
  void start() override;
  void update() override;

  /// Fills the bar, then routes.
  Sequence Loading();
  /// Opens the scene named in Scene_name.
  Sequence Scene_load();
};

}  // namespace snack
