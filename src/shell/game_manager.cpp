/*
 * Holds the one game-state record and gives access to it by field name. fieldsAsJson turns the
 * fields into JSON text and set parses text back into a single field, both working on
 * GameManager::Instance(). The two functions list the names separately, so a new field needs a
 * line in each.
 */
#include "shell/game_manager.hpp"

#include <charconv>

#include <nlohmann/json.hpp>

#include "platform/core/printable.hpp"

namespace snack {

GameManager& GameManager::Instance() {
  static GameManager instance;
  return instance;
}

std::vector<std::pair<std::string, std::string>> GameStateBinding::fieldsAsJson() const {
  const GameManager& g = GameManager::Instance();
  auto b = [](bool v) { return std::string(v ? "true" : "false"); };
  auto i = [](int v) { return std::to_string(v); };
  // Scene_name goes through dump() for its quotes and escapes; an unset one becomes a bare null,
  // which differs from an empty name.
  return {{"check", b(g.check)},
          {"b_isRateCall", b(g.b_isRateCall)},
          {"tool", i(g.tool)},
          {"fr", i(g.fr)},
          {"lmo", i(g.lmo)},
          {"bl", i(g.bl)},
          {"p", i(g.p)},
          {"Sceconds", i(g.Sceconds)},
          {"Scene_name", g.Scene_name ? nlohmann::json(*g.Scene_name).dump() : "null"}};
}

std::string GameStateBinding::set(const std::string& field, const std::string& value) {
  GameManager& g = GameManager::Instance();
  auto asInt = [&](int& out) -> std::string {
    int v = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
    // Both checks are needed: "12x" parses as 12 without an error but ends early, while empty or
    // overflowing text sets ec. A refused value leaves the field as it was.
    if (ec != std::errc() || end != value.data() + value.size())
      return "game-state field " + field + " takes an integer, got " + inQuotes(value);
    out = v;
    return {};
  };
  auto asBool = [&](bool& out) -> std::string {
    if (value == "true" || value == "1") out = true;
    else if (value == "false" || value == "0") out = false;
    else return "game-state field " + field + " takes true or false, got " + inQuotes(value);
    return {};
  };
  if (field == "check") return asBool(g.check);
  if (field == "b_isRateCall") return asBool(g.b_isRateCall);
  if (field == "tool") return asInt(g.tool);
  if (field == "fr") return asInt(g.fr);
  if (field == "lmo") return asInt(g.lmo);
  if (field == "bl") return asInt(g.bl);
  if (field == "p") return asInt(g.p);
  if (field == "Sceconds") return asInt(g.Sceconds);
  if (field == "Scene_name") {
    g.Scene_name = value;
    return {};
  }
  return "unknown game-state field " + printable(field);
}

}  // namespace snack
