// Random numbers.
#include "platform/services/random.hpp"

#include <gtest/gtest.h>

#include <set>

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
