// The words a grown-up reads (the gate, the exit dialog, the advert card, the parents' corner,
// the page), one table per language. What a child sees stays pictures.
#pragma once
#include <array>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace snack {

/// The languages the game speaks, in the order the stored choice "language" counts them
/// (1 is the first, 0 follows the device): add at the end only, or stored choices change.
inline constexpr std::array<std::string_view, 7> kLanguages = {"en", "es", "fr", "de", "pt", "hi", "bn"};
/// What the game speaks when nothing better is known (a headless run, a C locale).
inline constexpr std::string_view kFallbackLanguage = "en";

class Texts {
 public:
  /// Every table of kLanguages, DIR/<code>.json. A table that is missing, unreadable, not the
  /// expected shape, or lacking an id English has is a DataError naming the file and the place.
  static Texts load(const std::filesystem::path& dir);
  /// Adds one table from its JSON text; `file` names it in messages. Tables added after English
  /// are checked against it.
  void addTable(std::string code, const std::string& json, const std::string& file);

  bool has(std::string_view code) const { return tables_.find(code) != tables_.end(); }
  std::vector<std::string> codes() const;
  /// Speaks `code` from now on; a language without a table speaks English.
  void setLanguage(std::string_view code);
  const std::string& language() const { return language_; }

  /// The text `id` in the language spoken; English where its table has none; the id itself
  /// when no table has it (a slip shows, it does not stop the game).
  const std::string& say(std::string_view id) const;
  /// The same, each "{name}" of `args` replaced by its value.
  std::string say(std::string_view id,
                  std::initializer_list<std::pair<std::string_view, std::string_view>> args) const;
  /// The language's own name ("हिन्दी"); the code when it has no table.
  std::string nameOf(std::string_view code) const;

 private:
  struct Table {
    std::string name;
    std::map<std::string, std::string, std::less<>> texts;
  };
  const std::string* find(std::string_view code, std::string_view id) const;
  std::map<std::string, Table, std::less<>> tables_;
  std::string language_{kFallbackLanguage};
  // Ids no table has, said as themselves: kept so say() can hand out a reference.
  mutable std::map<std::string, std::string, std::less<>> missing_;
};

/// The language of a preference ("pt-BR", "hi_IN.UTF-8", "FR" give "pt", "hi", "fr"); empty
/// for "C", "POSIX" and what is not a language tag.
std::string languageOf(std::string_view preference);
/// The preferences of a list as the environment or the browser writes it ("bn:hi",
/// "pt-BR,en"), in order, empty ones left out.
std::vector<std::string> preferenceList(std::string_view list, char separator);
/// The first of `preferred` (best first) that has a table; English when none does.
std::string pickLanguage(const std::vector<std::string>& preferred, const Texts& texts);
/// The system's preferred languages, best first: GNU's LANGUAGE (a colon-separated list), then
/// the first of LC_ALL, LC_MESSAGES and LANG that is set. `env` reads a variable (null: unset).
/// LANGUAGE is passed over under a C locale, as gettext does.
std::vector<std::string> systemLanguages(const std::function<const char*(const char*)>& env);

}  // namespace snack
