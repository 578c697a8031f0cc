/*
 * Writes a JSON value as short message text: a recursive walk adds pieces until a byte budget is
 * passed, then printable makes the final cut.
 */
#include "platform/core/json_text.hpp"

#include <nlohmann/json.hpp>

#include "platform/core/printable.hpp"

namespace snack {

namespace {

using json = nlohmann::json;

// Appends the JSON text of `j` until `out` holds more than `budget` bytes.
void appendBrief(const json& j, std::string& out, std::size_t budget) {
  if (out.size() > budget) return;
  switch (j.type()) {
    case json::value_t::array: {
      out += '[';
      bool first = true;
      for (auto& v : j) {
        // Checked before each element, so a huge list costs only the few that fit; stopping here
        // leaves out its closing bracket.
        if (out.size() > budget) return;
        if (!first) out += ',';
        first = false;
        appendBrief(v, out, budget);
      }
      out += ']';
      break;
    }
    case json::value_t::object: {
      out += '{';
      bool first = true;
      for (auto& [k, v] : j.items()) {
        if (out.size() > budget) return;
        if (!first) out += ',';
        first = false;
        out += inQuotes(k, budget) + ':';
        appendBrief(v, out, budget);
      }
      out += '}';
      break;
    }
    case json::value_t::string:
      out += inQuotes(j.get_ref<const std::string&>(), budget);
      break;
    default:
      out += j.dump();  // numbers, true, false, null: short
  }
}

}  // namespace

std::string briefJson(const json& j, std::size_t maxChars) {
  std::string text;
  // With maxChars 40 the walk stops past 48 bytes, so a value cut short still reaches printable
  // longer than the limit.
  appendBrief(j, text, maxChars + 8);
  return printable(text, maxChars);
}

}  // namespace snack
