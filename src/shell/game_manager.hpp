#pragma once
#include <optional>
#include <string>

#include "platform/engine/engine.hpp"

namespace snack {

/// The game state: one record for the whole process, outliving every scene. Created on the
/// first access through Instance(), never stored between runs.
class GameManager {
 public:
  static GameManager& Instance();

  bool check = false;
  bool b_isRateCall = false;
  int tool = 0;
  int fr = 0;
  int lmo = 0;
  int bl = 0;
  int p = 0;
  int Sceconds = 0;
  std::optional<std::string> Scene_name;  // unset until something routes
  // The play-time rest (shell/rest.hpp): the game time the play time counts from, the scene
  // the play goes on to once a rest is over, and whether a stored limit out of range was said.
  double playSince = 0;
  std::optional<std::string> afterRest;
  bool playLimitWarned = false;
};

/// Lets the headless runner print (DUMP "state") and set (--set) the game state by field name.
class GameStateBinding : public StateBinding {
 public:
  std::vector<std::pair<std::string, std::string>> fieldsAsJson() const override;
  std::string set(const std::string& field, const std::string& value) override;
};

}  // namespace snack
