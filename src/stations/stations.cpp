#include "stations/stations.hpp"

#include "stations/station1.hpp"
#include "stations/station2.hpp"
#include "stations/station3.hpp"
#include "stations/station4.hpp"
#include "stations/station5.hpp"
#include "stations/station6.hpp"

namespace snack {

std::vector<Station> stationUnits() {
  return {
      station1(),
      station2(),
      station3(),
      station4(),  // filling: on to the catch game's stage 3
      station5(),  // spiced water: on to station 6, no catch game between
      station6(),  // assembly: on to the final screen directly
  };
}

}  // namespace snack
