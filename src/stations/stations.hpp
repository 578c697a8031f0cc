#pragma once
#include <vector>

#include "stations/station.hpp"

namespace snack {

/// Every station of the game, in play order: the one table registration, the loading routes
/// and the scene checks read.
std::vector<Station> stationUnits();

/// The same rows as written, before the play order has checked them and filled in their next.
std::vector<Station> stationRows();

}  // namespace snack
