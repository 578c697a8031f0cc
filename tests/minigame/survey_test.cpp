// The catch game is one a young child can win: a simulated child (late, slow, inexact, and
// careless about ghosts half the time) passes each stage for at least four seeds in five.
// The full survey runs 200 seeds a stage and prints the pass rates:
//   SNACK_SURVEY_SEEDS=200 snack_tests --gtest_filter='MiniGameSurvey.*'
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "minigame/child.hpp"

namespace snack {
namespace {

int seedsToTry() {
  if (const char* s = std::getenv("SNACK_SURVEY_SEEDS")) return std::max(1, std::atoi(s));
  return 10;
}

TEST(MiniGameSurvey, AChildPassesEachStageForFourSeedsInFive) {
  const int seeds = seedsToTry();
  for (int stage = 1; stage <= 3; ++stage) {
    SCOPED_TRACE(stage);
    int passed = 0, ghosts = 0, coins = 0;
    for (int seed = 1; seed <= seeds; ++seed) {
      const test::SimChild::Outcome o = test::childPlays(stage, static_cast<std::uint64_t>(seed));
      passed += o.passed;
      ghosts += o.caughtGhost;
      coins += o.coins;
    }
    std::printf("stage %d: passed %d of %d seeds (%.1f%%); ended on a ghost %d; %.1f coins on average\n", stage,
                passed, seeds, 100.0 * passed / seeds, ghosts, static_cast<double>(coins) / seeds);
    EXPECT_GE(passed * 5, seeds * 4);
  }
}

}  // namespace
}  // namespace snack
