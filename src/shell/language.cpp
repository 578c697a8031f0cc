#include "shell/language.hpp"

namespace snack {

int languageChoice(Engine& e) {
  const int c = e.prefs().get(kLanguageChoice, 0);
  return c >= 0 && c <= static_cast<int>(kLanguages.size()) ? c : 0;
}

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
  e.prefs().set(kLanguageChoice, choice >= 0 && choice <= static_cast<int>(kLanguages.size()) ? choice : 0);
  speakChosenLanguage(e);
}

}  // namespace snack
