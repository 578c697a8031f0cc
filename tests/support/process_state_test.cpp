// The fixture starts every test from a fresh process, whatever an earlier test left behind.
#include <gtest/gtest.h>

#include "minigame/catch.hpp"
#include "minigame/minigame.hpp"
#include "shell/game_manager.hpp"
#include "support/headless.hpp"

namespace snack {
namespace {

// What a finished play leaves in the process: every field away from a fresh process's value.
void leftByAnEarlierPlay() {
  GameManager& g = GameManager::Instance();
  g.check = true;
  g.b_isRateCall = true;
  g.tool = g.fr = g.lmo = g.bl = g.p = 4;
  g.Sceconds = 3;
  g.Scene_name = "LastScene";
  minigame::timer = 12.5f;
  minigame::mints = 1;
  coinmove::j = 14;
}

void expectFresh() {
  const GameManager& g = GameManager::Instance();
  EXPECT_FALSE(g.check);
  EXPECT_FALSE(g.b_isRateCall);
  EXPECT_EQ(g.tool + g.fr + g.lmo + g.bl + g.p, 0);
  EXPECT_EQ(g.Sceconds, 0);
  EXPECT_EQ(g.Scene_name, std::nullopt);
  EXPECT_EQ(minigame::timer, 0.0f);
  EXPECT_EQ(minigame::mints, 0);
  EXPECT_EQ(coinmove::j, 0);
  EXPECT_EQ(minigame::instance(), nullptr);
}

TEST(ProcessState, MakingTheFixtureStartsFromAFreshProcess) {
  {
    test::Headless earlier;
    earlier.loadScene("MiniGame");
    earlier.frame();
    ASSERT_NE(minigame::instance(), nullptr);
    leftByAnEarlierPlay();
  }
  test::Headless h;
  expectFresh();
}

TEST(ProcessState, AFixtureWithoutAnEngineResetsTheSameWay) {
  leftByAnEarlierPlay();
  test::resetProcessState();
  expectFresh();
}

}  // namespace
}  // namespace snack
