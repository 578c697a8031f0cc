#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace snack {

/// One UTF-8 character: its code point and its length in bytes (0: the bytes at that place
/// are no valid UTF-8, being an overlong form, a surrogate, past U+10FFFF or cut short).
struct Utf8Char {
  char32_t code = 0;
  std::size_t length = 0;
};

/// The character that starts at text[i] (i < text.size()).
Utf8Char utf8At(std::string_view text, std::size_t i);

/// Text from outside the game (scene files, scripts, settings, the command line) made safe to
/// print in one message line: control bytes and invalid UTF-8 are escaped (\n, \t, \xNN), and
/// the text is cut after `maxChars` characters with "..." (never inside a UTF-8 character),
/// so a hostile file cannot fill a terminal or split a line.
std::string printable(std::string_view text, std::size_t maxChars = 48);

/// The same, in double quotes (a `"` or `\` inside is escaped too).
std::string inQuotes(std::string_view text, std::size_t maxChars = 48);

/// `text` without the blanks (space, tab, carriage return) around it: how the game's small
/// text formats (stored integers, SVG attributes) read a value.
inline std::string_view trimBlanks(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace snack
