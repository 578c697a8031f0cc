// The serving table on the final screen's real scene: drinking by holding a glass, bites on
// the food, the celebration from the twelfth bite, and masks once the rating prompt is closed.
#include <gtest/gtest.h>

#include "shell/game_manager.hpp"
#include "stations/serving.hpp"
#include "support/headless.hpp"

namespace snack {
namespace {

using test::Headless;

constexpr double kEps = 1e-6;

struct ServingTable : ::testing::Test {
  Headless h;
  ServingTable() {
    h.engine().setTraceChannels({"sound"});
    h.loadScene("LastScene");
    h.frame();
    h.clearLog();  // the screen opened on its own has no plate: its one error line
  }
  Vec3 scale(const char* name) const { return h.obj(name).transform().localScale(); }
  void tapAt(Vec3 w) {
    h.press(w);
    h.release();
  }
  bool drinking() const { return h.get<SoundSource>("Drinking").isPlaying(); }
};

TEST_F(ServingTable, AHeldGlassEmptiesIn3Point2Seconds) {
  for (const char* glass : {"green_glass", "red_glass"}) {
    SCOPED_TRACE(glass);
    const char* liquid = std::string(glass) == "green_glass" ? "green-water" : "red-water";
    const Vec3 full = scale(liquid);
    h.press(glass);
    const double t0 = h.time() - Headless::kFrame;
    EXPECT_TRUE(h.has("drink "));
    EXPECT_TRUE(drinking());
    h.until([&] { return h.time() > t0 + 0.2 + Headless::kFrame + kEps; });
    EXPECT_TRUE(test::near(scale(liquid), full, 0.02f));  // the 0.2 s delay, then a slow start
    h.until([&] { return h.time() > t0 + 3.2 + kEps; });
    EXPECT_TRUE(test::near(scale(liquid), {0, 0, full.z}));
    h.release();
    EXPECT_FALSE(drinking());
    h.clearLog();
  }
}

TEST_F(ServingTable, AReleasePausesTheGlassPartFullAndTheNextPressShrinksItFromThere) {
  const Vec3 full = scale("green-water");
  h.press("green_glass");
  h.seconds(1.2);
  h.release();
  const Vec3 part = scale("green-water");
  EXPECT_LT(part.x, full.x);
  EXPECT_GT(part.x, 0.1f);
  EXPECT_FLOAT_EQ(part.x / full.x, part.y / full.y);  // both tweens started together
  h.seconds(2);
  EXPECT_TRUE(test::near(scale("green-water"), part));
  // A fresh 3 s from where it stood, after 0.2 s.
  h.press("green_glass");
  const double t0 = h.time() - Headless::kFrame;
  h.until([&] { return h.time() > t0 + 0.2 + kEps; });
  EXPECT_TRUE(test::near(scale("green-water"), part));
  h.until([&] { return h.time() > t0 + 1.7 + kEps; });
  EXPECT_GT(scale("green-water").x, 0);
  EXPECT_LT(scale("green-water").x, part.x);
  h.until([&] { return h.time() > t0 + 3.2 + kEps; });
  EXPECT_TRUE(test::near(scale("green-water"), {0, 0, full.z}));
  // An empty glass still sounds while held.
  h.release();
  h.press("green_glass");
  EXPECT_TRUE(drinking());
  h.seconds(1);
  EXPECT_TRUE(drinking());
  h.release();
  EXPECT_FALSE(drinking());
}

TEST_F(ServingTable, BitesLeaveMarksAndFromTheTwelfthOnTheSceneCelebrates) {
  const std::vector<Vec3> spots = {{-1.5f, -2.2f, 0}, {-0.6f, -1.8f, 0}, {0.9f, -2.6f, 0}, {1.5f, -1.9f, 0}};
  for (int bite = 1; bite <= 13; ++bite) {
    const Vec3 at = spots[static_cast<std::size_t>(bite) % spots.size()];
    tapAt(at);
    SCOPED_TRACE(bite);
    EXPECT_EQ(h.engine().findBehaviour<Eatrita>("Eatrita").i, bite);
    EXPECT_EQ(h.count("DPM (Clone)"), bite);
    EXPECT_EQ(h.eventTimes("group 1").size(), static_cast<std::size_t>(std::max(0, bite - 11)));
  }
  // The marks lie under "emp1", where the finger touched.
  GameObject* mark = nullptr;
  for (GameObject* o : h.engine().objects())
    if (o->name() == "DPM (Clone)") mark = o;
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->transform().parent(), &h.obj("emp1"));
  EXPECT_TRUE(test::near(mark->position(), spots[13 % spots.size()]));
  EXPECT_EQ(h.texts().size(), 13u);
  EXPECT_EQ(h.texts().front(), "eating ");
  EXPECT_EQ(h.eventTimes("sound Delicious").size(), 13u);
  EXPECT_EQ(h.eventTimes("sound eat").size(), 13u);
}

TEST_F(ServingTable, TheFoodTakesTheMiddleOfTheTableAlsoWithThePlateThere) {
  // The plate carried from station 6 takes touches too; the food draws over it.
  GameObject& plate = h.engine().create("plates");
  plate.attach(std::make_shared<SpriteRenderer>());
  auto col = std::make_shared<BoxCollider>();
  col->setSize({4, 4, 0});
  plate.attach(col);
  plate.get<SpriteRenderer>().setOrder(4);
  plate.setPosition({1.5f, -1.9f, 0});
  for (Vec3 at : {Vec3{1.5f, -1.9f, 0}, Vec3{2, 0, 0}}) EXPECT_EQ(h.engine().hitTest(at), &h.obj("food"));
}

TEST_F(ServingTable, MasksOnlyOnceThePromptWasClosedAndOnlyStrictlyInsideTheMiddle) {
  tapAt({1.5f, -1.9f, 0});
  EXPECT_EQ(h.count("DepthMask (Clone)"), 0);
  EXPECT_FALSE(h.has("Rect Start"));
  GameManager::Instance().b_isRateCall = true;
  h.clearLog();
  tapAt({1.5f, -1.9f, 0});
  EXPECT_EQ(h.count("DepthMask (Clone)"), 1);
  EXPECT_EQ(h.texts(), (std::vector<std::string>{"Rect Start", "In To The Rect Start", "Rect End", "eating "}));
  h.clearLog();
  tapAt({2, 0, 0});
  EXPECT_EQ(h.count("DepthMask (Clone)"), 1);
  EXPECT_EQ(h.texts(), (std::vector<std::string>{"Rect Start", "Rect End", "eating "}));
}

// Each of the four behaviours places masks the same way, and each keeps its own pointer rule.
TEST(Serving, EveryServingObjectPlacesMasksAndSetsThePointer) {
  struct Case {
    const char* type;
    bool pointerShown;
  };
  for (const Case c : {Case{"Dringk_script", true}, Case{"Dringk_script1", true}, Case{"Eatrita", true},
                       Case{"EatScript", false}}) {
    SCOPED_TRACE(c.type);
    Headless h;
    // The snack plate bites through the table's food.
    const std::string food =
        std::string(c.type) == "EatScript" ? R"(, { "name": "food", "behaviours": [ { "type": "Eatrita" } ] })" : "";
    h.loadJson(std::string(R"({ "objects": [
      { "name": "table", "sprite": { "sprite": "dot", "order": 5 }, "collider": { "size": [9, 9] },
        "behaviours": [ { "type": ")") + c.type + R"(" } ] },
      { "name": "green-water" }, { "name": "red-water" }, { "name": "emp1" },
      { "name": "DPM", "pos": [0, -30] }, { "name": "DepthMask", "pos": [0, -30], "rot": [0, 0, 30] },
      { "name": "Drinking", "sound": { "clip": "pop" } }, { "name": "Delicious", "sound": { "clip": "pop" } },
      { "name": "eat", "sound": { "clip": "pop" } })" + food + R"( ], "groups": { "1": [] } })");
    h.frame();
    GameManager::Instance().b_isRateCall = true;
    h.engine().setSystemPointerVisible(!c.pointerShown);
    h.press(Vec3{1.5f, -1.9f, 0});
    EXPECT_EQ(h.engine().systemPointerVisible(), c.pointerShown);
    h.release();
    h.press(Vec3{3, 3, 0});  // in the middle of the table for a bite, outside it for a mask
    h.release();
    int masks = 0;
    for (GameObject* o : h.engine().objects())
      if (o->name() == "DepthMask (Clone)") {
        ++masks;
        EXPECT_TRUE(test::near(o->position(), {1.5f, -1.9f, 0}));
        EXPECT_FLOAT_EQ(o->transform().euler().z, 0);
        EXPECT_EQ(o->transform().parent(), nullptr);
      }
    EXPECT_EQ(masks, 1);
    const auto texts = h.texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Rect Start"), 2);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "In To The Rect Start"), 1);
    // The snack plate bites as the table does, on the table's count.
    if (std::string(c.type) == "Eatrita" || std::string(c.type) == "EatScript") {
      EXPECT_EQ(h.engine().findBehaviour<Eatrita>("Eatrita").i, 2);
    }
    EXPECT_TRUE(h.errors().empty()) << h.errors()[0];
  }
}

}  // namespace
}  // namespace snack
