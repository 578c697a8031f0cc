// Random numbers.
#include "platform/services/random.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <vector>

namespace snack {
namespace {

// --- random ------------------------------------------------------------------------------

TEST(RandomTest, IntegerRangesExcludeTheTopAndReachEveryValue) {
  Random r(42);
  // The seed is fixed, so the 2000 draws over five values come out alike on each run.
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    const int v = r.range(-2, 3);
    ASSERT_GE(v, -2);
    ASSERT_LT(v, 3);
    seen.insert(v);
  }
  EXPECT_EQ(seen, (std::set<int>{-2, -1, 0, 1, 2}));
  // An empty range gives its low end.
  EXPECT_EQ(r.range(5, 5), 5);
  EXPECT_EQ(r.range(5, 1), 5);
  // One value is left once the top is excluded, so the lowest int itself must come back.
  EXPECT_EQ(r.range(INT32_MIN, INT32_MIN + 1), INT32_MIN);
}

// A seed plays the same on every build (the page's standard library maps integers otherwise
// than the desktop's would): these are the numbers the desktop's libstdc++ gave for seed 1.
TEST(RandomTest, ASeedGivesTheSameIntegersOnEveryBuild) {
  Random r(1);
  const std::vector<std::array<int, 3>> draws = {
      {0, 2, 0},   {0, 3, 0},   {-3, 4, 0},  {5, 17, 5},  {0, 1000, 350}, {0, 7, 6},   {INT32_MIN, INT32_MAX, -125618635},
      {0, 2, 0},   {0, 3, 1},   {-3, 4, 1},  {5, 17, 6},  {0, 1000, 556}, {0, 7, 5},   {INT32_MIN, INT32_MAX, -1195574267},
      {0, 2, 0},   {0, 3, 0},   {-3, 4, -1}, {5, 17, 14}, {0, 1000, 474}, {0, 7, 1},   {INT32_MIN, INT32_MAX, -918943407},
  };
  for (const auto& [lo, hi, want] : draws) EXPECT_EQ(r.range(lo, hi), want) << "range(" << lo << ", " << hi << ")";
}

TEST(RandomTest, FloatRangesStayInsideBothEndsIncluded) {
  Random r(7);
  // Both start inside the range, so only real draws near -1.5 and 2.5 can carry them past the
  // limits checked below.
  float lo = 1, hi = 0;
  for (int i = 0; i < 5000; ++i) {
    const float v = r.range(-1.5f, 2.5f);
    ASSERT_GE(v, -1.5f);
    ASSERT_LE(v, 2.5f);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_LT(lo, -1.4f);
  EXPECT_GT(hi, 2.4f);
  EXPECT_EQ(r.range(3.0f, 3.0f), 3.0f);
  const float swapped = r.range(2.0f, 1.0f);
  EXPECT_GE(swapped, 1.0f);
  EXPECT_LE(swapped, 2.0f);
}

TEST(RandomTest, TheSameSeedGivesTheSameNumbers) {
  Random a(99), b(1);
  // b began with another seed, so it matches a only if reseeding replaces its whole state.
  b.seed(99);
  for (int i = 0; i < 50; ++i) {
    ASSERT_EQ(a.range(0, 1000), b.range(0, 1000));
    ASSERT_EQ(a.value(), b.value());
  }
}

}  // namespace
}  // namespace snack
