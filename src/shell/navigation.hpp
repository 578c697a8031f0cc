#pragma once
#include <array>
#include <optional>
#include <string>

#include "platform/engine/engine.hpp"

namespace snack {

/// What one scene controller's home, next and back key do: the one family every station and
/// the catch game repeat with their own values.
struct NavTable {
  std::optional<std::string> nextSceneName = {};  // written into Scene_name by next
  std::optional<int> nextSceconds = {};           // written into Sceconds by next
  bool logSceconds = false;                       // next also logs the new Sceconds
  std::string nextLoads = "Loading1";             // what next loads after its wait
  std::string backDestroys = {};                  // an object the back key destroys first, if any
};

/// Base of the scene controllers: home, next and the back-key check.
class SceneNavigation : public Behaviour {
 public:
  explicit SceneNavigation(NavTable table) : table_(std::move(table)) {}

  void update() override;
  /// Back to the main menu through the loading screen.
  Sequence home();
  /// On to the following scene once the scene's work is done.
  Sequence next();
  /// The objects next() looks up: every scene whose controller offers next holds them.
  static constexpr std::array<const char*, 3> kNextLooksUp{"NEXT", "Final", "nicely"};
  const NavTable& table() const { return table_; }
  /// Where the way back leads from this scene: the play order's way back (none for a scene
  /// the play does not pass through).
  std::optional<std::string> backTarget() const;

 protected:
  /// The back key: while held, loads its scene directly (every frame until the scene changes).
  void checkBackKey();

 private:
  NavTable table_;
};

/// `own` with what next does filled in from `scene`'s place in the play order: on to the catch
/// game at its stage, or to a station, through the loading screen; to the final screen
/// directly (the loading screen does not route it). A std::logic_error naming the scene when
/// the play does not pass through it, ends there, or `own` already says where next leads.
NavTable leadingOn(const std::string& scene, NavTable own);

/// Registers home and next on a controller type derived from SceneNavigation.
template <class T>
TypeBuilder<T>& withNavigation(TypeBuilder<T>& t) {
  t.op("home", &SceneNavigation::home);
  t.op("next", &SceneNavigation::next);
  return t;
}

}  // namespace snack
