#pragma once
#include <optional>
#include <string>

#include "platform/engine/engine.hpp"

namespace snack {

/// How long the child has played, and the limit a grown-up set (stored integer "playLimit",
/// minutes: 0 is off). Play time is game time since the run began or since the last rest
/// ended, so the window and the page standing still in the background do not count. The
/// limit is read whenever it is asked for: one set while the child plays counts the time
/// already played.
class PlayTime {
 public:
  static constexpr const char* kSetting = "playLimit";
  /// A stored limit above this (a day) or below 0 is no limit at all.
  static constexpr int kMaxMinutes = 24 * 60;

  /// The limit in seconds, or nothing when there is none. A stored value outside 0 to
  /// kMaxMinutes is said once a run, with the key, and counts as off; a value the parents'
  /// corner does not offer (15) within it works as that many minutes.
  static std::optional<double> limit(Engine& e);
  /// Seconds of play since the run began or the last rest ended.
  static double played(const Engine& e);
  /// Whether the play has reached the limit.
  static bool reached(Engine& e);
  /// Play time counts from zero again.
  static void restart(const Engine& e);
};

/// The calm "time to rest" scene. The loading screen opens it instead of its target once the
/// play time has reached the limit, so the child is never cut off in the middle of a station;
/// nothing a child can tap leaves it. Its small grown-ups' button, and the back key, open the
/// grown-ups' gate; once a grown-up has answered, play time counts from zero again and the
/// play goes on through the loading screen to the scene it was on its way to.
class RestScene : public BehaviourOf<RestScene> {
 public:
  static constexpr const char* kScene = "Rest";
  /// The scene's preset group of its slow motions (the bun breathing, the stars), started
  /// with it.
  static constexpr const char* kCalmGroup = "calm";

  /// Opens the rest in place of `target` when the play time has reached the limit (the
  /// loading screen asks, on its way to `target`). Returns whether it did.
  static bool instead(Engine& e, const std::string& target);
  /// The scene the loading screen is to open, as far as the play time decides now: the rest
  /// once it is up, else the scene named in the game state (the main menu when none is). The
  /// window makes its art ready while the bar fills.
  static std::string afterLoading(Engine& e);

  void start() override;
  void update() override;
  /// The grown-ups' button: the gate, then the play goes on.
  void grownUps();

 private:
  void over();
};

/// Loads `scene` directly (a back key, a restart, the catch game's replay, the pause menu's
/// home), or the rest in its place once the play time is up: leaving what the child was doing
/// ends the play there as the loading screen does.
void loadOrRest(Engine& e, const std::string& scene);

void registerRest(BehaviourRegistry& registry);

}  // namespace snack
