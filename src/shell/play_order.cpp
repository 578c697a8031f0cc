#include "shell/play_order.hpp"

#include <algorithm>
#include <cstring>

namespace snack {

bool isStationStep(const PlayStep& step) {
  return std::strcmp(step.scene, kCatchGame) != 0 && std::strcmp(step.scene, kFinalScreen) != 0;
}

namespace {
std::size_t indexOf(const std::string& scene, int stage) {
  for (std::size_t i = 0; i < kPlayOrder.size(); ++i) {
    const PlayStep& step = kPlayOrder[i];
    if (scene == step.scene && (step.stage == 0 || step.stage == stage)) return i;
  }
  return kPlayOrder.size();
}
}  // namespace

const PlayStep* stepOf(const std::string& scene, int stage) {
  const std::size_t i = indexOf(scene, stage);
  return i < kPlayOrder.size() ? &kPlayOrder[i] : nullptr;
}

const PlayStep* stepAfter(const std::string& scene, int stage) {
  const std::size_t i = indexOf(scene, stage);
  return i + 1 < kPlayOrder.size() ? &kPlayOrder[i + 1] : nullptr;
}

std::optional<std::string> backFrom(const std::string& scene, int stage) {
  const std::size_t i = indexOf(scene, stage);
  if (i == kPlayOrder.size()) return std::nullopt;
  for (std::size_t k = i; k-- > 0;)
    if (kPlayOrder[k].stage == 0) return kPlayOrder[k].scene;
  return kPlayHome;
}

std::vector<std::string> buildOrderProblems(const std::vector<std::string>& buildOrder) {
  std::vector<std::string> problems;
  auto at = [&](const std::string& scene) {
    return std::find(buildOrder.begin(), buildOrder.end(), scene) - buildOrder.begin();
  };
  const auto end = static_cast<std::ptrdiff_t>(buildOrder.size());
  if (at(kPlayHome) == end) problems.push_back("the play's home \"" + std::string(kPlayHome) + "\" is not built");
  const PlayStep* before = nullptr;  // the last scene the play passes once, and in the build
  for (const PlayStep& step : kPlayOrder) {
    const std::string scene = step.scene;
    if (at(scene) == end) {
      if (std::find(problems.begin(), problems.end(), "\"" + scene + "\" plays but is not built") == problems.end())
        problems.push_back("\"" + scene + "\" plays but is not built");
      continue;
    }
    if (scene == kCatchGame) continue;  // it comes once a stage: anywhere in the build will do
    if (before && at(scene) < at(before->scene))
      problems.push_back("\"" + scene + "\" is built before \"" + before->scene + "\", but plays after it");
    before = &step;
  }
  return problems;
}

}  // namespace snack
