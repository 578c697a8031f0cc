#pragma once
// Which font draws each part of a text: runs of one script each, the digits, spaces and
// punctuation going with the letters around them, so that each run is shaped whole.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace snack {

/// The scripts the game has a font of their own for. Latin stands for every script the main
/// font draws (and for whatever no font draws: it shows as the main font's box).
enum class TextScript : std::uint8_t { Latin, Devanagari, Bengali };
inline constexpr std::size_t kTextScripts = 3;

/// The script's name in messages.
const char* scriptName(TextScript s);
/// Its ISO 15924 tag, as the shaper takes it: "Latn", "Deva", "Beng".
const char* scriptTag(TextScript s);

/// The script of a letter; none for what goes with its neighbours (digits, spaces,
/// punctuation and symbols, the dandas both Indic scripts use, joiners, combining accents).
std::optional<TextScript> scriptOf(char32_t code);

/// Bytes [begin, end) of a text, drawn by one script's font.
struct TextRun {
  std::size_t begin = 0, end = 0;
  TextScript script = TextScript::Latin;
  bool operator==(const TextRun&) const = default;
};

/// Whether a script's font draws a code point (false too when there is no such font).
using FontProvides = std::function<bool(TextScript, char32_t)>;

/// One line of text cut into runs. A character that goes with its neighbours goes with the
/// character before it, else with the letter after it, in the first of their fonts that has it;
/// else in the main font (Latin), or in any font that has it. A letter whose own font lacks
/// it goes to the main font, and so do bytes that are no valid UTF-8 (drawn as a box each).
/// Empty text: no runs.
std::vector<TextRun> textRuns(std::string_view line, const FontProvides& provides);

/// Whether the text has no character of the scripts with fonts of their own: the main font
/// draws it all in one run. Cheap: most texts are found so by one scan for two byte values.
bool onlyMainScript(std::string_view text);

}  // namespace snack
