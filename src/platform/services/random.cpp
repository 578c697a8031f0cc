#include "platform/services/random.hpp"

#include <algorithm>

namespace snack {

namespace {
__extension__ typedef unsigned __int128 Wide;  // a 64 x 64-bit product, whole
}  // namespace

int Random::range(int lo, int hi) {
  if (hi <= lo) return lo;
  // The standard libraries' uniform_int_distribution differ, so a seed would play otherwise in
  // the page than on the desktop: this is the mapping the desktop's (libstdc++) makes, by
  // hand. The 64-bit draw times the range; its high half is the value, its low half rejects
  // the few draws that would favour some values (Lemire's method).
  const auto range = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo);
  Wide product = static_cast<Wide>(gen_()) * range;
  if (static_cast<std::uint64_t>(product) < range) {
    const std::uint64_t threshold = (0 - range) % range;
    while (static_cast<std::uint64_t>(product) < threshold)
      product = static_cast<Wide>(gen_()) * range;
  }
  return static_cast<int>(static_cast<std::int64_t>(lo) + static_cast<std::int64_t>(product >> 64));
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
