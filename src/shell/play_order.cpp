#include "shell/play_order.hpp"

namespace snack {

std::optional<std::string> backFrom(const std::string& scene, int stage) {
  for (std::size_t i = 0; i < kPlayOrder.size(); ++i) {
    const PlayStep& step = kPlayOrder[i];
    if (scene != step.scene || (step.stage != 0 && step.stage != stage)) continue;
    for (std::size_t k = i; k-- > 0;)
      if (kPlayOrder[k].stage == 0) return kPlayOrder[k].scene;
    return kPlayHome;
  }
  return std::nullopt;
}

}  // namespace snack
