#pragma once
// The catch game as tests play it: the real "MiniGame" scene with empty stand-ins for the scenes
// it leads to, an ad manager kept alive from an earlier scene, and a simulated player.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "minigame/minigame.hpp"
#include "support/headless.hpp"

namespace snack::test {

/// A falling item: an active clone of one of the templates in Toyes.
bool isItem(const GameObject& o);
/// Where a basket that wants to be at `want` goes so that it passes every ghost at `threats`
/// (their x) by at least `keepAway`: `want` itself when it does, else the nearest place that
/// does, else the farthest from them. Both simulated players dodge this way.
float placeAwayFrom(float want, const std::vector<float>& threats, float keepAway);

/// A headless engine that loads the catch game at a given stage.
class MiniGameHarness {
 public:
  explicit MiniGameHarness(AdMode ads = AdMode::Ready);

  Headless h;
  Engine& e;

  /// Sets the stage in the game state (fresh, as the fixture made it), brings the ad manager
  /// in, seeds the random numbers and loads "MiniGame" at `stage`. The scene starts in the
  /// next frame.
  void load(int stage, std::uint64_t seed = 1);
  /// load, run the first frame (scene start) and tap the instruction panel's "Ok".
  void startPlay(int stage, std::uint64_t seed = 1);

  minigame& controller() const { return e.findBehaviour<minigame>("minigame"); }
  bool shown(const std::string& panel) const { return h.obj(panel).activeSelf(); }
  std::string text(const std::string& name) const { return h.get<TextMesh>(name).text(); }
  /// Every falling item in the scene (clones of the templates in Toyes), in creation order.
  std::vector<GameObject*> items() const;
  /// A copy of the template `name` placed so that it touches the catching body in the
  /// coming physics step.
  GameObject& dropIntoBasket(const std::string& name);
  /// Frames until `pred` holds (at most `limit` seconds); false when it never did.
  bool until(const std::function<bool()>& pred, double limit = 30) { return h.until(pred, limit); }
};

/// A player that keeps the basket under the lowest falling toy and out of the way of ghosts,
/// moving it no faster than `speed`. It holds the finger down for the whole play.
class SimPlayer {
 public:
  /// One frame of input, as a script would give it.
  struct Input {
    enum Kind { Idle, TapOk, TapRelease, Press, Move, Hold } kind;
    Vec3 at;  // world units: where the finger is
  };
  /// `framesPerDecision`: how often the finger moves (a script written from the play gets
  /// shorter the fewer moves it has); between decisions it rests where it is.
  explicit SimPlayer(Engine& e, float speed = 3.0f, int framesPerDecision = 1)
      : e_(e), speed_(speed), every_(framesPerDecision) {}

  /// Runs `frames` frames without touching the screen.
  void idle(int frames);
  /// Taps "Ok" (press, release), then takes hold of the basket at its centre.
  void begin();
  /// Decides where the finger goes, then runs one frame.
  void frame();
  /// Plays until a panel ends the play (or `limit` seconds); true when the pass panel shows.
  bool play(double limit);

  const std::vector<Input>& inputs() const { return inputs_; }
  /// The play as script lines: "wait S", "tap Ok", "press X Y", "move X Y".
  std::vector<std::string> script() const;

  // The catching body and the items, as the player judges them.
  static constexpr float kReach = 0.5f + 0.65f;  // half the catcher plus half a toy's catching width
  static constexpr float kKeepAway = 0.5f + 0.1f + 0.12f;  // half the catcher plus half a ghost's, and a margin

 private:
  void step(Input in);
  float decide() const;
  Engine& e_;
  float speed_;
  int every_;
  int count_ = 0;
  Vec3 finger_{};
  std::vector<Input> inputs_;
};

/// A frame of the game as the headless binary runs it.
inline constexpr float kBinaryFrame = 1.0f / 60.0f;

}  // namespace snack::test
