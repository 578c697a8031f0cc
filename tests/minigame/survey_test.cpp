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

struct Survey {
  int passed = 0, ghosts = 0, coins = 0, seeds = 0;
  double rate() const { return seeds ? static_cast<double>(passed) / seeds : 0; }
};

Survey survey(int stage, int seeds, test::ChildProfile who, const char* name) {
  Survey s;
  s.seeds = seeds;
  for (int seed = 1; seed <= seeds; ++seed) {
    const test::SimChild::Outcome o = test::childPlays(stage, static_cast<std::uint64_t>(seed), who);
    s.passed += o.passed;
    s.ghosts += o.caughtGhost;
    s.coins += o.coins;
  }
  std::printf("%s, stage %d: passed %d of %d seeds (%.1f%%); ended on a ghost %d; %.1f coins on average\n", name,
              stage, s.passed, seeds, 100.0 * s.rate(), s.ghosts, static_cast<double>(s.coins) / seeds);
  return s;
}

TEST(MiniGameSurvey, AChildPassesEachStageForFourSeedsInFive) {
  const int seeds = seedsToTry();
  for (int stage = 1; stage <= 3; ++stage) {
    SCOPED_TRACE(stage);
    const Survey s = survey(stage, seeds, test::kYoungChild, "young child");
    EXPECT_GE(s.passed * 5, s.seeds * 4);
  }
}

// For the record, run on demand (SNACK_SURVEY_SEEDS=200): how a three-year-old and a
// five-year-old fare; the game is not tuned for them yet, so nothing is asserted.
TEST(MiniGameSurvey, AThreeAndAFiveYearOld) {
  if (!std::getenv("SNACK_SURVEY_SEEDS")) GTEST_SKIP() << "set SNACK_SURVEY_SEEDS to survey";
  const int seeds = seedsToTry();
  for (int stage = 1; stage <= 3; ++stage) {
    survey(stage, seeds, test::kThreeYearOld, "three-year-old");
    survey(stage, seeds, test::kFiveYearOld, "five-year-old");
  }
}

}  // namespace
}  // namespace snack
