#pragma once
#include "shell/navigation.hpp"

namespace snack {

/// The final screen's controller: it brings the plate carried from station 6 to the table,
/// its back key returns to station 6, its home control goes back to the main menu through the
/// loading screen, and it runs the rating prompt's routine when scene data starts it.
class LastScene : public BehaviourOf<LastScene, SceneNavigation> {
 public:
  static constexpr const char* kBites = "emp1";  // holds the bite marks the table's food takes
  LastScene();
  /// The plate slides to its place on the table and takes touches at once.
  void start() override;
  /// Leaves for the main menu: the plate goes at once, the loading screen follows 3 s later.
  Sequence home();
  /// The app's page in the store, behind the grown-ups' gate.
  void rateus();
  /// What it should open is not settled: nothing.
  void moregames() {}
  /// 3 s after it starts, the rating prompt's routine runs.
  Sequence RateUsCall();
};

/// The rating prompt: shown on every second run of its routine over the life of the installed
/// app, counted in the stored integer "ratecount". Closing it lets the serving table place masks.
class RateUSDailouge : public BehaviourOf<RateUSDailouge> {
 public:
  static constexpr const char* kCount = "ratecount";
  ObjectField CallOut;  // the panel
  ObjectField aSrc;     // its sound

  /// The prompt starts hidden.
  void start() override;
  void ShowCallOut();
  void CloseCallOut();
  /// The store page, behind the grown-ups' gate; the prompt stays up.
  void RateUs();
};

void registerLastScene(BehaviourRegistry& registry);

}  // namespace snack
