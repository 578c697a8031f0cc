#pragma once
// What outlives every engine in the process: the game state and the class-wide fields (the catch
// game's, station 6's tap counter). Each fixture starts from a fresh process's values, so tests pass
// alone and in any order.

namespace snack::test {

/// Puts every process-wide value back as a fresh process has it. The headless fixture calls it
/// when it is made; a fixture without one calls it itself.
void resetProcessState();

}  // namespace snack::test
