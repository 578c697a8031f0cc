#pragma once
// Which language the game speaks to grown-ups: the parents' corner's choice, else the run's
// setting, else the device's preferred languages, else English.
#include <string>

#include "platform/engine/engine.hpp"

namespace snack {

/// The stored choice: 0 follows the device, 1 to kLanguages.size() a language of kLanguages.
inline constexpr const char* kLanguageChoice = "language";

/// The stored choice, held to what it can be (another value follows the device).
int languageChoice(Engine& e);
/// The language the device would have: the run's `language` setting, else the preferred
/// languages the app handed the engine, the first with a table; English when none has one.
std::string deviceLanguage(Engine& e);
/// The language the game speaks now, as the choice and the device make it.
std::string chosenLanguage(Engine& e);
/// Speaks the chosen language: at start, and after the choice changes.
void speakChosenLanguage(Engine& e);
/// Stores the corner's choice (held to what it can be) and speaks it at once.
void chooseLanguage(Engine& e, int choice);

}  // namespace snack
