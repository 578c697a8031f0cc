#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace snack {

class Engine;

/// What a script's `dump` prints: the time, the scene, the game state and every live object
/// in creation order. Floats are rounded (time to 3 decimals, the rest to 4) so the line
/// reads the same on every machine.
nlohmann::ordered_json dumpJson(const Engine& engine);
/// "DUMP {json}" on one line, without a newline.
std::string dumpLine(const Engine& engine);

}  // namespace snack
