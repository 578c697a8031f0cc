#pragma once
// A young child playing the catch game: the finger holds the basket for the whole play and
// slides it, no faster than a small hand does, toward where the child believes the lowest
// falling toy will land. The child sees the scene late, misjudges where each toy is going, and
// only sometimes remembers to keep away from a ghost.
#include <cstdint>
#include <deque>
#include <random>
#include <unordered_map>
#include <vector>

#include "minigame/harness.hpp"

namespace snack::test {

/// How a child plays: how late and how fast the hand is, how far off its guesses are, how
/// often it remembers a ghost and how often the finger slips off the screen.
struct ChildProfile {
  float reaction = 0.4f;      // seconds between seeing and acting
  float speed = 2.0f;         // world units per second the finger moves at most
  float misjudge = 0.4f;      // world units either way, drawn per item
  double dodgeChance = 0.5;   // per ghost
  double liftsPerSecond = 0;  // how often the finger leaves the screen while playing
  float liftSeconds = 0;      // for how long, before it takes hold of the basket again
};
/// A young child as the catch game was first tuned for; a three-year-old (late, slow, the
/// finger now and then off the screen); a five-year-old (quicker and surer).
inline constexpr ChildProfile kYoungChild{};
inline constexpr ChildProfile kThreeYearOld{0.7f, 1.5f, 0.5f, 0.5, 1.0 / 8, 0.6f};
inline constexpr ChildProfile kFiveYearOld{0.45f, 2.5f, 0.3f, 0.6, 0, 0};

class SimChild {
 public:
  // The child looks at the design area: an item above it is not seen yet.
  static constexpr float kTop = 5.0f;

  struct Outcome {
    bool passed = false;
    int coins = 0;             // on the counter when the play ended
    bool caughtGhost = false;  // the play ended on a ghost
  };

  /// `seed` drives only the child's own choices; the game's random numbers are the engine's.
  SimChild(Engine& e, std::uint64_t seed, ChildProfile profile = kYoungChild);

  /// Runs `frames` frames without touching the screen.
  void idle(int frames);
  /// Taps "Ok" (press, release), then takes hold of the basket at its centre.
  void begin();
  /// Plays until a panel ends the play (or `limit` seconds), then lets a coin still flying land.
  Outcome play(double limit);

 private:
  struct Seen {
    std::uint64_t serial;
    float x, y, half;
    bool ghost;
  };
  void look();
  float decide();
  void step(bool down, Vec3 at);
  float uniform(float lo, float hi);

  Engine& e_;
  ChildProfile profile_;
  int delayFrames_;
  std::mt19937_64 rng_;
  Vec3 finger_{};
  std::deque<std::vector<Seen>> seen_;                 // newest last; one per frame
  std::unordered_map<std::uint64_t, float> misjudge_;  // per toy, drawn when first seen
  std::unordered_map<std::uint64_t, bool> dodges_;     // per ghost, drawn when first seen
};

/// One stage played by the child for one seed, from the scene's first frame to the end.
SimChild::Outcome childPlays(int stage, std::uint64_t seed, ChildProfile profile = kYoungChild);

/// How long a stage's play lasts at most, with the instruction panel before it.
inline double stageLimit(int stage) { return stage == 1 ? 45 : stage == 2 ? 80 : 135; }

}  // namespace snack::test
