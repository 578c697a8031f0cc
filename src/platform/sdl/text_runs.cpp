#include "platform/sdl/text_runs.hpp"

#include <algorithm>

#include "platform/core/printable.hpp"

namespace snack {

namespace {

struct ScriptNames {
  const char* name;
  const char* tag;
};
// In TextScript's order.
constexpr ScriptNames kScriptNames[kTextScripts] = {{"Latin", "Latn"}, {"Devanagari", "Deva"}, {"Bengali", "Beng"}};

}  // namespace

const char* scriptName(TextScript s) { return kScriptNames[static_cast<std::size_t>(s)].name; }
const char* scriptTag(TextScript s) { return kScriptNames[static_cast<std::size_t>(s)].tag; }

std::optional<TextScript> scriptOf(char32_t c) {
  if (c < 0x80) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return TextScript::Latin;
    return std::nullopt;
  }
  if (c < 0xC0) {
    if (c == 0xAA || c == 0xB5 || c == 0xBA) return TextScript::Latin;  // ª µ º are letters
    return std::nullopt;
  }
  if (c == 0xD7 || c == 0xF7) return std::nullopt;  // × ÷
  if (c >= 0x300 && c < 0x370) return std::nullopt;  // combining accents
  if (c >= 0x900 && c < 0x980) {
    if (c == 0x964 || c == 0x965) return std::nullopt;  // the dandas end Bengali sentences too
    return TextScript::Devanagari;
  }
  if (c >= 0x980 && c < 0xA00) return TextScript::Bengali;
  if (c >= 0xA8E0 && c < 0xA900) return TextScript::Devanagari;  // Devanagari Extended
  if (c >= 0x1CD0 && c < 0x1D00) return std::nullopt;  // Vedic signs, shared
  // General punctuation (dashes, quotes, the joiners that steer Indic shaping), currency,
  // symbols and shapes (the dotted circle), variation selectors, the zero-width no-break space.
  if ((c >= 0x2000 && c < 0x2070) || (c >= 0x20A0 && c < 0x20D0) || (c >= 0x2100 && c < 0x2C00) ||
      (c >= 0xFE00 && c < 0xFE10) || c == 0xFEFF)
    return std::nullopt;
  return TextScript::Latin;
}

std::vector<TextRun> textRuns(std::string_view line, const FontProvides& provides) {
  struct Char {
    std::size_t at;
    char32_t code;
    std::optional<TextScript> own;
    TextScript script;
  };
  std::vector<Char> chars;
  chars.reserve(line.size());
  for (std::size_t i = 0; i < line.size();) {
    const Utf8Char u = utf8At(line, i);
    if (u.length == 0) {
      chars.push_back({i, 0xFFFD, TextScript::Latin, TextScript::Latin});
      ++i;
    } else {
      chars.push_back({i, u.code, scriptOf(u.code), TextScript::Latin});
      i += u.length;
    }
  }
  // A neutral goes with the character before it, else with the letter after it, in the first
  // of their fonts that has it; else in the main font, or in any font that has it (a danda
  // after a Latin word).
  std::vector<std::optional<TextScript>> after(chars.size());
  std::optional<TextScript> next;
  for (std::size_t k = chars.size(); k-- > 0;) {
    if (chars[k].own) next = chars[k].own;
    after[k] = next;
  }
  for (std::size_t k = 0; k < chars.size(); ++k) {
    Char& c = chars[k];
    if (c.own) {
      c.script = *c.own == TextScript::Latin || provides(*c.own, c.code) ? *c.own : TextScript::Latin;
      continue;
    }
    const std::optional<TextScript> before = k > 0 ? std::optional(chars[k - 1].script) : std::nullopt;
    if (c.code < 0x20) {  // a line break or a tab: the font library's to lay out, no font's to draw
      c.script = before.value_or(after[k].value_or(TextScript::Latin));
      continue;
    }
    c.script = TextScript::Latin;
    const std::optional<TextScript> tries[] = {before, after[k], TextScript::Latin, TextScript::Devanagari,
                                               TextScript::Bengali};
    for (const auto& t : tries) {
      if (t && provides(*t, c.code)) {
        c.script = *t;
        break;
      }
    }
  }

  std::vector<TextRun> runs;
  for (std::size_t k = 0; k < chars.size(); ++k) {
    const std::size_t end = k + 1 < chars.size() ? chars[k + 1].at : line.size();
    if (!runs.empty() && runs.back().script == chars[k].script)
      runs.back().end = end;
    else
      runs.push_back({chars[k].at, end, chars[k].script});
  }
  return runs;
}

bool onlyMainScript(std::string_view text) {
  // Every character of the Indic blocks is three bytes long, led by 0xE0 (U+0900..U+09FF)
  // or 0xEA (U+A8E0..U+A8FF).
  for (std::size_t i = text.find_first_of("\xE0\xEA"); i != std::string_view::npos;
       i = text.find_first_of("\xE0\xEA", i + 1)) {
    const char32_t c = utf8At(text, i).code;
    if ((c >= 0x900 && c < 0xA00) || (c >= 0xA8E0 && c < 0xA900)) return false;
  }
  return true;
}

}  // namespace snack
