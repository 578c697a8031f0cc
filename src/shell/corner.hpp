#pragma once
#include <array>

#include "platform/engine/engine.hpp"
#include "shell/last_scene.hpp"

namespace snack {

/// The parents' corner: a panel of the main menu behind the grown-ups' gate, with the music's
/// and the sound effects' volume, the play-time reminder, the language, the privacy page and
/// "start again" (after a second question). Each choice is a stored integer, kept at once.
///
/// Scene data gives it its panel (assets/scenes/parts/corner.json): "Corner", inactive until
/// asked, covering the screen; per row a label, the value ("MusicValue", "SoundsValue",
/// "LimitValue", "LanguageValue") and its two buttons; "CornerPrivacy", "CornerStartAgain",
/// the close button; "CornerConfirm", the second question, with "ConfirmClear" and
/// "ConfirmKeep"; "CornerTick", the sound a choice makes.
class ParentsCorner : public BehaviourOf<ParentsCorner> {
 public:
  static constexpr const char* kPanel = "Corner";
  static constexpr const char* kConfirm = "CornerConfirm";
  static constexpr const char* kTick = "CornerTick";
  static constexpr const char* kMusicValue = "MusicValue";
  static constexpr const char* kSoundsValue = "SoundsValue";
  static constexpr const char* kLimitValue = "LimitValue";
  static constexpr const char* kLanguageValue = "LanguageValue";
  /// The steps of each choice, in order: a press moves one step and stops at the ends.
  static constexpr std::array<int, 5> kVolumeSteps = {0, 25, 50, 75, 100};
  static constexpr std::array<int, 4> kLimitSteps = {0, 10, 20, 30};
  /// What "start again" clears: the progress the game keeps, not the parents' choices.
  static constexpr std::array<const char*, 2> kProgress = {"coin", RateUSDailouge::kCount};

  /// Opens the corner once a grown-up has answered the gate.
  void open();
  void close();
  bool isOpen() const;
  void musicDown() { stepMusic(-1); }
  void musicUp() { stepMusic(+1); }
  void soundsDown() { stepSounds(-1); }
  void soundsUp() { stepSounds(+1); }
  void limitDown() { stepLimit(-1); }
  void limitUp() { stepLimit(+1); }
  void languagePrev() { stepLanguage(-1); }
  void languageNext() { stepLanguage(+1); }
  /// The privacy page: the grown-up passed the gate to come in, so it opens at once.
  void privacy();
  /// Asks again before anything is cleared.
  void startAgain();
  void confirmClear();
  void confirmKeep();

 private:
  void stepMusic(int by);
  void stepSounds(int by);
  void stepLimit(int by);
  void stepLanguage(int by);
  void show();
  void tick();
  GameObject& part(const char* name) const;
  void say(const char* name, const std::string& text) const;
};

void registerCorner(BehaviourRegistry& registry);

}  // namespace snack
