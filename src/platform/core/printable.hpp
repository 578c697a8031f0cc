#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace snack {

/// Text from outside the game (scene files, scripts, settings, the command line) made safe to
/// print in one message line: control bytes and invalid UTF-8 are escaped (\n, \t, \xNN), and
/// the text is cut after `maxChars` characters with "..." (never inside a UTF-8 character),
/// so a hostile file cannot fill a terminal or split a line.
std::string printable(std::string_view text, std::size_t maxChars = 48);

/// The same, in double quotes (a `"` or `\` inside is escaped too).
std::string inQuotes(std::string_view text, std::size_t maxChars = 48);

}  // namespace snack
