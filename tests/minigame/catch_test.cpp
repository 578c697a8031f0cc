// Catching: the basket follows the finger along its strip; a toy in the basket becomes a coin
// that flies to the counter and is counted (and stored) on arrival; a ghost ends the play; a coin
// still flying when the play ends counts and may pass it; items that fall past are removed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "minigame/catch.hpp"
#include "minigame/harness.hpp"

namespace snack {
namespace {

using test::MiniGameHarness;
using test::near;
using Lines = std::vector<std::string>;

constexpr double kFrame = 1.0 / 60.0;

int count(const MiniGameHarness& g, const std::string& line) {
  int n = 0;
  for (const auto& t : g.h.texts()) n += t == line;
  return n;
}

std::vector<GameObject*> coins(const MiniGameHarness& g) {
  std::vector<GameObject*> out;
  for (GameObject* o : g.e.objects())
    if (o->name() == "flying_coin (Clone)") out.push_back(o);
  return out;
}

// --- the basket ----------------------------------------------------------------------------

TEST(Basket, FollowsTheFingerAlongItsStripOnly) {
  struct Row {
    Vec3 to;        // where the finger goes from the basket's centre
    Vec3 expected;  // where the basket is then
  };
  const Row rows[] = {
      {{-5, -2.81f}, {-1.8f, -2.81f}},  // far left: stops at its left end
      {{5, 0}, {1.8f, -2.81f}},         // far right and up: its right end, on its line
      {{0.5f, 3}, {0.5f, -2.81f}},       // up the screen: stays on the bottom line
      {{-1, -4.5f}, {-1, -2.81f}},       // down: the same
      {{1.8f, -2.81f}, {1.8f, -2.81f}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.to.x) + ", " + std::to_string(r.to.y));
    MiniGameHarness g;
    g.load(1);
    g.h.frame();
    g.h.drag("basket", r.to, 0.5, false);
    EXPECT_TRUE(near(g.h.pos("basket"), r.expected));
    g.h.release();
    EXPECT_TRUE(near(g.h.pos("basket"), r.expected));  // let go: it stays
  }
}

TEST(Basket, ANewPressTakesANewOffsetSoTheBasketDoesNotJump) {
  MiniGameHarness g;
  g.load(1);
  g.h.frame();
  auto& basket = g.h.obj("basket");
  auto& drag = static_cast<drage_basket&>(g.e.behaviourOf(basket, "drage_basket"));
  int downs = 0, moves = 0, ups = 0;
  drag.ActionDownEvent.add(&downs, [&] { ++downs; });
  drag.ActionMoveEvent.add(&moves, [&] { ++moves; });
  drag.ActionUpEvent.add(&ups, [&] { ++ups; });
  g.e.setSystemPointerVisible(false);

  g.h.press(Vec3{0.5f, -2.5f});  // right of the centre and above it
  EXPECT_TRUE(g.e.systemPointerVisible());
  EXPECT_TRUE(near(drag.offset, {-0.5f, -0.31f, 0}, 1e-3f));
  g.h.move({1.0f, -2.5f});
  EXPECT_TRUE(near(basket.position(), {0.5f, -2.81f, 0}, 1e-3f));
  g.e.setSystemPointerVisible(false);
  g.h.release();
  EXPECT_TRUE(g.e.systemPointerVisible());
  EXPECT_TRUE(near(basket.position(), {0.5f, -2.81f, 0}, 1e-3f));

  // Taken hold of at another spot: it stays put until the finger moves, then moves with it.
  g.h.press(Vec3{0.2f, -3.0f});
  g.h.frame(3);
  EXPECT_TRUE(near(basket.position(), {0.5f, -2.81f, 0}, 1e-3f));
  g.h.move({0.4f, -3.0f});
  EXPECT_TRUE(near(basket.position(), {0.7f, -2.81f, 0}, 1e-3f));
  g.h.release();
  EXPECT_EQ(downs, 2);
  EXPECT_EQ(moves, 5);  // one per frame held after each press: 1, then 3 + 1
  EXPECT_EQ(ups, 2);
}

TEST(Basket, OnAnObjectOfAnotherNameTheFollowIsNotClamped) {
  MiniGameHarness g;
  g.load(1);
  g.h.frame();
  GameObject& cup = g.e.create("cup");
  cup.setPosition({0, 1, 0});
  cup.add<BoxCollider>()->setSize({1, 1, 0});
  g.e.attach(cup, "drage_basket");
  g.h.frame();
  g.h.drag("cup", Vec3{-2.5f, 3.5f}, 0.3, false);
  EXPECT_TRUE(near(cup.position(), {-2.5f, 3.5f, 0}, 1e-3f));
}

TEST(Basket, WhenThePlayEndsItCanNoLongerBeMoved) {
  MiniGameHarness g;
  g.startPlay(1);
  g.h.seconds(1);
  g.dropIntoBasket("ghost");
  g.h.frame();
  ASSERT_TRUE(g.shown("Adspanel1"));
  g.h.drag("basket", Vec3{1, -2.81f});
  EXPECT_TRUE(near(g.h.pos("basket"), {0, -2.81f, 0}));
}

// --- toys, coins and the count ---------------------------------------------------------------

TEST(Catch, AToyInTheBasketBecomesACoinThatIsCountedWhenItReachesTheCounter) {
  MiniGameHarness g;
  g.startPlay(1);
  g.h.prefs().set("coin", 20);  // the last play's count
  GameObject& toy = g.dropIntoBasket("toy_duck");
  const ObjectRef caught = &toy;
  g.h.frame();
  EXPECT_EQ(g.h.texts().back(), "collisiontoy");
  EXPECT_FALSE(caught);  // gone with its body
  EXPECT_TRUE(g.h.get<ParticleEffect>("pt").isPlaying());
  EXPECT_TRUE(g.h.get<SoundSource>("item").isPlaying());
  ASSERT_EQ(coins(g).size(), 1u);
  GameObject& coin = *coins(g).front();
  const ObjectRef flying = &coin;
  EXPECT_TRUE(coin.activeInHierarchy());
  EXPECT_EQ(coin.transform().parent(), nullptr);
  EXPECT_TRUE(near(coin.position(), g.h.pos("E")));

  // It spins on the way and arrives 1 s after the catch.
  g.h.seconds(0.5);
  EXPECT_NE(coin.transform().localEuler().y, 0.0f);
  g.h.seconds(0.5 - kFrame);
  EXPECT_EQ(g.text("text"), "0");
  EXPECT_EQ(g.h.prefs().get("coin"), 20);  // kept until the first coin of this play counts
  g.h.frame();
  EXPECT_EQ(g.text("text"), "1");
  EXPECT_EQ(coinmove::j, 1);
  EXPECT_EQ(g.h.prefs().get("coin"), 1);
  EXPECT_TRUE(near(coin.position(), g.h.pos("coin")));
  // Gone 0.2 s after it was counted.
  g.h.seconds(0.2 - kFrame);
  EXPECT_TRUE(flying);
  g.h.frame();
  EXPECT_FALSE(flying);
}

TEST(Catch, ToysCaughtInQuickSuccessionCountOneByOneAsTheirCoinsArrive) {
  MiniGameHarness g;
  g.startPlay(1);
  std::vector<double> caught;
  for (int k = 0; k < 3; ++k) {
    g.dropIntoBasket(k == 1 ? "toy_car" : "toy_ball");
    g.h.frame();
    caught.push_back(g.h.time() - kFrame);
    g.h.frame(4);
  }
  EXPECT_EQ(coins(g).size(), 3u);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const std::string next = std::to_string(k + 1);
    ASSERT_TRUE(g.until([&] { return g.text("text") == next; }, 2));
    EXPECT_NEAR(g.h.time() - kFrame - caught[static_cast<std::size_t>(k)], 1.0, 1e-6);
  }
  EXPECT_EQ(g.h.prefs().get("coin"), 3);
}

TEST(Catch, TheStoredCoinIsTheLatestPlaysCountNotASum) {
  MiniGameHarness g;
  g.startPlay(1);
  g.h.prefs().set("coin", 12);
  for (int k = 0; k < 7; ++k) {
    g.dropIntoBasket("toy_block");
    g.h.frame(6);
  }
  g.h.seconds(1.5);
  EXPECT_EQ(g.text("text"), "7");
  EXPECT_EQ(g.h.prefs().get("coin"), 7);
}

TEST(Catch, AGhostInTheBasketEndsThePlay) {
  MiniGameHarness g;
  g.startPlay(1);
  g.h.seconds(2);
  ASSERT_EQ(g.items().size(), 1u);  // the first item is on its way
  GameObject& ghost = g.dropIntoBasket("ghost");
  const ObjectRef caught = &ghost;
  g.h.frame();
  EXPECT_EQ(g.h.texts().back(), "collisionghose");
  EXPECT_FALSE(caught);
  EXPECT_TRUE(g.h.get<SoundSource>("wrong").isPlaying());
  EXPECT_TRUE(g.shown("Adspanel1"));
  EXPECT_FALSE(g.controller().t);
  EXPECT_FALSE(g.h.get<BoxCollider>("colider").enabled());
  EXPECT_FALSE(g.h.get<BoxCollider>("basket").enabled());
  EXPECT_TRUE(coins(g).empty());
  // The spawning has ended: the item on its way falls on through the basket, and no other comes.
  g.h.seconds(6);
  EXPECT_TRUE(g.items().empty());
  EXPECT_EQ(count(g, "collisiontoy") + count(g, "collisionghose"), 1);
}


// A toy lands in the basket anywhere over its rim; a ghost only when the basket is put right
// under it, so brushing past one on the way to a toy is no mistake.
TEST(Catch, AToyIsCaughtOverTheWholeRimAGhostOnlyInTheMiddle) {
  struct Row {
    const char* item;
    float offset;  // of the item's fall line from the basket's middle
    bool caught;
  };
  const Row rows[] = {
      {"toy_duck", 0, true},  {"toy_duck", 1.05f, true}, {"toy_duck", 1.25f, false},
      {"ghost", 0, true},     {"ghost", 0.5f, true},     {"ghost", 0.7f, false},
      {"ghost", 1.05f, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.item) + " at " + std::to_string(r.offset));
    MiniGameHarness g;
    g.load(1);
    g.h.frame();
    g.controller().Ok();  // the clock runs; the spawner's first item is a second away
    g.h.frame();
    GameObject& item = g.e.clone(g.h.obj(r.item));
    item.transform().setLocalPosition({r.offset, 4, 0});
    item.setActive(true);
    const std::string line = "collision" + item.tag();
    g.h.seconds(3.5);  // it has passed the basket's line
    const bool caught = count(g, line) == 1;
    EXPECT_EQ(caught, r.caught);
  }
}
TEST(Catch, ACoinStillFlyingWhenThePlayFailsCountsButTheFailStands) {
  for (bool byGhost : {true, false}) {
    SCOPED_TRACE(byGhost ? "ghost" : "time-out");
    MiniGameHarness g;
    g.startPlay(1);
    coinmove::j = 14;
    g.h.get<TextMesh>("text").setText("14");
    if (!byGhost) {
      // Nothing else is caught on the way: the catching body waits, off, until the end.
      g.h.get<PhysicsBody>("colider").setEnabled(false);
      ASSERT_TRUE(g.until([&] { return g.controller().t && minigame::timer < 0.5f; }, 41));
      g.h.get<PhysicsBody>("colider").setEnabled(true);
      for (GameObject* o : g.items()) g.e.destroy(*o);
    } else {
      g.h.seconds(0.5);
    }
    g.dropIntoBasket("toy_bear");
    g.h.frame();
    if (byGhost) {
      g.h.frame(10);
      g.dropIntoBasket("ghost");
      g.h.frame();
    } else {
      g.h.get<PhysicsBody>("colider").setEnabled(false);
      ASSERT_TRUE(g.until([&] { return g.shown("Adspanel1"); }, 1));
    }
    ASSERT_TRUE(g.shown("Adspanel1"));
    EXPECT_FALSE(g.shown("Replay2"));
    ASSERT_EQ(coins(g).size(), 1u);
    ASSERT_TRUE(g.until([&] { return g.text("text") == "15"; }, 1));
    g.h.seconds(1);
    // The play ended once: the ad panel alone, never the pass panel over it.
    EXPECT_FALSE(g.shown("Replay2"));
    EXPECT_TRUE(g.shown("Adspanel1"));
  }
}

TEST(Catch, ItemsThatFallPastTheBasketAreRemovedBelowTheScreen) {
  MiniGameHarness g;
  g.startPlay(3, 5);
  g.h.get<PhysicsBody>("colider").setEnabled(false);  // nothing is caught: everything falls past
  float lowest = 100;
  std::size_t most = 0;
  for (int k = 0; k < 60 * 60; ++k) {
    g.h.frame();
    most = std::max(most, g.controller().fallingCount());
    for (GameObject* o : g.items()) lowest = std::min(lowest, o->position().y);
  }
  // A minute of items, never more than a few at once, none kept far below the screen.
  EXPECT_LE(most, 4u);
  EXPECT_GE(lowest, minigame::kGoneBelow - 0.2f);
  EXPECT_LT(lowest, -5.5f);
  EXPECT_LE(g.e.physics().bodyCount(), 6u);
  EXPECT_TRUE(g.h.errors().empty());
}

}  // namespace
}  // namespace snack
