#include "ads/ad_sequence.hpp"

#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "platform/core/errors.hpp"
#include "platform/core/json_check.hpp"

namespace snack {

bool AdSequence::IsFirst() { return std::exchange(isFirst, false); }

namespace {

using jsoncheck::got;
using jsoncheck::step;

constexpr const char* kKeys[] = {"adSequence", "failOver", "skipFirst"};

AdNetwork readNetwork(const jsoncheck::Checker& check, const nlohmann::json& j, const std::string& place) {
  if (j.is_string())
    if (auto n = parseAdNetwork(j.get<std::string>())) return *n;
  check.fail(place, "expected an ad network (" + std::string(adNetworkNames()) + ")" + got(j));
}

}  // namespace

std::vector<AdSequence> readAdSequences(const nlohmann::json& j) {
  if (!j.is_array()) throw DataError("expected a list of ad sequences" + got(j));
  // Places inside the field's value: the scene reader puts the field's own place first.
  const jsoncheck::Checker check("");
  std::vector<AdSequence> out;
  for (std::size_t i = 0; i < j.size(); ++i) {
    const nlohmann::json& s = j[i];
    const std::string at = step(i);
    if (!s.is_object()) check.fail(at, "expected an ad sequence object" + got(s));
    AdSequence seq;
    bool hasNetworks = false;
    for (const auto& [key, v] : s.items()) {
      const std::string place = at + step(key);
      if (key == "adSequence") {
        if (!v.is_array() || v.empty()) check.fail(place, "expected a list of one ad network or more" + got(v));
        for (std::size_t k = 0; k < v.size(); ++k) seq.adSequence.push_back(readNetwork(check, v[k], place + step(k)));
        hasNetworks = true;
      } else if (key == "failOver") {
        seq.failOver = readNetwork(check, v, place);
      } else if (key == "skipFirst") {
        check.value(v, place, seq.skipFirst);
      } else {
        // Three keys, all in the one line an author writes: the list says more than a guess.
        check.fail(place, jsoncheck::unknownKey(key, kKeys, jsoncheck::KeyHint::List));
      }
    }
    // A sequence without networks has no turn to take: every request would index nothing.
    if (!hasNetworks) check.fail(at, "missing key \"adSequence\"");
    out.push_back(std::move(seq));
  }
  return out;
}

}  // namespace snack
