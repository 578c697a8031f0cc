#include "shell/language.hpp"

namespace snack {

namespace {
// A choice no language has follows the device.
int held(int choice) { return choice >= 0 && choice <= static_cast<int>(kLanguages.size()) ? choice : 0; }
}  // namespace

int languageChoice(Engine& e) { return held(e.prefs().get(kLanguageChoice, 0)); }

std::string deviceLanguage(Engine& e) {
  if (!e.settings().language.empty()) return pickLanguage({e.settings().language}, e.texts());
  return pickLanguage(e.preferredLanguages(), e.texts());
}

std::string chosenLanguage(Engine& e) {
  const int c = languageChoice(e);
  if (c > 0 && e.texts().has(kLanguages[static_cast<std::size_t>(c - 1)]))
    return std::string(kLanguages[static_cast<std::size_t>(c - 1)]);
  return deviceLanguage(e);
}

void speakChosenLanguage(Engine& e) { e.speak(chosenLanguage(e)); }

void chooseLanguage(Engine& e, int choice) {
  e.prefs().set(kLanguageChoice, held(choice));
  speakChosenLanguage(e);
}

}  // namespace snack
