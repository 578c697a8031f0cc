// The catch game is one a young child can win. Simulated children play every stage: a young
// child (late, slow, inexact, careless about ghosts half the time) for a few seeds in every
// build, and the full survey (200 seeds a stage) of a three-year-old, who must pass at least
// four plays in five, and a five-year-old, for whom the last stage stays a stretch. The survey
// runs in optimised builds without sanitizers (seconds there, minutes under them); to print or
// widen it:   SNACK_SURVEY_SEEDS=400 snack_tests --gtest_filter='*Survey*'
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "minigame/child.hpp"

namespace snack {
namespace {

int seedsToTry(int otherwise) {
  if (const char* s = std::getenv("SNACK_SURVEY_SEEDS")) return std::max(1, std::atoi(s));
  return otherwise;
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
  const int seeds = seedsToTry(20);
  for (int stage = 1; stage <= 3; ++stage) {
    SCOPED_TRACE(stage);
    const Survey s = survey(stage, seeds, test::kYoungChild, "young child");
    EXPECT_GE(s.passed * 5, s.seeds * 4);
  }
}

#if defined(__OPTIMIZE__) && !defined(__SANITIZE_ADDRESS__)
constexpr bool kSurveyRuns = true;
#else
constexpr bool kSurveyRuns = false;
#endif

class ChildSurvey : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (!kSurveyRuns && !std::getenv("SNACK_SURVEY_SEEDS")) {
      GTEST_SKIP() << "the 200-seed survey runs in the optimised build";
    }
  }
};

TEST_P(ChildSurvey, AThreeYearOldPassesFourPlaysInFive) {
  const Survey s = survey(GetParam(), seedsToTry(200), test::kThreeYearOld, "three-year-old");
  EXPECT_GE(s.passed * 5, s.seeds * 4);
}

TEST_P(ChildSurvey, AFiveYearOldFindsTheLastStageAStretch) {
  const Survey s = survey(GetParam(), seedsToTry(200), test::kFiveYearOld, "five-year-old");
  EXPECT_GE(s.passed * 5, s.seeds * 4);
  if (GetParam() == 3) {
    EXPECT_LE(s.passed * 50, s.seeds * 49);  // at most 98%
  }
}

INSTANTIATE_TEST_SUITE_P(Stages, ChildSurvey, ::testing::Values(1, 2, 3),
                         [](const auto& info) { return "Stage" + std::to_string(info.param); });

}  // namespace
}  // namespace snack
