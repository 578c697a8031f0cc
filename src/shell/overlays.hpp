#pragma once
#include <string>

#include "platform/engine/engine.hpp"

namespace snack {

/// The main menu's exit dialog: while the back key is held its panel "ExitDialog" slides in
/// (x 0); its answers rate the app (behind the grown-ups' gate), leave the game, or close it.
class ExitDialog : public BehaviourOf<ExitDialog> {
 public:
  static constexpr const char* kPanel = "ExitDialog";
  static constexpr float kShownX = 0, kHiddenX = -10;

  void update() override;
  /// The store page, once a grown-up has answered; then the panel slides away.
  void YesBtn();
  /// Leaves the game at once.
  void NoBtn();
  /// Slides the panel away.
  void XBtn();

 private:
  void slide(float x);
};

/// The pause menu: its control opens the panel "P_Bg" with a scale animation; the panel offers
/// resume, home, back, restart and three publisher pages. Nothing stops behind it: the scene
/// keeps running.
class Paused_Menu : public BehaviourOf<Paused_Menu> {
 public:
  static constexpr const char* kPanel = "P_Bg";
  static constexpr const char* kControl = "Paused_Menu";
  static constexpr const char* kResume = "P_Resume_X";

  void Paused_Fun();
  void Resume_Fun();
  Sequence Home_Fun();
  Sequence Back_Fun();
  Sequence Restart_Fun();
  /// 1, 2 and 3 open the publisher's pages behind the grown-ups' gate; other numbers nothing.
  void Social_Buttons(int button);
  Sequence Facebook_Page();
  Sequence G_Plus_Page();
  Sequence More_Page();

 private:
  void startPage(const std::string& name);
  void openPublisherPage(const std::string& url, const char* what);
};

void registerOverlays(BehaviourRegistry& registry);

}  // namespace snack
