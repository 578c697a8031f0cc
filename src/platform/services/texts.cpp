#include "platform/services/texts.hpp"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "platform/core/errors.hpp"
#include "platform/core/json_check.hpp"

namespace snack {

namespace {
// A table is a page of short phrases; anything near this size is not one.
constexpr std::uintmax_t kMaxTableBytes = 256 * 1024;
constexpr std::size_t kMaxTextBytes = 1000;
}  // namespace

Texts Texts::load(const std::filesystem::path& dir) {
  Texts t;
  // English first: the others are checked against it.
  for (std::string_view code : kLanguages) {
    const std::filesystem::path file = dir / (std::string(code) + ".json");
    t.addTable(std::string(code), jsoncheck::readFile(file, kMaxTableBytes, "a language table"), file.string());
  }
  return t;
}

void Texts::addTable(std::string code, const std::string& json, const std::string& file) {
  using jsoncheck::Checker;
  const jsoncheck::Json doc = jsoncheck::parse(json, file);
  const Checker check(file + ": ");
  if (!doc.is_object()) check.fail("/", "expected an object with \"language\" and \"texts\"" + jsoncheck::got(doc));
  check.keys(doc, "", {"language", "texts"}, jsoncheck::KeyHint::List);
  Table table;
  table.name = check.req<std::string>(doc, "language", "");
  const jsoncheck::Json& texts = check.required(doc, "texts", "");
  if (!texts.is_object()) check.fail("/texts", "expected an object of ids and texts" + jsoncheck::got(texts));
  for (const auto& [id, value] : texts.items()) {
    const std::string path = "/texts" + jsoncheck::step(id);
    std::string text;
    check.value(value, path, text);
    if (text.empty() || text.size() > kMaxTextBytes)
      check.fail(path, "a text of 1 to " + std::to_string(kMaxTextBytes) + " bytes");
    table.texts.emplace(id, std::move(text));
  }
  if (code != kFallbackLanguage) {
    if (auto en = tables_.find(kFallbackLanguage); en != tables_.end())
      for (const auto& [id, text] : en->second.texts)
        if (!table.texts.count(id)) check.fail("/texts", "no text for " + jsoncheck::quote(id) + ", which English has");
  }
  tables_[std::move(code)] = std::move(table);
}

std::vector<std::string> Texts::codes() const {
  std::vector<std::string> out;
  for (std::string_view c : kLanguages)
    if (has(c)) out.emplace_back(c);
  return out;
}

void Texts::setLanguage(std::string_view code) { language_ = has(code) ? std::string(code) : std::string(kFallbackLanguage); }

const std::string* Texts::find(std::string_view code, std::string_view id) const {
  auto t = tables_.find(code);
  if (t == tables_.end()) return nullptr;
  auto s = t->second.texts.find(id);
  return s == t->second.texts.end() ? nullptr : &s->second;
}

const std::string& Texts::say(std::string_view id) const {
  if (const std::string* s = find(language_, id)) return *s;
  if (const std::string* s = find(kFallbackLanguage, id)) return *s;
  auto it = missing_.find(id);
  if (it == missing_.end()) it = missing_.emplace(std::string(id), std::string(id)).first;
  return it->second;
}

std::string Texts::say(std::string_view id,
                       std::initializer_list<std::pair<std::string_view, std::string_view>> args) const {
  const std::string& text = say(id);
  std::string out;
  out.reserve(text.size() + 16);
  for (std::size_t i = 0; i < text.size();) {
    bool replaced = false;
    if (text[i] == '{')
      for (const auto& [name, value] : args)
        if (text.compare(i + 1, name.size(), name) == 0 && i + 1 + name.size() < text.size() &&
            text[i + 1 + name.size()] == '}') {
          out += value;
          i += name.size() + 2;
          replaced = true;
          break;
        }
    if (!replaced) out += text[i++];
  }
  return out;
}

std::string Texts::nameOf(std::string_view code) const {
  auto t = tables_.find(code);
  return t == tables_.end() ? std::string(code) : t->second.name;
}

std::string languageOf(std::string_view preference) {
  std::string lang;
  for (char c : preference) {
    if (c == '-' || c == '_' || c == '.' || c == '@') break;
    if (!std::isalpha(static_cast<unsigned char>(c))) return {};
    lang += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  // ISO 639 codes have two or three letters; "c" and "posix" are no language.
  if (lang.size() < 2 || lang.size() > 3) return {};
  return lang;
}

std::vector<std::string> preferenceList(std::string_view list, char separator) {
  std::vector<std::string> out;
  for (std::size_t at = 0; at < list.size();) {
    const std::size_t end = std::min(list.find(separator, at), list.size());
    if (end > at) out.emplace_back(list.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

std::string pickLanguage(const std::vector<std::string>& preferred, const Texts& texts) {
  for (const std::string& p : preferred)
    if (std::string lang = languageOf(p); !lang.empty() && texts.has(lang)) return lang;
  return std::string(kFallbackLanguage);
}

std::vector<std::string> systemLanguages(const std::function<const char*(const char*)>& env) {
  auto value = [&](const char* name) {
    const char* v = env(name);
    return std::string(v ? v : "");
  };
  std::string locale;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (locale = value(name); !locale.empty()) break;
  if (languageOf(locale).empty()) return {};  // a C locale (or none): English, whatever LANGUAGE says
  std::vector<std::string> out = preferenceList(value("LANGUAGE"), ':');
  out.push_back(locale);
  return out;
}

}  // namespace snack
