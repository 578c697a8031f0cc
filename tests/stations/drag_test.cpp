// The drag gesture and its shared routines on small fixtures.
#include <gtest/gtest.h>

#include "stations/drag.hpp"
#include "support/headless.hpp"

namespace snack {
namespace {

using test::Headless;

TEST(InsideBox, EdgesAreOutsideAndZDoesNotCount) {
  // The second vector holds half extents: x is 1 ± 1 and y is 2 ± 0.5. Its z is 0, yet the cases
  // at z 50 and -50 count as inside.
  const Box box{{1, 2, 0}, {1, 0.5f, 0}};  // x in (0, 2), y in (1.5, 2.5)
  struct Case {
    Vec3 n;
    bool inside;
  };
  // Each of the four edges is tried exactly on its value, and 0.001 shows that the smallest step
  // inward from the left edge is enough.
  const Case cases[] = {
      {{1, 2, 0}, true},      {{0, 2, 0}, false},     {{2, 2, 0}, false},   {{1, 1.5f, 0}, false},
      {{1, 2.5f, 0}, false},  {{0.001f, 2, 0}, true}, {{1, 2, 50}, true},   {{1, 2, -50}, true},
      {{-1, 2, 0}, false},    {{1, 3, 0}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Drag::insideBox(c.n, box), c.inside) << c.n.x << ", " << c.n.y << ", " << c.n.z;
  // With no extent the centre is also the edge, so the strict comparison turns away even the
  // centre point.
  EXPECT_FALSE(Drag::insideBox({0, 0, 0}, Box{}));  // a disabled touch area's empty box
}

TEST(DragBranches, ANameTakenByAnotherStationIsAnErrorNamingBoth) {
  DragBranches branches;
  branches.add("Scene1", "blender", {});
  // Caught by hand because the test compares the whole message, which must give the first owner
  // before the second.
  try {
    branches.add("Scene4", "blender", {});
    FAIL() << "a second branch of one name was accepted";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "the Drag branch of \"blender\" is registered by Scene1 and again by Scene4");
  }
  branches.add("Scene4", "Blender", {});  // names are exact: another object
  EXPECT_NE(branches.find("Blender"), nullptr);
}

// The item sits at z 2, so a drag that took over the pointer's z of 0 would be noticed. The other
// three objects are the ones pt() looks up by name.
constexpr const char* kScene = R"json({
  "objects": [
    { "name": "item", "pos": [1, 1, 2], "collider": { "size": [1, 1] }, "behaviours": [ { "type": "Drag" } ] },
    { "name": "p_btn_1 (1)", "particles": {} },
    { "name": "item2 (1)", "sound": { "clip": "item2 (1)" } },
    { "name": "awesome (1)", "sound": { "clip": "awesome (1)" } }
  ]
})json";

// The channels are switched on before the scene loads, and the log is cleared after the first
// frame, so each test sees only the events it causes itself.
struct DragTest : ::testing::Test {
  Headless h;
  DragTest() {
    h.engine().setTraceChannels({"sound", "particles"});
    h.loadJson(kScene);
    h.frame();
    h.clearLog();
  }
  Drag& drag() { return h.get<Drag>("item"); }
};

TEST_F(DragTest, FollowsThePointerWithItsOffsetKeepsZAndJumpsBackExactly) {
  // The grab leaves the item (-0.2, 0.1) away from the pointer, so a pointer at (3, 3) puts it at
  // (2.8, 3.1).
  h.press(Vec3{1.2f, 0.9f, 0});  // grabbed off-centre
  h.move({3, 3, 0});
  EXPECT_TRUE(test::near(h.pos("item"), {2.8f, 3.1f, 2}));
  h.release();
  // Compared exactly, not with near(): the release has to put back the stored start position,
  // without rounding left over from the offset.
  EXPECT_EQ(h.pos("item"), (Vec3{1, 1, 2}));
  h.press(Vec3{1, 1, 0});
  h.release();  // pressed and let go without moving: exactly where it was
  EXPECT_EQ(h.pos("item"), (Vec3{1, 1, 2}));
}

TEST_F(DragTest, AMissedDropSpringsBackWithABoingInTheFrameOfTheLift) {
  struct Case {
    const char* what;
    Vec3 to;  // where the finger lifts, grabbed at the item's centre
    bool boing;
  };
  // The quiet distance is pinned between 0.29 and 0.31 from the item's start at x 1.
  const Case cases[] = {
      {"dropped far away", {3, -2, 0}, true},
      {"just past the quiet distance", {1.31f, 1, 0}, true},
      {"a tap that hardly moved it", {1.29f, 1, 0}, false},
      {"pressed and let go", {1, 1, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    h.clearLog();
    h.press(Vec3{1, 1, 0});
    h.move(c.to);
    // Read before release(), so that a boing delayed to a later frame would carry another time and
    // fail.
    const double lift = h.time();
    h.release();
    EXPECT_EQ(h.eventTimes("sound boing"), c.boing ? std::vector<double>{lift} : std::vector<double>{});
    EXPECT_EQ(h.pos("item"), (Vec3{1, 1, 2}));
  }
}

// Every press of an item is answered at once: its picture rises under the finger and a soft
// sound plays, a tap that goes nowhere included. Where it is (and so every drop test) stays.
TEST_F(DragTest, APressLiftsThePictureWithASoftSoundUntilTheFingerLifts) {
  float height = 0;
  EXPECT_EQ(h.engine().lifted(height), nullptr);
  const double pressed = h.time();
  h.press(Vec3{1, 1, 0});
  EXPECT_EQ(h.eventTimes("sound lift"), std::vector<double>{pressed});
  ASSERT_EQ(h.engine().lifted(height), &h.obj("item"));
  EXPECT_FLOAT_EQ(height, Drag::kLift);
  h.frame(10);  // held still: still up
  EXPECT_EQ(h.engine().lifted(height), &h.obj("item"));
  EXPECT_EQ(h.pos("item"), (Vec3{1, 1, 2}));
  h.release();
  EXPECT_EQ(h.engine().lifted(height), nullptr);

  // Taken off the item mid-press (a drop that succeeded): the picture goes down at once.
  h.press(Vec3{1, 1, 0});
  h.obj("item").remove(drag());
  h.frame();
  EXPECT_EQ(h.engine().lifted(height), nullptr);
  EXPECT_EQ(h.eventTimes("sound lift").size(), 2u);
}

TEST(DragBoing, ADropThatPoursIsNoMissAndStaysQuiet) {
  Headless h;
  h.engine().setTraceChannels({"sound"});
  h.loadScene("Scene1");
  h.frame();
  h.drag("water1", "bowl");
  h.seconds(1);
  EXPECT_TRUE(h.has("in bowl"));
  EXPECT_TRUE(h.eventTimes("sound boing").empty());
  h.seconds(5);  // the flour has come in; dropped beside the bowl, it springs back
  // The log was not cleared after the pour, so a count of one covers both drops: none from the
  // water and one from the flour.
  h.drag("flour", Vec3{-2, 3, 0});
  EXPECT_EQ(h.eventTimes("sound boing").size(), 1u);
}

TEST(DragBoing, LettingGoOfAWorkedToolIsNoMiss) {
  // The rolling pin is let go mid-roll and springs back to its place, quietly.
  Headless h;
  h.engine().setTraceChannels({"sound"});
  h.loadScene("Scene2");
  h.frame();
  const Vec3 home = h.pos("rolling");
  h.press("rolling");
  // 1.2 is far beyond the quiet distance, so the silence has to come from the tool having worked
  // and not from a short move.
  h.move(home + Vec3{0, -1.2f, 0});
  h.seconds(0.5);
  h.release();
  EXPECT_TRUE(test::near(h.pos("rolling"), home));
  EXPECT_TRUE(h.eventTimes("sound boing").empty());
}

// "up" reports x 1 although the item was dragged to x 2, so its listener runs after the item has
// sprung back. The first argument of add() is the key by which remove() later finds the listener.
TEST_F(DragTest, ListenersRunAtTheEndOfPressDragAndRelease) {
  std::vector<std::string> calls;
  Drag& d = drag();
  d.ActionDownEvent.add(&calls, [&] { calls.push_back("down " + std::to_string(drag().pos.x)); });
  d.ActionMoveEvent.add(&calls, [&] { calls.push_back("move"); });
  d.ActionUpEvent.add(&calls, [&] { calls.push_back("up " + std::to_string(h.pos("item").x)); });
  d.ActionMoveEvent.add(&d, [&] { calls.push_back("move 2"); });
  h.press(Vec3{1, 1, 0});
  h.move({2, 1, 0});
  // Takes off only the move listener with this key. "move 2" has another key and stays, and the
  // "up" listener belongs to another event, so both still run.
  d.ActionMoveEvent.remove(&calls);
  h.move({2, 2, 0});
  h.release();
  EXPECT_EQ(calls, (std::vector<std::string>{"down 1.000000", "move", "move 2", "move 2", "up 1.000000"}));
}

// The second pt() adds nothing to the log. The flags are then all set by hand, so a new Drag on
// the same object would show it if any state were shared between instances.
TEST_F(DragTest, PtBurstsOncePerDragInstanceAndANewDragStartsFresh) {
  Drag& d = drag();
  d.pt();
  d.pt();
  h.frame();
  EXPECT_EQ(h.texts(LogSink::Kind::Event),
            (std::vector<std::string>{"particles p_btn_1 (1)", "sound item2 (1)", "sound awesome (1)"}));
  d.a = d.x = d.y = d.z = d.t = true;
  GameObject& item = h.obj("item");
  item.remove(d);
  h.frame();
  auto fresh = h.engine().attach<Drag>(item, "Drag");
  EXPECT_FALSE(fresh->a || fresh->b || fresh->x || fresh->y || fresh->z || fresh->t);
  EXPECT_EQ(fresh->pos, Vec3{});
  EXPECT_EQ(fresh->ActionMoveEvent.size(), 0u);
}

TEST_F(DragTest, ACallbackOnARemovedDragRunsOnThatInstance) {
  Drag& d = drag();
  GameObject& item = h.obj("item");
  // Both callbacks are bound to this instance before it is removed. At 0.5 s the first one bursts,
  // and at 0.6 s the second finds the burst already done on the same instance, so the log holds a
  // single set of events.
  h.engine().tweens().moveX(item, 3, 0.5f).onComplete(d.callback(&Drag::pt));
  h.engine().tweens().moveX(item, 3, 0.6f).onComplete(d.callback(&Drag::pt));
  item.remove(d);
  h.seconds(1);
  EXPECT_EQ(item.tryGet<Drag>(), nullptr);
  EXPECT_EQ(h.texts(LogSink::Kind::Event),
            (std::vector<std::string>{"particles p_btn_1 (1)", "sound item2 (1)", "sound awesome (1)"}));
}

TEST_F(DragTest, AMissingBurstObjectStopsTheCallbackWithOneError) {
  // Replaces the fixture's scene with one that has the particles but neither sound, so pt() gets
  // through its first lookup and fails on the second.
  h.loadJson(R"json({ "objects": [ { "name": "item", "collider": {}, "behaviours": [ { "type": "Drag" } ] },
                               { "name": "p_btn_1 (1)", "particles": {} } ] })json");
  h.frame();
  // guard() turns the failure into an error line. The missing "awesome (1)" adds no second line,
  // because pt() has already stopped by then.
  h.engine().guard([&] { h.get<Drag>("item").pt(); });  // as a tween callback runs it
  EXPECT_EQ(h.errors(), std::vector<std::string>{"no object named \"item2 (1)\""});
  EXPECT_TRUE(h.get<Drag>("item").b);  // the steps before it stay done
}

}  // namespace
}  // namespace snack
