#pragma once
// Whether SDL's GL renderer would draw on the CPU here, asked without loading a GL driver into
// the game: in a child process, its answer kept in the data folder for the next start.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace snack {

/// The file in the data folder that keeps the answer.
inline constexpr const char* kGlProbeFile = "gl-probe.txt";

/// Asks in a child process, which opens its own connection to the display: call before this
/// process opens it. Empty when the child cannot tell (no display, a display that does not
/// answer within seconds).
std::optional<bool> askGlInAChild();

/// What the answer depends on: SDL's version, the display, the variables that steer Mesa's and
/// GLVND's choice of driver, and the GL libraries' paths, sizes and times of change.
std::string glProbeKey();

/// The child's answer for `key`, read from `cacheFile` when it holds one for that key; else
/// `probe` is asked and a clear answer written there for the next start (a file that cannot
/// be read or holds another key is made anew; one that cannot be written is left). The file is
/// data only: two lines, the key and "y" or "n". An empty `cacheFile` keeps nothing.
std::optional<bool> cachedGlAnswer(const std::filesystem::path& cacheFile, const std::string& key,
                                   const std::function<std::optional<bool>()>& probe);

/// Writes `answer` for `key` (when the game learnt better than the file said).
void storeGlAnswer(const std::filesystem::path& cacheFile, const std::string& key, bool answer);

}  // namespace snack
