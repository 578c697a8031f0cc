#include "platform/services/random.hpp"

#include <algorithm>

namespace snack {

int Random::range(int lo, int hi) {
  if (hi <= lo) return lo;
  return std::uniform_int_distribution<int>(lo, hi - 1)(gen_);
}

float Random::range(float lo, float hi) {
  // 24 random bits over 2^24 - 1 steps reach both ends exactly, which a [0, 1) draw would not.
  constexpr std::uint64_t kSteps = (1u << 24) - 1;
  const float u = static_cast<float>(gen_() >> 40) / static_cast<float>(kSteps);
  const float v = lo + (hi - lo) * u;
  return std::clamp(v, std::min(lo, hi), std::max(lo, hi));
}

std::uint64_t Random::entropy() {
  std::random_device device;
  return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

}  // namespace snack
