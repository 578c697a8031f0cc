/*
 * Turns linear progress into eased progress and translates curve names to enum values and back.
 * The inline ease() in the header answers both ends and three common curves itself and sends the
 * rest to easeCurve, so the formulas here may assume t lies strictly between 0 and 1. parseEase
 * and easeName search the same table, which keeps the two directions in step. Nothing here changes
 * state.
 */
#include "platform/core/ease.hpp"

#include <array>
#include <cctype>
#include <cmath>
#include <numbers>
#include <string>

namespace snack {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// Overshoot of the back curves: about 10% past the end.
constexpr float kBack = 1.70158f;
// Each half of the in-out curve is scaled to half height, which would halve the overshoot. The
// larger constant, about 2.595, brings it back to about 10%.
constexpr float kBackInOut = kBack * 1.525f;

// Four arcs of equal steepness. As n is d squared, the first reaches 1 at t = 1/d; each later one
// is centred on its own interval and touches 1 at its edges. For t = 0.5 the second arc applies: t
// becomes about -0.045 and the result is about 0.766.
float outBounce(float t) {
  constexpr float n = 7.5625f, d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

float curve(Ease e, float t) {
  switch (e) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine: return std::sin(t * kPi / 2);
    case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return t * (2 - t);
    // The second half is the first one turned about the midpoint, so both meet at 0.5; t = 0.75
    // gives 1 - 0.25 / 2 = 0.875.
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - (2 - 2 * t) * (2 - 2 * t) / 2;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: {
      const float u = t - 1;
      return u * u * u + 1;
    }
    case Ease::InOutCubic: {
      if (t < 0.5f) return 4 * t * t * t;
      const float u = 2 * t - 2;
      return u * u * u / 2 + 1;
    }
    case Ease::InQuart: return t * t * t * t;
    case Ease::OutQuart: {
      const float u = t - 1;
      return 1 - u * u * u * u;
    }
    case Ease::InOutQuart: {
      if (t < 0.5f) return 8 * t * t * t * t;
      const float u = t - 1;
      return 1 - 8 * u * u * u * u;
    }
    case Ease::InQuint: return t * t * t * t * t;
    case Ease::OutQuint: {
      const float u = t - 1;
      return u * u * u * u * u + 1;
    }
    case Ease::InOutQuint: {
      if (t < 0.5f) return 16 * t * t * t * t * t;
      const float u = 2 * t - 2;
      return u * u * u * u * u / 2 + 1;
    }
    // At t = 0 this would give 2^-10, about 0.001, not 0; the exact ends come from ease().
    case Ease::InExpo: return std::pow(2.0f, 10 * t - 10);
    case Ease::OutExpo: return 1 - std::pow(2.0f, -10 * t);
    case Ease::InOutExpo:
      return t < 0.5f ? std::pow(2.0f, 20 * t - 10) / 2 : (2 - std::pow(2.0f, -20 * t + 10)) / 2;
    case Ease::InCirc: return 1 - std::sqrt(1 - t * t);
    case Ease::OutCirc: return std::sqrt((2 - t) * t);
    case Ease::InOutCirc:
      return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2
                      : (std::sqrt(1 - (2 - 2 * t) * (2 - 2 * t)) + 1) / 2;
    case Ease::InBack: return t * t * ((kBack + 1) * t - kBack);
    case Ease::OutBack: {
      // u runs from -1 to 0, so this is InBack mirrored; t = 0.5 gives about 1.088, already past
      // the end.
      const float u = t - 1;
      return u * u * ((kBack + 1) * u + kBack) + 1;
    }
    case Ease::InOutBack: {
      const float u = 2 * t;
      if (u < 1) return u * u * ((kBackInOut + 1) * u - kBackInOut) / 2;
      const float v = u - 2;
      return (v * v * ((kBackInOut + 1) * v + kBackInOut) + 2) / 2;
    }
    case Ease::InElastic: {
      // The out curve mirrored in time and value: period 0.3, amplitude 1.
      const float u = t - 1;
      // 0.075 is a quarter of the period: it puts the sine at -1 when u is 0, so the curve ends on
      // 1.
      return -std::pow(2.0f, 10 * u) * std::sin((u - 0.075f) * 2 * kPi / 0.3f);
    }
    case Ease::OutElastic: return std::pow(2.0f, -10 * t) * std::sin((t - 0.075f) * 2 * kPi / 0.3f) + 1;
    case Ease::InOutElastic: {
      // Period 0.45 over the doubled time, as the classic in-out form has it.
      constexpr float p = 0.45f, s = p / 4;
      // u runs from -1 to 1, and both branches give 0.5 at u = 0, so the halves join without a
      // jump.
      const float u = 2 * t - 1;
      if (u < 0) return -0.5f * std::pow(2.0f, 10 * u) * std::sin((u - s) * 2 * kPi / p);
      return 0.5f * std::pow(2.0f, -10 * u) * std::sin((u - s) * 2 * kPi / p) + 1;
    }
    case Ease::InBounce: return 1 - outBounce(1 - t);
    case Ease::OutBounce: return outBounce(t);
    case Ease::InOutBounce: return t < 0.5f ? (1 - outBounce(1 - 2 * t)) / 2 : (1 + outBounce(2 * t - 1)) / 2;
    case Ease::Spring:
      // A damped swing past the end that settles on it, faster as it goes.
      return (std::sin(t * kPi * (0.2f + 2.5f * t * t * t)) * std::pow(1 - t, 2.2f) + t) *
             (1 + 1.2f * (1 - t));
  }
  // Every enumerator returns above; only a value cast from outside the enum gets here and is
  // treated as linear.
  return t;
}

struct Named {
  Ease ease;
  std::string_view name;
};

// A new curve needs a row here and a larger count. Without the row parseEase rejects its name and
// easeName answers "Linear".
constexpr std::array<Named, 32> kNames{{
    {Ease::Linear, "Linear"},
    {Ease::InSine, "InSine"},       {Ease::OutSine, "OutSine"},       {Ease::InOutSine, "InOutSine"},
    {Ease::InQuad, "InQuad"},       {Ease::OutQuad, "OutQuad"},       {Ease::InOutQuad, "InOutQuad"},
    {Ease::InCubic, "InCubic"},     {Ease::OutCubic, "OutCubic"},     {Ease::InOutCubic, "InOutCubic"},
    {Ease::InQuart, "InQuart"},     {Ease::OutQuart, "OutQuart"},     {Ease::InOutQuart, "InOutQuart"},
    {Ease::InQuint, "InQuint"},     {Ease::OutQuint, "OutQuint"},     {Ease::InOutQuint, "InOutQuint"},
    {Ease::InExpo, "InExpo"},       {Ease::OutExpo, "OutExpo"},       {Ease::InOutExpo, "InOutExpo"},
    {Ease::InCirc, "InCirc"},       {Ease::OutCirc, "OutCirc"},       {Ease::InOutCirc, "InOutCirc"},
    {Ease::InBack, "InBack"},       {Ease::OutBack, "OutBack"},       {Ease::InOutBack, "InOutBack"},
    {Ease::InElastic, "InElastic"}, {Ease::OutElastic, "OutElastic"}, {Ease::InOutElastic, "InOutElastic"},
    {Ease::InBounce, "InBounce"},   {Ease::OutBounce, "OutBounce"},   {Ease::InOutBounce, "InOutBounce"},
    {Ease::Spring, "Spring"},
}};

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

float easeCurve(Ease e, float t) { return curve(e, t); }

// The prefix goes only when something follows it, so "ease" alone stays whole and matches no row.
std::optional<Ease> parseEase(std::string_view name) {
  // Code writes "OutBack", older tables "easeOutBack"; both name the same curve.
  if (name.size() > 4 && equalsIgnoreCase(name.substr(0, 4), "ease")) name.remove_prefix(4);
  for (const Named& n : kNames)
    if (equalsIgnoreCase(name, n.name)) return n.ease;
  return std::nullopt;
}

std::string_view easeName(Ease e) {
  for (const Named& n : kNames)
    if (n.ease == e) return n.name;
  return "Linear";
}

}  // namespace snack
