// The easing curves against an independent implementation, their exact ends, and curve names.
#include <gtest/gtest.h>

#include <cstdint>
#include <tweeny/tweeny.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/ease.hpp"

namespace snack {
namespace {

using Reference = std::function<float(float)>;

// Fixes an easing's start at 0 and its end at 1, so its result compares directly with ease(). The
// ends are floats because tweeny interpolates in their type: integer ends would give whole
// numbers. The easing is captured by value, so the returned function does not depend on the
// argument's lifetime.
template <class E>
Reference ref(E easing) {
  return [easing](float t) { return easing.run(t, 0.0f, 1.0f); };
}

struct CurveCase {
  Ease ease;
  Reference reference;
};

class EaseAgainstReference : public ::testing::TestWithParam<CurveCase> {};

TEST_P(EaseAgainstReference, MatchesOverTheWholeRange) {
  const CurveCase& c = GetParam();
  // The reference snaps its elastic curves to the ends near 0 and from 0.999 on, so the
  // comparison stays inside; the ends themselves are checked exactly below.
  for (int i = 1; i < 999; ++i) {
    // Dividing a whole counter gives t from 0.001 to 0.998 without the rounding that adding a step
    // 998 times would pile up.
    const float t = static_cast<float>(i) / 1000.0f;
    // An ASSERT ends this curve's test at its first miss instead of reporting up to 998 of them;
    // the other curves still run, each as its own test.
    ASSERT_NEAR(ease(c.ease, t), c.reference(t), 1e-4f) << easeName(c.ease) << " at t=" << t;
  }
}

using E = tweeny::easing;
// The last argument names each test after its curve, so easeName has to give names that are unique
// and valid as GoogleTest names. Spring has no reference here: only the tests below cover it.
INSTANTIATE_TEST_SUITE_P(
    Curves, EaseAgainstReference,
    ::testing::Values(
        CurveCase{Ease::Linear, ref(E::linear)}, CurveCase{Ease::InSine, ref(E::sinusoidalIn)},
        CurveCase{Ease::OutSine, ref(E::sinusoidalOut)}, CurveCase{Ease::InOutSine, ref(E::sinusoidalInOut)},
        CurveCase{Ease::InQuad, ref(E::quadraticIn)}, CurveCase{Ease::OutQuad, ref(E::quadraticOut)},
        CurveCase{Ease::InOutQuad, ref(E::quadraticInOut)}, CurveCase{Ease::InCubic, ref(E::cubicIn)},
        CurveCase{Ease::OutCubic, ref(E::cubicOut)}, CurveCase{Ease::InOutCubic, ref(E::cubicInOut)},
        CurveCase{Ease::InQuart, ref(E::quarticIn)}, CurveCase{Ease::OutQuart, ref(E::quarticOut)},
        CurveCase{Ease::InOutQuart, ref(E::quarticInOut)}, CurveCase{Ease::InQuint, ref(E::quinticIn)},
        CurveCase{Ease::OutQuint, ref(E::quinticOut)}, CurveCase{Ease::InOutQuint, ref(E::quinticInOut)},
        CurveCase{Ease::InExpo, ref(E::exponentialIn)}, CurveCase{Ease::OutExpo, ref(E::exponentialOut)},
        CurveCase{Ease::InOutExpo, ref(E::exponentialInOut)}, CurveCase{Ease::InCirc, ref(E::circularIn)},
        CurveCase{Ease::OutCirc, ref(E::circularOut)}, CurveCase{Ease::InOutCirc, ref(E::circularInOut)},
        CurveCase{Ease::InBack, ref(E::backIn)}, CurveCase{Ease::OutBack, ref(E::backOut)},
        CurveCase{Ease::InOutBack, ref(E::backInOut)}, CurveCase{Ease::InElastic, ref(E::elasticIn)},
        CurveCase{Ease::OutElastic, ref(E::elasticOut)}, CurveCase{Ease::InOutElastic, ref(E::elasticInOut)},
        CurveCase{Ease::InBounce, ref(E::bounceIn)}, CurveCase{Ease::OutBounce, ref(E::bounceOut)},
        CurveCase{Ease::InOutBounce, ref(E::bounceInOut)}),
    [](const ::testing::TestParamInfo<CurveCase>& info) { return std::string(easeName(info.param.ease)); });

// Relies on the enum running from 0 without gaps and on Spring being its last value: a curve added
// after Spring would be left out of the tests that use this list.
std::vector<Ease> allCurves() {
  std::vector<Ease> all;
  for (int i = 0; i <= static_cast<int>(Ease::Spring); ++i) all.push_back(static_cast<Ease>(i));
  return all;
}

TEST(Ease, EveryCurveStartsAtZeroAndEndsExactlyAtOne) {
  // A finished tween must sit on its end value, not a rounding away from it.
  for (Ease e : allCurves()) {
    EXPECT_EQ(ease(e, 0.0f), 0.0f) << easeName(e);
    EXPECT_EQ(ease(e, 1.0f), 1.0f) << easeName(e);
    // Inputs outside 0 to 1 are held at the nearer end, so a time that runs past the duration
    // still gives the end value.
    EXPECT_EQ(ease(e, -0.5f), 0.0f) << easeName(e);
    EXPECT_EQ(ease(e, 1.5f), 1.0f) << easeName(e);
  }
}

TEST(Ease, OvershootingCurvesGoPastTheEndAndComeBack) {
  // Values worked out by hand from the curves' formulas (back overshoot 1.70158, elastic period 0.3).
  struct Point {
    Ease ease;
    float t, expected;
  };
  // OutBack at 0.5 is 1 + 2.70158 * (-0.5)^3 + 1.70158 * (-0.5)^2 = 1 - 0.3376975 + 0.425395.
  // InBack mirrors it as 1 - OutBack(1 - t), hence the same digits below zero.
  const Point points[] = {
      {Ease::OutBack, 0.5f, 1.0876975f},      // peaks about 10% past the end
      {Ease::InBack, 0.5f, -0.0876975f},      // pulls back first
      {Ease::OutElastic, 0.1f, 1.25f},        // 2^-1 * sin(pi/6) + 1: past the end
      {Ease::OutElastic, 0.25f, 0.9116117f},  // 2^-2.5 * sin(7pi/6) + 1: back below it
      {Ease::Spring, 0.5f, 1.0510158f},
  };
  for (const Point& p : points)
    EXPECT_NEAR(ease(p.ease, p.t), p.expected, 1e-5f) << easeName(p.ease) << " " << p.t;

  float springPeak = 0;
  for (int i = 0; i <= 100; ++i)
    springPeak = std::max(springPeak, ease(Ease::Spring, static_cast<float>(i) / 100));
  // The samples include t = 1, which gives exactly 1, so only a strictly greater peak shows that
  // the spring overshoots.
  EXPECT_GT(springPeak, 1.0f);
}

TEST(Ease, ParsesTheNamesCodeAndTablesWrite) {
  struct NameCase {
    const char* text;
    std::optional<Ease> expected;
  };
  // Letter case does not matter and one leading "ease" is optional. What remains must be a whole
  // curve name: extra letters, an inner space, a second prefix, a missing In or Out, or nothing at
  // all gives nullopt.
  const NameCase cases[] = {
      {"OutQuad", Ease::OutQuad},
      {"outQuad", Ease::OutQuad},
      {"easeOutQuad", Ease::OutQuad},
      {"EaseOutQuad", Ease::OutQuad},
      {"OUTQUAD", Ease::OutQuad},
      {"linear", Ease::Linear},
      {"easeInOutSine", Ease::InOutSine},
      {"spring", Ease::Spring},
      {"easeOutBack", Ease::OutBack},
      {"InBack", Ease::InBack},
      {"easeOutElastic", Ease::OutElastic},
      {"", std::nullopt},
      {"ease", std::nullopt},
      {"OutQuadd", std::nullopt},
      {"Out Quad", std::nullopt},
      {"easeease", std::nullopt},
      {"Quad", std::nullopt},
  };
  for (const NameCase& c : cases) EXPECT_EQ(parseEase(c.text), c.expected) << '"' << c.text << '"';

  // The round trip also shows that no two curves share a name, since a shared one could parse back
  // to only one of them.
  for (Ease e : allCurves()) EXPECT_EQ(parseEase(easeName(e)), e) << easeName(e);
}

}  // namespace
}  // namespace snack
