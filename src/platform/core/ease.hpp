#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace snack {

/// The standard easing curves. Names as scene data writes them: "Linear", "OutQuad", ...
enum class Ease : std::uint8_t {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InBack, OutBack, InOutBack,
  InElastic, OutElastic, InOutElastic,
  InBounce, OutBounce, InOutBounce,
  Spring,
};

/// The curves other than the common ones, for t strictly inside (0, 1).
float easeCurve(Ease e, float t);

/// Eased progress for t in [0, 1]; 0 maps to 0 and 1 to 1 for every curve.
/// Inline: tweens call it once per frame each, and most use one of the first three.
inline float ease(Ease e, float t) {
  // Exact ends, whatever rounding the formula does: a finished tween sits on its end value.
  if (!(t > 0)) return 0;
  if (t >= 1) return 1;
  switch (e) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return t * (2 - t);
    default: return easeCurve(e, t);
  }
}

/// Accepts "OutQuad", "outQuad", "easeOutQuad", "EaseOutQuad", "linear" ... (case-insensitive).
std::optional<Ease> parseEase(std::string_view name);
std::string_view easeName(Ease e);

}  // namespace snack
