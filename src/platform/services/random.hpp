// Seedable random numbers.
#pragma once
#include <cstdint>
#include <random>

namespace snack {

/// Seedable random numbers; ranges as the game uses them.
class Random {
 public:
  explicit Random(std::uint64_t seed = 1) : gen_(seed) {}
  void seed(std::uint64_t s) { gen_.seed(s); }
  /// A seed from the system's entropy: what a launch without a fixed seed plays with, so no
  /// two launches ask the same questions.
  static std::uint64_t entropy();
  /// Integer in [lo, hi), hi exclusive; lo when the range is empty.
  int range(int lo, int hi);
  /// Float in [lo, hi].
  float range(float lo, float hi);
  float value() { return range(0.0f, 1.0f); }

 private:
  std::mt19937_64 gen_;
};

}  // namespace snack
