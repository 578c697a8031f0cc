// The scale trigger: scene data starts an operation once, the first frame an object has grown
// to a size; a trigger that could never fire says so at start.
#include <gtest/gtest.h>

#include "shell/scale_trigger.hpp"
#include "support/headless.hpp"

namespace snack {
namespace {

using test::Headless;

// Counts the calls it gets. The scene data reaches it only through the names "Hits" and "hit", so
// a count above zero proves that the trigger resolved both.
struct Hits : BehaviourOf<Hits> {
  int count = 0;
  void hit() { ++count; }
};

// Given to the Headless constructor, so the type is known before loadJson meets its name.
void addHits(BehaviourRegistry& r) { r.add<Hits>("Hits").op("hit", &Hits::hit); }

// `trigger` is pasted in as the watcher's "fields", so it must be a whole JSON object. Both
// watched objects start at 0.5, below the size of 1 used here. Group "in" moves the tool from x 5
// to 0 in no time, so the tool's place shows whether the group ran.
std::string scene(const std::string& trigger) {
  return R"({ "objects": [
    { "name": "dough", "scale": [0.5, 0.5, 1] },
    { "name": "sheet", "scale": [0.5, 0.5, 1] },
    { "name": "tool", "pos": [5, 0] },
    { "name": "counter", "behaviours": [ { "type": "Hits" } ] },
    { "name": "watcher", "behaviours": [ { "type": "ScaleTrigger", "fields": )" + trigger + R"( } ] } ],
  "groups": { "in": [ { "target": "tool", "property": "x", "to": 0, "duration": 0 } ] } })";
}

constexpr const char* kTrigger =
    R"({ "watch": ["dough"], "reaches": 1, "object": "counter", "behaviour": "Hits", "op": "hit" })";

TEST(ScaleTrigger, CallsItsOperationOnceInTheFrameTheScaleIsReached) {
  Headless h(addHits);
  h.loadJson(scene(kTrigger));
  h.frame();
  Hits& hits = h.engine().findBehaviour<Hits>("Hits");
  GameObject& dough = h.obj("dough");
  // The target z is 0, so the operation can only fire if z does not count towards the size.
  h.engine().tweens().scale(dough, {1, 1, 0}, 1);
  h.until([&] { return dough.transform().localScale().x >= 1; }, 2);
  EXPECT_EQ(hits.count, 0);  // the tween lands after the behaviours have run this frame
  h.frame();
  EXPECT_EQ(hits.count, 1);
  // Shrinking and growing again does not call it a second time.
  dough.transform().setLocalScale({0.2f, 0.2f, 1});
  // Lets the trigger see the small size; without this frame the scale would seem to go straight
  // from 1 to 1.5.
  h.frame();
  dough.transform().setLocalScale({1.5f, 1.5f, 1});
  h.seconds(1);
  EXPECT_EQ(hits.count, 1);
  EXPECT_TRUE(h.errors().empty());
}

TEST(ScaleTrigger, StartsItsGroupOnceEveryWatchedObjectHasGrown) {
  Headless h(addHits);
  h.loadJson(scene(R"({ "watch": ["dough", "sheet"], "reaches": 1, "group": "in" })"));
  h.frame();
  h.obj("dough").transform().setLocalScale({1, 1, 0});
  h.seconds(0.5);
  EXPECT_FALSE(h.eventTime("group in"));  // one of the two is full
  // 1.2 skips past 1: reaching a size means at least that size, not equal to it.
  h.obj("sheet").transform().setLocalScale({1.2f, 1.2f, 0});
  // Several frames with both objects full, so a group restarted on each frame would show up as
  // more than one event.
  h.frame(3);
  EXPECT_EQ(h.eventTimes("group in").size(), 1u);
  EXPECT_NEAR(h.pos("tool").x, 0, 1e-6);
  EXPECT_TRUE(h.errors().empty());
}

TEST(ScaleTrigger, ATriggerThatCouldNeverFireIsOneErrorAtStart) {
  // `says` is a part of the expected error line. The last two cases name an object that exists, so
  // the fault lies in the operation or the behaviour.
  struct Case {
    const char* fields;
    const char* says;
  } const cases[] = {
      {R"({ "reaches": 1, "object": "counter", "behaviour": "Hits", "op": "hit" })", "no object to watch"},
      {R"({ "watch": ["dough"] })", "no group to start and no operation to call"},
      {R"({ "watch": ["dough"], "group": "out" })", "no tween group \"out\""},
      {R"({ "watch": ["dough"], "object": "counter", "behaviour": "Hits", "op": "miss" })", "\"miss\""},
      {R"({ "watch": ["dough"], "object": "counter", "behaviour": "Nobody", "op": "hit" })", "\"Nobody\""},
  };
  for (const Case& c : cases) {
    Headless h(addHits);
    h.loadJson(scene(c.fields));
    h.frame();
    // Grows well past the size, so a zero count below means that the trigger stays idle after its
    // error.
    h.obj("dough").transform().setLocalScale({2, 2, 1});
    h.seconds(0.5);
    // Stops here on an empty list, because front() below needs an entry.
    ASSERT_EQ(h.errors().size(), 1u) << c.fields;
    EXPECT_NE(h.errors().front().find(c.says), std::string::npos) << h.errors().front();
    EXPECT_EQ(h.engine().findBehaviour<Hits>("Hits").count, 0) << c.fields;
  }
}

TEST(ScaleTrigger, AMissingObjectToCallIsAnErrorLineWhenItFires) {
  Headless h(addHits);
  h.loadJson(scene(R"({ "watch": ["dough"], "object": "gone", "behaviour": "Hits", "op": "hit" })"));
  h.frame();
  h.obj("dough").transform().setLocalScale({1, 1, 1});
  // Runs many frames after the growth; exactly one error means that the failed call is not
  // repeated on each of them.
  h.seconds(0.5);
  ASSERT_EQ(h.errors().size(), 1u);
  EXPECT_NE(h.errors().front().find("gone"), std::string::npos) << h.errors().front();
}

}  // namespace
}  // namespace snack
