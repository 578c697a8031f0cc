#pragma once
#include <nlohmann/json_fwd.hpp>
#include <vector>

#include "ads/ad_network.hpp"

namespace snack {

/// One ordered list of ad networks taking turns, one per request, with a failover network
/// for a turn that cannot show. Where it is and how many turns have passed is run state:
/// every process starts at the first network with its first request still ahead.
class AdSequence {
 public:
  std::vector<AdNetwork> adSequence;
  AdNetwork failOver = AdNetwork::EMPTY;
  bool skipFirst = true;  // the first request of a run shows nothing

  /// Whether no request has been seen yet; clears that in the same call.
  bool IsFirst();
  int Count() const { return count; }
  void Count(int value) { count = value; }

 private:
  int count = 0;
  bool isFirst = true;
};

/// Reads the scene data of the ad sequences: a list of
/// { "adSequence": ["NIMBOADS", ...], "failOver": "EMPTY", "skipFirst": true }.
/// Throws DataError naming the place inside the list and what was expected.
std::vector<AdSequence> readAdSequences(const nlohmann::json& j);

}  // namespace snack
