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

/// Eased progress for t in [0, 1]; 0 maps to 0 and 1 to 1 for every curve.
float ease(Ease e, float t);

/// Accepts "OutQuad", "outQuad", "easeOutQuad", "EaseOutQuad", "linear" ... (case-insensitive).
std::optional<Ease> parseEase(std::string_view name);
std::string_view easeName(Ease e);

}  // namespace snack
