#include "ads/ad_sequence.hpp"

#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "platform/core/behaviour.hpp"
#include "platform/core/errors.hpp"

namespace snack {

bool AdSequence::IsFirst() { return std::exchange(isFirst, false); }

namespace {

std::string got(const nlohmann::json& j) {
  std::string s = j.dump();
  if (s.size() > 40) s = s.substr(0, 37) + "...";
  return ", got " + s;
}

AdNetwork readNetwork(const nlohmann::json& j, const std::string& place) {
  if (j.is_string())
    if (auto n = parseAdNetwork(j.get<std::string>())) return *n;
  throw DataError(place + ": expected an ad network (" + std::string(adNetworkNames()) + ")" + got(j));
}

}  // namespace

std::vector<AdSequence> readAdSequences(const nlohmann::json& j) {
  if (!j.is_array()) throw DataError("expected a list of ad sequences" + got(j));
  std::vector<AdSequence> out;
  for (std::size_t i = 0; i < j.size(); ++i) {
    const nlohmann::json& s = j[i];
    // Appended, not `"/" + std::to_string(i)`: that form trips a false -Wrestrict in GCC 12 at -O3.
    std::string at(1, '/');
    at += std::to_string(i);
    if (!s.is_object()) throw DataError(at + ": expected an ad sequence object" + got(s));
    AdSequence seq;
    bool hasNetworks = false;
    for (const auto& [key, v] : s.items()) {
      const std::string place = at + "/" + key;
      if (key == "adSequence") {
        if (!v.is_array() || v.empty())
          throw DataError(place + ": expected a list of one ad network or more" + got(v));
        for (std::size_t k = 0; k < v.size(); ++k)
          seq.adSequence.push_back(readNetwork(v[k], place + "/" + std::to_string(k)));
        hasNetworks = true;
      } else if (key == "failOver") {
        seq.failOver = readNetwork(v, place);
      } else if (key == "skipFirst") {
        try {
          fieldparse::read(v, seq.skipFirst);
        } catch (const DataError& e) {
          throw DataError(place + ": " + e.what());
        }
      } else {
        throw DataError(place + ": unknown key \"" + key +
                        "\" (known keys: adSequence, failOver, skipFirst)");
      }
    }
    // A sequence without networks has no turn to take: every request would index nothing.
    if (!hasNetworks) throw DataError(at + ": missing key \"adSequence\"");
    out.push_back(std::move(seq));
  }
  return out;
}

}  // namespace snack
