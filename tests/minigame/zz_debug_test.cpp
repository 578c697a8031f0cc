#include <gtest/gtest.h>
#include <iostream>
#include "minigame/harness.hpp"
namespace snack {
TEST(ZZDebug, Stage3Failures) {
  for (int seed = 1; seed <= 60; ++seed) {
    test::MiniGameHarness g;
    g.load(3, seed);
    test::SimPlayer p(g.e);
    p.idle(30);
    p.begin();
    bool ok = p.play(135);
    if (ok) continue;
    int toys = 0, ghosts = 0;
    for (auto& l : g.h.lines()) { if (l.text == "collisiontoy") ++toys; if (l.text == "collisionghose") { ++ghosts; std::cout << "  ghost at " << l.time << "\n"; } }
    std::cout << "seed " << seed << " toys " << toys << " ghosts " << ghosts << " text " << g.text("text") << " timer " << minigame::timer << "\n";
  }
}
}
