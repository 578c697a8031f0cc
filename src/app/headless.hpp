#pragma once
#include <iostream>

#include "app/options.hpp"

namespace snack {

/// Runs the game without a window: log lines, events and DUMP lines go to `out`, problems
/// that stop the run to `err`. Returns the exit status: 0 done, 1 the game cannot start
/// (a broken scene file), 2 a bad command line or script.
int runHeadless(const Options& options, std::ostream& out = std::cout, std::ostream& err = std::cerr);

}  // namespace snack
