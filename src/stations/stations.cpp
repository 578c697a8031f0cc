#include "stations/stations.hpp"

#include "stations/station1.hpp"
#include "stations/station2.hpp"
#include "stations/station3.hpp"
#include "stations/station4.hpp"

namespace snack {

std::vector<Station> stationUnits() {
  // Stations 5 and 6 so far only lead on: home, next and the back key.
  return {
      station1(),
      station2(),
      station3(),
      station4(),  // filling: on to the catch game's stage 3
      // Station 5, spiced water.
      navigationOnly("Scene5", "SceneFive", SceneRoute::AtOnce, {.nextSceneName = "Scene6", .backLoads = "Scene4"}),
      // Station 6, assembly. The final screen opens directly, without the loading screen; the
      // plate carried alive into it must not reach station 5 when the back key is used.
      navigationOnly("Scene6", "SceneSix", SceneRoute::WithAdvert,
                     {.nextLoads = "LastScene", .backLoads = "Scene5", .backDestroys = "plates"}),
  };
}

}  // namespace snack
