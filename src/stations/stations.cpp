#include "stations/stations.hpp"

#include "stations/station1.hpp"
#include "stations/station2.hpp"
#include "stations/station3.hpp"
#include "stations/station4.hpp"
#include "stations/station5.hpp"
#include "stations/station6.hpp"

namespace snack {

std::vector<Station> stationRows() {
  return {
      station1(),
      station2(),
      station3(),
      station4(),
      station5(),
      station6(),
  };
}

// Where each leads on to is the play order's (src/shell/play_order.hpp), not the row's.
std::vector<Station> stationUnits() { return inPlayOrder(stationRows()); }

}  // namespace snack
