#include "stations/station.hpp"

#include <map>
#include <stdexcept>
#include <string_view>
#include <unordered_set>

#include "platform/core/printable.hpp"
#include "shell/play_order.hpp"

namespace snack {

Station navigationOnly(std::string scene, std::string controller, SceneRoute route, NavTable navigation) {
  const auto& next = SceneNavigation::kNextLooksUp;
  return {.scene = std::move(scene),
          .controller = std::move(controller),
          .navigation = std::move(navigation),
          .route = route,
          .looksUp = {next.begin(), next.end()},
          .registerOwn = [](const Station& s, BehaviourRegistry& registry, DragBranches&) {
            // Name and row are read from the Station passed in, as the parameters were moved from
            // above. The factory copies the row, so it does not depend on that Station living on.
            auto t = registry.add<StationController>(
                s.controller, [nav = s.navigation] { return std::make_shared<StationController>(nav); });
            withNavigation(t);
          }};
}

// `index` counts from 0 and the label from 1: index 1 gives "station 2 (...)". An index past the
// end throws std::out_of_range.
std::string stationLabel(const std::vector<Station>& stations, std::size_t index) {
  return "station " + std::to_string(index + 1) + " (" + stations.at(index).controller + ")";
}

std::vector<Station> inPlayOrder(std::vector<Station> rows) {
  const std::string where = " (the play order, kPlayOrder in src/shell/play_order.hpp)";
  std::vector<std::string> played;
  for (const PlayStep& step : kPlayOrder)
    if (isStationStep(step)) played.push_back(step.scene);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Station& s = rows[i];
    const PlayStep* step = stepOf(s.scene, 0);
    if (!step || !isStationStep(*step))
      throw std::logic_error(stationLabel(rows, i) + " plays \"" + s.scene + "\", which the play does not pass through" +
                             where + ": add it there, between the scenes it comes between");
    if (i >= played.size() || played[i] != s.scene)
      throw std::logic_error(stationLabel(rows, i) + " plays \"" + s.scene + "\", but station " + std::to_string(i + 1) +
                             " of the play is \"" + (i < played.size() ? played[i] : "none") + "\"" + where +
                             ": list the rows in play order");
  }
  if (played.size() > rows.size())
    throw std::logic_error("the play passes through \"" + played[rows.size()] + "\"" + where +
                           ", which no station row plays");
  for (const PlayStep& step : kPlayOrder) {
    if (step.scene != std::string(kCatchGame)) continue;
    const PlayStep* after = stepAfter(step.scene, step.stage);
    if (!after || !isStationStep(*after))
      throw std::logic_error("the catch game's stage " + std::to_string(step.stage) + " leads on to " +
                             (after ? "\"" + std::string(after->scene) + "\"" : std::string("nothing")) + where +
                             ", which is no station");
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    try {
      rows[i].navigation = leadingOn(rows[i].scene, std::move(rows[i].navigation));
    } catch (const std::logic_error& e) {
      throw std::logic_error(stationLabel(rows, i) + ": " + e.what());
    }
  }
  return rows;
}

void registerStations(BehaviourRegistry& registry, DragBranches& branches, const std::vector<Station>& stations) {
  // Every check runs before anything is registered, so a clash names both sides and no
  // second registration silently replaces the first.
  std::map<std::string, std::size_t> scenes, controllers;
  for (std::size_t i = 0; i < stations.size(); ++i) {
    const Station& s = stations[i];
    // try_emplace keeps the first entry, so on a clash `it->second` is the earlier row: rows 0 and
    // 3 sharing a scene are reported as stations 1 and 4.
    if (auto [it, added] = scenes.try_emplace(s.scene, i); !added)
      throw std::logic_error("the scene \"" + s.scene + "\" is given to " + stationLabel(stations, it->second) +
                             " and again to " + stationLabel(stations, i));
    if (auto [it, added] = controllers.try_emplace(s.controller, i); !added)
      throw std::logic_error("the controller type \"" + s.controller + "\" is registered by " +
                             stationLabel(stations, it->second) + " and again by " + stationLabel(stations, i));
    if (registry.find(s.controller))
      throw std::logic_error("the controller type \"" + s.controller + "\" of " + stationLabel(stations, i) +
                             " is already a behaviour type of the game");
    // Calling an empty function in the loop below would throw only after earlier rows had
    // registered.
    if (!s.registerOwn) throw std::logic_error(stationLabel(stations, i) + " has no register function");
  }
  // Drag branch names are not compared above; they first meet here, as the rows add them to the
  // shared `branches`.
  for (const Station& s : stations) s.registerOwn(s, registry, branches);
}

SceneRoutes routesOf(const std::vector<Station>& stations) {
  SceneRoutes routes;
  for (std::size_t i = 0; i < stations.size(); ++i)
    routes.add(stations[i].scene, stations[i].route, stationLabel(stations, i));
  return routes;
}

void warnMissingLookUps(Engine& e, const std::vector<Station>& stations) {
  for (std::size_t i = 0; i < stations.size(); ++i) {
    const Station& s = stations[i];
    if (s.scene != e.sceneName()) continue;
    // One walk over the objects, active or not, kept-alive ones included: whatever the code
    // can reach once it activates it.
    std::unordered_set<std::string_view> present;
    bool controller = false;
    e.forEachObject([&](const GameObject& o) {
      present.insert(o.name());
      for (const auto& c : o.components())
        if (auto* b = dynamic_cast<const Behaviour*>(c.get()); b && b->typeName() == s.controller) controller = true;
    });
    const std::string station = "station " + std::to_string(i + 1);
    if (!controller) e.warn(s.scene + ": no " + s.controller + " behaviour, the controller of " + station);
    std::unordered_set<std::string_view> warned;  // a name two routines share is one line
    for (const std::string& name : s.looksUp)
      if (!present.count(name) && warned.insert(name).second)
        e.warn(s.scene + ": no object named " + inQuotes(name) + ", which the code of " + station + " looks up");
    // registerStations() refuses a scene given twice, so no later row can match.
    return;
  }
}

}  // namespace snack
