/*
 * Prints the basket's x and each falling item's tag and position, on every sixth engine frame from
 * 2.5 s before a chosen moment of a stage-3 play, for two seeds; it asserts nothing.
 */
#include <gtest/gtest.h>
#include <iostream>
#include "minigame/harness.hpp"
namespace snack {
TEST(ZZDebug, Trace) {
  for (int seed : {186, 200}) {
    test::MiniGameHarness g;
    g.load(3, seed);
    test::SimPlayer p(g.e);
    p.idle(30);
    p.begin();
    double tg = seed == 186 ? 29.25 : 31.15;
    while (g.e.time() < tg + 0.05) {
      p.frame();
      if (g.e.time() > tg - 2.5 && int(g.e.frame()) % 6 == 0) {
        std::cout << g.e.time() << " basket " << g.e.find("basket").position().x;
        for (auto* o : g.items()) std::cout << " | " << o->tag() << " " << o->position().x << "," << o->position().y;
        std::cout << "\n";
      }
    }
    std::cout << "----\n";
  }
}
}
