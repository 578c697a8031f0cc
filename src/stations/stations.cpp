#include "stations/stations.hpp"

#include "stations/station1.hpp"
#include "stations/station2.hpp"
#include "stations/station3.hpp"
#include "stations/station4.hpp"
#include "stations/station5.hpp"

namespace snack {

std::vector<Station> stationUnits() {
  // Station 6 so far only leads on: home, next and the back key.
  return {
      station1(),
      station2(),
      station3(),
      station4(),  // filling: on to the catch game's stage 3
      station5(),  // spiced water: on to station 6, no catch game between
      // Station 6, assembly. The final screen opens directly, without the loading screen; the
      // plate carried alive into it must not reach station 5 when the back key is used.
      navigationOnly("Scene6", "SceneSix", SceneRoute::WithAdvert,
                     {.nextLoads = "LastScene", .backLoads = "Scene5", .backDestroys = "plates"}),
  };
}

}  // namespace snack
