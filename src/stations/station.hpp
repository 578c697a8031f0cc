#pragma once
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/engine/engine.hpp"
#include "shell/loading_router.hpp"
#include "shell/navigation.hpp"
#include "stations/drag.hpp"

namespace snack {

struct Station;

/// Registers a station's controller type (made with the station's navigation row) and adds
/// the Drag branches of its objects.
using StationRegister = std::function<void(const Station&, BehaviourRegistry&, DragBranches&)>;

/// One station, described in one place: its scene, its controller, how the game reaches and
/// leaves it, and the objects its code needs in that scene.
struct Station {
  std::string scene;       // its scene file and the name every route uses: "Scene1"
  std::string controller;  // its controller's behaviour type name: "mixing_scen1"
  NavTable navigation;     // what its home and back key do; next's part comes from the play order
  SceneRoute route;        // how the loading screen opens its scene
  /// Every object name its code finds, checked against its scene whenever the scene loads.
  /// Objects the code can do without (found with tryFind and skipped) are not listed.
  std::vector<std::string> looksUp;
  StationRegister registerOwn;
};

/// Adds a routine's list of looked-up names to a station's `looksUp`.
template <class Names>
void appendNames(std::vector<std::string>& to, const Names& names) {
  to.insert(to.end(), std::begin(names), std::end(names));
}

/// A controller that only leads on: home, next and the back key of its row.
class StationController : public BehaviourOf<StationController, SceneNavigation> {
 public:
  using BehaviourOf::BehaviourOf;
};

/// A station whose controller has nothing but its navigation row: the controller type
/// `controller` is a StationController with `navigation`, and its code looks up what next does.
Station navigationOnly(std::string scene, std::string controller, SceneRoute route, NavTable navigation);

/// "station 2 (SceneTwo)": how messages name the station at `index` of the play order.
std::string stationLabel(const std::vector<Station>& stations, std::size_t index);

/// The station rows checked against the play order (src/shell/play_order.hpp) and their
/// next filled in from it: a row leaves out where its next leads. A row whose scene the play
/// does not pass through, a station scene of the play no row plays, rows out of the play's
/// order, a row that says itself where its next leads, or a catch-game stage that leads on to
/// no station is a std::logic_error naming what disagrees.
std::vector<Station> inPlayOrder(std::vector<Station> rows);

/// Registers every station of `stations`. A scene or a controller type name given twice, or
/// a controller type name another module already registered, is a std::logic_error naming
/// both; so is a Drag branch name two stations take.
void registerStations(BehaviourRegistry& registry, DragBranches& branches, const std::vector<Station>& stations);

/// The loading route of each station's scene.
SceneRoutes routesOf(const std::vector<Station>& stations);

/// After a load of a station's scene: one warning for each name its code looks up that the
/// scene lacks (inactive objects count, since the code reaches them too), and one when the
/// scene has no controller of the station's type. Scenes of no station pass unchecked.
void warnMissingLookUps(Engine& engine, const std::vector<Station>& stations);

}  // namespace snack
