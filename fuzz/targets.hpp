// The fuzzed file readers: one function per reader, fed arbitrary bytes. The libFuzzer
// programs (fuzz/fuzz_*.cpp) and the regression test (tests/fuzz) call the same functions.
// A documented error (DataError, ScriptError) is a normal outcome; a broken promise aborts
// with a line on stderr, and any other exception is left to escape as the fault it is.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace snack::fuzz {

/// A scene file: SceneLoader::parseText with the game's registry and asset catalogue.
int sceneReader(const std::uint8_t* data, std::size_t size);
/// prefs.txt of these bytes in a scratch data folder, read, some keys read and written.
int storedInts(const std::uint8_t* data, std::size_t size);
/// An input script: parseScript.
int inputScript(const std::uint8_t* data, std::size_t size);
/// The web-address check: the first byte picks storeHost, privacyHost or socialPage1, the
/// rest up to a line break is the value, what follows a line break the package id.
int webAddress(const std::uint8_t* data, std::size_t size);

/// Art read before decoding: these bytes as a PNG header, as an SVG's root (its size), and
/// as an SVG narrowed for a crop.
int artFile(const std::uint8_t* data, std::size_t size);

/// A language table: Texts::addTable of these bytes beside the shipped English one, then every
/// id said with its placeholders filled.
int languageTable(const std::uint8_t* data, std::size_t size);

/// Each target by the name the fuzz script, the seed folders and fuzz/regressions use.
struct Target {
  std::string_view name;
  int (*run)(const std::uint8_t*, std::size_t);
};
inline constexpr Target kTargets[] = {
    {"scene", sceneReader}, {"stored_ints", storedInts}, {"script", inputScript}, {"web_address", webAddress},
    {"art", artFile}, {"texts", languageTable}};

}  // namespace snack::fuzz
