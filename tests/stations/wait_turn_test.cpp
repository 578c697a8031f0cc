// An item that waits for its turn answers a press with a gentle shake of its picture and no
// sound; once offered, its own answer (the lift) is the only one.
#include <gtest/gtest.h>

#include <cmath>

#include "stations/wait_turn.hpp"
#include "support/headless.hpp"

namespace snack {
namespace {

using test::Headless;

// How far the shake carries the picture over its first frames.
float widestShake(Headless& h, const GameObject& o) {
  float most = 0;
  for (int i = 0; i < 20; ++i) {
    most = std::max(most, std::abs(h.engine().shakeOffset(o)));
    h.frame();
  }
  return most;
}

TEST(WaitTurn, AnItemNotOfferedYetShakesGentlyAndSilently) {
  struct Row {
    const char* scene;
    const char* item;
    double after;  // seconds into the scene, everything in place
    bool offered;
  };
  const Row rows[] = {
      {"Scene2", "dough_tool", 4, false},   // the pin rolls first
      {"Scene3", "griddle_down", 4, false}, // the griddle comes once both discs are fried
      {"Scene5", "lemon2", 4, false},       // one lemon at a time
      {"Scene5", "dhanva bowl", 4, false},  // the spices wait for the lemons
      {"Scene5", "off", 4, false},          // the switch before it unlocks
      {"Scene3", "spoon", 4, true},         // offered: lifted, not shaken
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.scene) + " " + r.item);
    Headless h;
    h.engine().setTraceChannels({"sound"});
    h.loadScene(r.scene);
    h.seconds(r.after);
    GameObject& item = h.obj(r.item);
    ASSERT_EQ(h.get<WaitTurn>(r.item).offered(), r.offered);
    const Vec3 at = item.position();
    h.clearLog();
    h.press(r.item);
    const float widest = widestShake(h, item);
    if (r.offered) {
      EXPECT_EQ(widest, 0);
      EXPECT_TRUE(h.has("sound lift"));
    } else {
      EXPECT_GT(widest, 0.04f);
      EXPECT_LE(widest, Engine::kShakeWidth);
      EXPECT_EQ(h.texts(), std::vector<std::string>{});  // no sound, no boing
      EXPECT_EQ(item.position(), at);
    }
    h.release();
    h.seconds(Engine::kShakeSeconds);
    EXPECT_EQ(h.engine().shakeOffset(item), 0);
    EXPECT_FALSE(h.has("sound boing"));
  }
}

}  // namespace
}  // namespace snack
