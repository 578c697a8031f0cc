// The frame, handler boundaries, lifetimes and pointer dispatch the game relies on.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/engine/engine.hpp"
#include "support/headless.hpp"

namespace snack {
namespace {

using test::Headless;

/// Writes what happens to it into the log, so a test reads the order of events.
class Probe : public BehaviourOf<Probe> {
 public:
  // Tells the log lines of several probes apart. Scene data sets it through the registered field,
  // and a clone takes it over.
  std::string label = "probe";
  // Empty hooks are skipped. Except in update, the log line is written before the hook runs, so it
  // is there even if the hook throws.
  std::function<void(Probe&)> onPress, onDrag, onRelease, onUpdate, onStart;
  void start() override {
    engine().log(label + " start");
    if (onStart) onStart(*this);
  }
  void update() override {
    if (onUpdate) onUpdate(*this);
  }
  void press() override {
    engine().log(label + " press");
    if (onPress) onPress(*this);
  }
  void drag() override {
    engine().log(label + " drag");
    if (onDrag) onDrag(*this);
  }
  void release() override {
    engine().log(label + " release");
    if (onRelease) onRelease(*this);
  }
  void ping() { engine().log(label + " ping"); }
  void poke(int n) { engine().log(label + " poke " + std::to_string(n)); }

  // Step 1 runs inside the caller's own call. The zero wait still gives up the frame, so step 3
  // comes one frame after step 2.
  Sequence steps() {
    engine().log(label + " step 1");
    co_await wait(0.5);
    engine().log(label + " step 2");
    co_await wait(0);
    engine().log(label + " step 3");
  }
  // The find throws only after a wait, so the error rises while the engine resumes the sequence
  // and not in the code that started it.
  Sequence failing() {
    engine().log(label + " before");
    co_await wait(0.1);
    engine().find("nowhere");
    engine().log(label + " never");
  }
};

// These strings are what the JSON scenes, the button calls and attach use to reach the class, so a
// rename here must be made there too.
void registerProbe(BehaviourRegistry& r) { r.add<Probe>("Probe").field("label", &Probe::label).op("ping", &Probe::ping).op("poke", &Probe::poke); }

// Each test gets a fresh engine that knows Probe. Keep h above e: members are initialised in the
// order they are declared, and e refers into h.
struct EngineTest : ::testing::Test {
  Headless h{registerProbe};
  Engine& e = h.engine();

  // The touch area reaches 0.5 from pos on each side. The sprite has no art and is there to carry
  // the draw order that the hit test compares.
  GameObject& touchable(const std::string& name, Vec3 pos, int order = 0) {
    GameObject& o = e.create(name);
    o.setPosition(pos);
    o.add<BoxCollider>()->setSize({1, 1, 0});
    auto sr = o.add<SpriteRenderer>();
    sr->setOrder(order);
    return o;
  }
  // Setting the label after attach is early enough, because start waits for the next frame and so
  // already logs the right name.
  std::shared_ptr<Probe> probe(GameObject& o, const std::string& label) {
    auto p = e.attach<Probe>(o, "Probe");
    p->label = label;
    return p;
  }
};

TEST_F(EngineTest, StartRunsOnceInTheFirstFrameThenUpdateEveryFrame) {
  GameObject& o = e.create("a");
  int updates = 0;
  auto p = probe(o, "a");
  p->onUpdate = [&](Probe&) { ++updates; };
  EXPECT_EQ(h.texts().size(), 0u);  // nothing runs before the frame
  h.frame(3);
  EXPECT_EQ(h.texts(), std::vector<std::string>{"a start"});
  // Three updates in three frames show that the first frame runs start and update both.
  EXPECT_EQ(updates, 3);
}

TEST_F(EngineTest, ABehaviourThatSwitchesItselfOffWhileStartingDoesNotUpdate) {
  GameObject& o = e.create("a");
  int updates = 0;
  auto p = probe(o, "a");
  p->onStart = [](Probe& self) {
    // Switching off comes before the throw, so it must still count although start fails: no update
    // follows, neither in this frame nor in the later ones.
    self.setEnabled(false);
    throw std::runtime_error("cannot start");
  };
  p->onUpdate = [&](Probe&) { ++updates; };
  h.frame(3);
  EXPECT_EQ(updates, 0);
  EXPECT_EQ(h.errors(), std::vector<std::string>{"cannot start"});
}

TEST_F(EngineTest, InactiveObjectsStartWhenActivated) {
  GameObject& o = e.create("a");
  o.setActive(false);
  probe(o, "a");
  h.frame(2);
  EXPECT_TRUE(h.texts().empty());
  // The start was put off, not lost: two frames passed without it, and it runs in the first frame
  // that finds the object active.
  o.setActive(true);
  h.frame();
  EXPECT_EQ(h.texts(), std::vector<std::string>{"a start"});
}

TEST_F(EngineTest, PressDragReleaseGoToTheObjectThatTookThePressEvenOffIt) {
  GameObject& a = touchable("a", {0, 0, 0});
  probe(a, "a");
  h.frame();
  // Drops "a start", so the list below holds pointer events alone.
  h.clearLog();
  h.press(Vec3{0, 0, 0});
  h.move({3, 3, 0});  // far off the touch area
  h.frame();          // held without moving: still a drag
  h.release();
  // The move gives the first drag and the idle frame the second; the release adds none of its own.
  EXPECT_EQ(h.texts(), (std::vector<std::string>{"a press", "a drag", "a drag", "a release"}));
}

TEST_F(EngineTest, APressInTheFrameAroundTheStageIsNoPressAtAll) {
  // A landscape window: the stage in the middle, the frame at the sides. A touch area many
  // screens wide (a shade) reaches under the frame; a press there takes nothing, so its drag
  // over the stage and its release reach no one either.
  e.camera().viewportW = 1920;
  e.camera().viewportH = 1080;
  GameObject& shade = touchable("shade", {0, 0, 0});
  shade.get<BoxCollider>().setSize({40, 40, 0});
  probe(shade, "shade");
  h.frame();
  h.clearLog();
  const ViewRect v = e.camera().viewRect();
  ASSERT_GT(v.x, 0);
  InputState& in = e.input();
  in.pointer = {static_cast<float>(v.x) - 10, 540, 0};
  in.pointerDown = true;
  h.frame();
  in.pointer = {960, 540, 0};  // on to the stage while held
  h.frame();
  in.pointerDown = false;
  h.frame();
  EXPECT_EQ(h.texts(), std::vector<std::string>{});
  // On the stage the same touch area takes the press.
  in.pointerDown = true;
  h.frame();
  in.pointerDown = false;
  h.frame();
  EXPECT_EQ(h.texts(), (std::vector<std::string>{"shade press", "shade release"}));
}

TEST_F(EngineTest, AFingerLandingOnSomethingTakesOverAPressThatHoldsNothing) {
  GameObject& a = touchable("a", {0, 0, 0});
  probe(a, "a");
  h.frame();
  h.clearLog();
  InputState& in = e.input();
  // A palm rests on nothing; another finger lands on "a": "a" takes a press there.
  h.press(Vec3{2, 4, 0});
  const Vec3 onA = e.camera().worldToScreen({0, 0, 0});
  ASSERT_TRUE(e.takesOver(onA));
  in.pointer = onA;
  ++in.touch;
  h.frame();
  h.move({1, 1, 0});
  h.release();
  EXPECT_EQ(h.texts(), (std::vector<std::string>{"a press", "a drag", "a release"}));
  // A press that holds something is never taken over: a second finger does not break a drag.
  h.clearLog();
  h.press(Vec3{0, 0, 0});
  EXPECT_FALSE(e.takesOver(e.camera().worldToScreen({0.2f, 0, 0})));
  EXPECT_FALSE(e.takesOver(e.camera().worldToScreen({2, 4, 0})));  // nothing there either
  h.release();
  EXPECT_EQ(h.texts(), (std::vector<std::string>{"a press", "a release"}));
}

TEST_F(EngineTest, PressHitsTopmostDrawOrderThenNearestZThenLatest) {
  GameObject& low = touchable("low", {0, 0, 0}, 1);
  GameObject& high = touchable("high", {0.2f, 0, 0}, 5);
  probe(low, "low");
  probe(high, "high");
  // x = 0.1 lies in both boxes, low from -0.5 to 0.5 and high from -0.3 to 0.7, so the draw order
  // decides: 5 over 1.
  EXPECT_EQ(e.hitTest({0.1f, 0, 0}), &high);
  GameObject& near = touchable("near", {0, 0, -1}, 5);
  // Equal order 5 now, so depth decides: z -1 is nearer than 0.
  EXPECT_EQ(e.hitTest({0.1f, 0, 0}), &near);
  GameObject& later = touchable("later", {0, 0, -1}, 5);
  EXPECT_EQ(e.hitTest({0.1f, 0, 0}), &later);
  // From here the winners are taken away one by one. A disabled touch area and an inactive object
  // both drop out at once, with no frame in between.
  later.get<BoxCollider>().setEnabled(false);
  EXPECT_EQ(e.hitTest({0.1f, 0, 0}), &near);
  near.setActive(false);
  EXPECT_EQ(e.hitTest({0.1f, 0, 0}), &high);
}

TEST_F(EngineTest, BehaviourAttachedWhileHeldGetsNothingUntilTheNextPress) {
  GameObject& a = touchable("a", {0, 0, 0});
  h.frame();
  h.press(Vec3{0, 0, 0});
  // Attached in the middle of a hold. The hold belongs to the behaviours that were there when the
  // press began, so this one may start but gets no drag or release.
  probe(a, "late");
  h.move({0.1f, 0, 0});
  h.release();
  EXPECT_EQ(h.texts(), std::vector<std::string>{"late start"});
  h.press(Vec3{0, 0, 0});
  EXPECT_EQ(h.texts().back(), "late press");
}

TEST_F(EngineTest, RemovalInsideAHandlerTakesEffectAtTheEndOfTheFrame) {
  GameObject& a = touchable("a", {0, 0, 0});
  auto p = probe(a, "a");
  p->onDrag = [&](Probe& self) {
    // The removal is only noted here. tryGet still finds the behaviour in the next line, which is
    // why "still there" is logged.
    self.gameObject().remove(self);
    self.engine().log(self.gameObject().tryGet<Probe>() ? "still there" : "gone");
  };
  h.frame();
  h.press(Vec3{0, 0, 0});
  h.move({0.5f, 0, 0});
  // The first move ran the hook and its frame then carried out the removal, so this move and the
  // release find no probe.
  h.move({0.6f, 0, 0});
  h.release();
  // The rest of the handler ran; later frames deliver nothing to the removed behaviour.
  EXPECT_EQ(h.texts(), (std::vector<std::string>{"a start", "a press", "a drag", "still there"}));
  // The local p still holds the instance; what has ended is its place on the object.
  EXPECT_EQ(a.tryGet<Probe>(), nullptr);
}

TEST_F(EngineTest, DestroyInsideAHandlerLetsTheHandlerFinishAndWeakHandlesEmptyAfter) {
  GameObject& a = touchable("a", {0, 0, 0});
  GameObject& child = e.create("child", &a);
  // These refs do not keep their objects alive. They turn empty by themselves once the objects are
  // gone.
  ObjectRef ref = &a, childRef = &child;
  auto p = probe(a, "a");
  p->onPress = [&](Probe& self) {
    self.engine().destroy(self.gameObject());
    self.engine().log(self.engine().tryFind("a") ? "found" : "not found");
  };
  h.frame();
  // The press runs a whole frame, and a and child are destroyed at its end. The checks after it
  // therefore use the refs and a lookup by name, never the references a or child.
  h.press(Vec3{0, 0, 0});
  EXPECT_EQ(h.texts().back(), "found");
  EXPECT_FALSE(ref);
  EXPECT_FALSE(childRef);  // children go with their parent
  EXPECT_EQ(e.tryFindAny("child"), nullptr);
  h.release();  // nothing left to deliver to, nothing crashes
}

TEST_F(EngineTest, FailedLookupInAHandlerWritesOneErrorAndStopsOnlyThatHandler) {
  GameObject& a = e.create("a");
  GameObject& b = e.create("b");
  auto pa = probe(a, "a");
  auto pb = probe(b, "b");
  int aUpdates = 0, bUpdates = 0;
  pa->onUpdate = [&](Probe& self) {
    ++aUpdates;
    self.engine().log("before");
    // find throws for an unknown name, which leaves this hook before "after" is logged. The error
    // is caught around the single handler, so b still updates in the same frame.
    self.engine().find("Missing").setActive(false);
    self.engine().log("after");
  };
  pb->onUpdate = [&](Probe&) { ++bUpdates; };
  h.frame();
  // Checked after one frame, because the hook fails again in each later one.
  EXPECT_EQ(h.errors(), std::vector<std::string>{"no object named \"Missing\""});
  EXPECT_FALSE(h.has("after"));
  EXPECT_EQ(bUpdates, 1);
  h.frame();
  EXPECT_EQ(aUpdates, 2);  // the game goes on
}

TEST_F(EngineTest, MissingComponentNamesTheObjectAndThePart) {
  GameObject& a = e.create("a");
  auto pa = probe(a, "a");
  // The object is found here; it is get that throws, as no SoundSource was added to it.
  pa->onUpdate = [&](Probe& self) { self.engine().find("a").get<SoundSource>().play(); };
  h.frame();
  EXPECT_EQ(h.errors().at(0), "object \"a\" has no sound source");
}

TEST_F(EngineTest, SequenceRunsAtOnceToItsFirstWaitThenResumesOnTime) {
  GameObject& a = e.create("a");
  auto p = probe(a, "a");
  h.frame();
  h.clearLog();
  p->steps();
  EXPECT_EQ(h.texts(), std::vector<std::string>{"a step 1"});  // in the caller's frame
  const double t0 = h.time();
  h.seconds(0.5);  // the frame at t0 and 29 more
  // The last of those 30 frames begins one frame short of t0 + 0.5, so step 2 is not due yet.
  EXPECT_EQ(h.texts().size(), 1u);
  h.frame();
  ASSERT_EQ(h.texts().size(), 2u);
  EXPECT_NEAR(*h.timeOf("a step 2"), t0 + 0.5, 1e-9);
  h.frame();  // wait(0) resumes in the next frame
  EXPECT_NEAR(*h.timeOf("a step 3"), t0 + 0.5 + Headless::kFrame, 1e-9);
}

TEST_F(EngineTest, ErrorInASequenceEndsOnlyThatSequence) {
  GameObject& a = e.create("a");
  auto p = probe(a, "a");
  h.frame();
  // This one fails after 0.1 s, while steps is still in its 0.5 s wait on the same behaviour. Step
  // 3 showing up later proves that the error did not reach its neighbour.
  p->failing();
  p->steps();
  h.seconds(1);
  EXPECT_EQ(h.errors(), std::vector<std::string>{"no object named \"nowhere\""});
  EXPECT_FALSE(h.has("a never"));
  EXPECT_TRUE(h.has("a step 3"));
}

TEST_F(EngineTest, StoppingAllSequencesCancelsEveryPendingOne) {
  GameObject& a = e.create("a");
  auto p = probe(a, "a");
  auto other = probe(e.create("b"), "b");
  h.frame();
  h.clearLog();
  // Two calls make two independent sequences, both waiting when the stop comes. Neither may reach
  // step 2, while the one on b must run to its end because a stop covers one behaviour.
  p->steps();
  p->steps();
  other->steps();
  p->stopAllSequences();
  h.seconds(1);
  EXPECT_EQ(h.texts(), (std::vector<std::string>{"a step 1", "a step 1", "b step 1", "b step 2", "b step 3"}));
  EXPECT_EQ(e.sequences().pendingOf(*p), 0u);
}

/// A sequence that stops all sequences of its own behaviour finishes its step, ends at its next wait.
class SelfStopper : public BehaviourOf<SelfStopper> {
 public:
  // Runs until it is stopped. The name is taken by value because a coroutine keeps its own copy of
  // such a parameter; a reference to the caller's temporary "x" would dangle after the first wait.
  Sequence loop(std::string name) {
    for (int i = 0;; ++i) {
      engine().log(name + " " + std::to_string(i));
      co_await wait(0.1);
    }
  }
  Sequence stopper() {
    co_await wait(0.25);
    // Covers the running sequence too, but cannot cut it off in the middle of a step: the log line
    // below still runs, and the next wait is where it ends.
    stopAllSequences();
    engine().log("stopper finishes its step");
    co_await wait(0.1);
    engine().log("stopper never resumes");
  }
};

TEST_F(EngineTest, StoppingFromInsideASequenceEndsTheOthersAtOnceAndItselfAtItsNextWait) {
  Headless h2([](BehaviourRegistry& r) { r.add<SelfStopper>("SelfStopper"); });
  auto s = h2.engine().attach<SelfStopper>(h2.engine().create("s"), "SelfStopper");
  s->loop("x");
  s->stopper();
  h2.seconds(1);
  // The loop logs at 0, 0.1 and 0.2 s. The stop at 0.25 s comes before its step at 0.3 s, so there
  // is no "x 3".
  EXPECT_EQ(h2.texts(), (std::vector<std::string>{"x 0", "x 1", "x 2", "stopper finishes its step"}));
}

TEST_F(EngineTest, SequencesEndWithTheirObjectAndWithTheirScene) {
  GameObject& a = e.create("a");
  auto p = probe(a, "a");
  h.frame();
  p->steps();
  // The sequence is in its 0.5 s wait at this point. The test's p still holds the behaviour, so it
  // is the end of the object that ends the sequence.
  e.destroy(a);
  h.seconds(1);
  EXPECT_EQ(h.texts(), (std::vector<std::string>{"a start", "a step 1"}));
}

/// Logs from each stage of the frame so one frame's order can be read back.
class Stages : public BehaviourOf<Stages> {
 public:
  void press() override {
    engine().log("input");
    engine().destroy(gameObject());  // asked for now, happens at the end of this frame
  }
  void update() override {
    Engine& e = engine();
    if (e.frame() == 0) {  // set up the next frame's work
      // Both the zero wait and the zero-length tween below come due in frame 1, where they meet
      // the press and the update.
      seq();
      GameObject& o = gameObject();
      e.tweens().moveX(o, 1, 0).onComplete([&e] {
        // The press in this same frame has already asked for the object's destruction. Finding it
        // here shows that removals come after the tweens.
        e.log(std::string("tween, still there: ") + (e.tryFind("o") ? "yes" : "no"));
      });
    } else if (e.frame() == 1) {
      e.log("update");
    }
  }
  Sequence seq() {
    co_await wait(0);
    engine().log("sequence");
  }
};

TEST_F(EngineTest, OneFrameRunsInputBehavioursSequencesTweensThenRemovals) {
  Headless h2([](BehaviourRegistry& r) { r.add<Stages>("Stages"); });
  Engine& e2 = h2.engine();
  GameObject& o = e2.create("o");
  // A touch area is enough to take the press; this object has no sprite.
  o.add<BoxCollider>();
  e2.attach<Stages>(o, "Stages");
  h2.frame();  // frame 0
  // Runs frame 1, the one whose order is checked. Frame 0 logged nothing, so the log needs no
  // clearing.
  h2.press(Vec3{0, 0, 0});
  EXPECT_EQ(h2.texts(), (std::vector<std::string>{"input", "update", "sequence", "tween, still there: yes"}));
  EXPECT_EQ(e2.tryFindAny("o"), nullptr);
}

TEST_F(EngineTest, ASceneLoadHappensAtTheEndOfTheFrameAndKeptAliveObjectsSurviveIt) {
  h.loadJsonScenes({{"One", R"json({ "objects": [
                       { "name": "music", "keepAlive": true, "behaviours": [ { "type": "Probe", "fields": { "label": "music" } } ] },
                       { "name": "ctl", "behaviours": [ { "type": "Probe", "fields": { "label": "one" } } ] } ] })json"},
                    {"Two", R"json({ "objects": [ { "name": "ctl", "behaviours": [ { "type": "Probe", "fields": { "label": "two" } } ] } ] })json"}});
  h.frame();
  // The cast holds because the name "Probe" is registered for this class.
  auto& one = static_cast<Probe&>(e.behaviourOf(h.obj("ctl"), "Probe"));
  one.steps();  // pending when the scene goes
  bool sawOneAfterRequest = false;
  one.onUpdate = [&](Probe& self) {
    self.engine().loadScene("Two");
    self.engine().loadScene("One");
    self.engine().loadScene("Two");  // the last request of the frame wins
    // Looks from inside the handler, after three requests: the old scene must still be the current
    // one and its objects still findable.
    sawOneAfterRequest = self.engine().sceneName() == "One" && self.engine().tryFind("ctl") != nullptr;
  };
  // The load at the end of this frame takes the old "ctl" away, and one refers to its behaviour,
  // so one must not be used after this line.
  h.frame();
  EXPECT_TRUE(sawOneAfterRequest);
  EXPECT_EQ(e.sceneName(), "Two");
  // The index counts from 0 in the order the scenes were given, so the second one is 1.
  EXPECT_EQ(e.buildIndex(), 1);
  ASSERT_NE(e.tryFind("music"), nullptr);
  h.seconds(1);
  // The new scene's objects start in the next frame; the old scene's sequence ended with it.
  EXPECT_EQ(h.texts(), (std::vector<std::string>{"music start", "one start", "one step 1", "two start"}));
  EXPECT_THROW(e.loadScene("two"), MissingObject);  // scene names are compared exactly
}

TEST_F(EngineTest, PlayOnStartSoundsBeginInTheFirstFrameAndKeptMusicIsNotRestartedByALoad) {
  // The counts at the end read "sound" events, so the channel is chosen before the first frame
  // starts the music.
  e.setTraceChannels({"sound"});
  h.loadJsonScenes({{"One", R"json({ "objects": [
                       { "name": "music", "keepAlive": true, "sound": { "clip": "pop", "loop": true, "playOnStart": true } },
                       { "name": "quiet", "active": false, "sound": { "clip": "pop", "playOnStart": true } } ] })json"},
                    {"Two", R"json({ "objects": [] })json"}});
  h.frame();
  EXPECT_TRUE(h.get<SoundSource>("music").isPlaying());
  e.loadScene("Two");
  h.seconds(1);
  h.obj("music");  // survived
  const auto events = h.texts(LogSink::Kind::Event);
  // A second event would mean that the load had run playOnStart again on the kept object.
  EXPECT_EQ(std::count(events.begin(), events.end(), "sound music"), 1);
  EXPECT_EQ(std::count(events.begin(), events.end(), "sound quiet"), 0);  // never active
}

TEST_F(EngineTest, RemovedBehaviourStillRunsItsCompletionCallbackOnTheSameInstance) {
  GameObject& a = e.create("a");
  auto p = probe(a, "a");
  h.frame();
  // The bound callback holds the instance itself, so it needs neither the object's list of
  // components nor the test's p to reach it.
  e.tweens().moveX(a, 3, 0.5f).onComplete(p->bind(&Probe::ping));
  a.remove(*p);
  // Must come after the remove, which still needs *p.
  p.reset();  // only the tween holds it now
  h.frame();
  EXPECT_EQ(a.tryGet<Probe>(), nullptr);
  // The tween moves a, which is alive, so it runs to its end and calls back. Had a been destroyed,
  // the callback would have been dropped.
  h.seconds(0.5);
  EXPECT_TRUE(h.has("a ping"));
}

TEST_F(EngineTest, FailingTweenCallbackLogsOneErrorAndTheGameGoesOn) {
  GameObject& a = e.create("a");
  e.tweens().moveX(a, 1, 0.1f).onComplete([&] {
    e.log("callback runs");
    // Throws after the first log line. The tween on b has the same length and ends in the same
    // frame, so its callback shows that the rest of the tweens are still served.
    e.find("ghost");
  });
  e.tweens().moveX(e.create("b"), 1, 0.1f).onComplete([&] { e.log("other callback"); });
  h.seconds(0.2);
  EXPECT_EQ(h.texts(), (std::vector<std::string>{"callback runs", "other callback"}));
  EXPECT_EQ(h.errors().size(), 1u);
}

TEST_F(EngineTest, TweenOfADestroyedTargetIsDroppedWithoutItsCallback) {
  GameObject& a = e.create("a");
  e.tweens().moveX(a, 1, 0.5f).onComplete([&] { e.log("should not run"); });
  h.frame();
  e.destroy(a);
  h.seconds(1);
  EXPECT_FALSE(h.has("should not run"));
  // The tween is gone from the list and not merely silent.
  EXPECT_EQ(e.tweens().count(), 0u);
}

TEST_F(EngineTest, ButtonsAndEventsCallNamedOperations) {
  GameObject& ctl = e.create("Ctl");
  probe(ctl, "ctl");
  GameObject& btn = touchable("Btn", {1, 1, 0});
  // The values are the object, the behaviour, the operation, whether a number is passed, and that
  // number. The second button passes 7, hence "ctl poke 7".
  btn.add<ToolkitButton>()->onTap = {"Ctl", "Probe", "ping", false, 0};
  GameObject& btn2 = touchable("Btn2", {-1, -1, 0});
  btn2.add<ToolkitButton>()->onTap = {"Ctl", "Probe", "poke", true, 7};
  h.frame();
  h.tap("Btn");
  h.tap("Btn2");
  // A call whose target cannot be resolved logs an error and returns, unlike find, which throws to
  // its caller.
  e.call({"Ctl", "Probe", "nothing", false, 0});
  e.call({"Nobody", "Probe", "ping", false, 0});
  EXPECT_EQ(h.texts(), (std::vector<std::string>{"ctl start", "ctl ping", "ctl poke 7"}));
  EXPECT_EQ(h.errors(), (std::vector<std::string>{"Probe has no operation \"nothing\"", "no object named \"Nobody\""}));
}

TEST_F(EngineTest, ButtonDoesNotFireWhenTheFingerLeavesIt) {
  GameObject& ctl = e.create("Ctl");
  probe(ctl, "ctl");
  GameObject& btn = touchable("Btn", {1, 1, 0});
  btn.add<ToolkitButton>()->onTap = {"Ctl", "Probe", "ping", false, 0};
  h.frame();
  h.press("Btn");
  // The button covers 0.5 to 1.5 on both axes, so the finger is well off it when it lifts.
  h.move({-3, -3, 0});
  h.release();
  EXPECT_FALSE(h.has("ctl ping"));
}

TEST_F(EngineTest, DisabledTouchAreaReportsAnEmptyBoxAtTheOrigin) {
  GameObject& a = touchable("a", {2, 3, 0});
  auto& col = a.get<BoxCollider>();
  EXPECT_EQ(col.bounds(), (Box{{2, 3, 0}, {0.5f, 0.5f, 0}}));
  col.setEnabled(false);
  // The box falls back to the origin, not to the object's own place at 2, 3, so code that reads
  // bounds must not take its centre for a position while the area is off.
  EXPECT_EQ(col.bounds(), Box{});
  col.setEnabled(true);
  a.setActive(false);
  EXPECT_EQ(col.bounds(), Box{});
}

TEST_F(EngineTest, SpriteBoundsFollowRotationAndScale) {
  GameObject& a = e.create("a");
  auto sr = a.add<SpriteRenderer>();
  sr->setSize({2, 1, 0});
  a.setPosition({1, 1, 0});
  a.transform().setLocalScale({2, 3, 1});
  // Extents are half sizes: 2 x 1 scaled by 2 and 3 is 4 x 3, which gives 2 and 1.5. A quarter
  // turn then swaps them.
  EXPECT_TRUE(test::near(sr->bounds().extents, {2, 1.5f, 0}));
  a.transform().setLocalEuler({0, 0, 90});
  EXPECT_TRUE(test::near(sr->bounds().extents, {1.5f, 2, 0}));
  EXPECT_TRUE(test::near(sr->bounds().center, {1, 1, 0}));
  a.transform().setLocalEuler({0, 0, 45});
  a.transform().setLocalScale({1, 1, 1});
  // At 45 degrees the upright box around the sprite reaches half the width plus half the height,
  // times cos 45: 1.5 * 0.7071, about 1.06 both ways.
  const float e45 = (2 + 1) * 0.5f * std::sqrt(0.5f);
  EXPECT_TRUE(test::near(sr->bounds().extents, {e45, e45, 0}));
  // A parent's scale and position carry into the child's bounds.
  GameObject& parent = e.create("p");
  parent.setPosition({-2, 0, 0});
  parent.transform().setLocalScale({0.5f, 0.5f, 1});
  a.transform().setLocalEuler({});
  // With false the local values stay as they are, so the parent's 0.5 shrinks the sprite to 1 x
  // 0.5. The centre lands at -2 + 2 * 0.5 = -1.
  a.transform().setParent(&parent, false);
  a.transform().setLocalPosition({2, 0, 0});
  EXPECT_TRUE(test::near(sr->bounds().center, {-1, 0, 0}));
  EXPECT_TRUE(test::near(sr->bounds().extents, {0.5f, 0.25f, 0}));
}

TEST_F(EngineTest, DetachingKeepsTheWorldPosition) {
  GameObject& parent = e.create("p");
  parent.setPosition({3, -1, 0});
  parent.transform().setLocalEuler({0, 0, 90});
  parent.transform().setLocalScale({2, 2, 1});
  GameObject& item = e.create("item", &parent);
  item.transform().setLocalPosition({1, 0, 0});
  // The local 1, 0 is scaled to 2, 0, turned by 90 degrees to 0, 2 and then moved by 3, -1.
  EXPECT_TRUE(test::near(item.position(), {3, 1, 0}));
  // Without the second argument the world placement is kept, so the item's local scale and angle
  // take over what the parent used to add.
  item.transform().setParent(nullptr);
  EXPECT_TRUE(test::near(item.position(), {3, 1, 0}));
  EXPECT_TRUE(test::near(item.transform().localScale(), {2, 2, 1}));
  EXPECT_NEAR(item.transform().localEuler().z, 90, 1e-4);
}

TEST_F(EngineTest, CloneGetsASuffixSoLookupsFindTheTemplate) {
  GameObject& tpl = touchable("coin", {0, 0, 0});
  probe(tpl, "coin");
  GameObject& c = e.clone(tpl, Vec3{1, 2, 0});
  EXPECT_EQ(c.name(), "coin (Clone)");
  EXPECT_EQ(&e.find("coin"), &tpl);
  EXPECT_TRUE(test::near(c.position(), {1, 2, 0}));
  ASSERT_NE(c.tryGet<Probe>(), nullptr);
  EXPECT_EQ(c.tryGet<Probe>()->label, "coin");  // fields are copied
  EXPECT_NE(c.tryGet<Probe>(), tpl.tryGet<Probe>());
  h.frame();
  // The clone was made before the template had started, and each of the two starts by itself under
  // the copied label.
  EXPECT_EQ(h.texts(), (std::vector<std::string>{"coin start", "coin start"}));
}

TEST_F(EngineTest, CameraConvertsScreenToWorldAndBack) {
  const Camera& cam = e.camera();
  EXPECT_TRUE(test::near(cam.screenToWorld({270, 480, 0}), {0, 0, 0}));
  // Screen y grows downwards and world y upwards, so the top left pixel has a positive y. 960
  // pixels show 10 units, 96 per unit, and 540 / 96 / 2 gives 2.8125.
  EXPECT_TRUE(test::near(cam.screenToWorld({0, 0, 0}), {-2.8125f, 5, 0}));
  EXPECT_TRUE(test::near(cam.screenToWorld({540, 960, 0}), {2.8125f, -5, 0}));
  EXPECT_TRUE(test::near(cam.screenToWorld(cam.worldToScreen({1.25f, -3.5f, 0})), {1.25f, -3.5f, 0}));
}

TEST_F(EngineTest, BackKeyIsSampledOncePerFrame) {
  GameObject& a = e.create("a");
  int presses = 0, held = 0;
  probe(a, "a")->onUpdate = [&](Probe& self) {
    presses += self.engine().backPressed();
    held += self.engine().backHeld();
  };
  h.back(0.1);
  h.frame();
  EXPECT_EQ(presses, 1);
  // 0.1 s is six frames. Held is true in each of them and pressed only in the first; the extra
  // frame shows that both end with the hold.
  EXPECT_EQ(held, 6);
}

TEST_F(EngineTest, ABackKeyHeldIntoANewSceneCountsThereOnlyAfterItIsLetGo) {
  h.loadJsonScenes({{"One", R"json({ "objects": [ { "name": "ctl", "behaviours": [ { "type": "Probe" } ] } ] })json"},
                    {"Two", R"json({ "objects": [ { "name": "ctl", "behaviours": [ { "type": "Probe" } ] } ] })json"}});
  h.frame();
  static_cast<Probe&>(e.behaviourOf(h.obj("ctl"), "Probe")).onUpdate = [](Probe& self) {
    if (self.engine().backHeld()) self.engine().loadScene("Two");
  };
  // Set by hand, because this hold has to last beyond the scene change and h.back lets go by
  // itself.
  e.input().backDown = true;
  h.frame();  // the press loads Two at the end of this frame
  ASSERT_EQ(e.sceneName(), "Two");
  int held = 0, presses = 0;
  // The new scene has its own "ctl", so the counting hook has to be put on that one.
  static_cast<Probe&>(e.behaviourOf(h.obj("ctl"), "Probe")).onUpdate = [&](Probe& self) {
    held += self.engine().backHeld();
    presses += self.engine().backPressed();
  };
  h.seconds(0.3);  // still the same hold
  EXPECT_EQ(held, 0);
  EXPECT_FALSE(e.backHeld());
  e.input().backDown = false;
  // The frame with the key up is needed: the key is sampled once per frame, and without it the two
  // holds would look like one.
  h.frame();
  e.input().backDown = true;  // a new press in Two acts there, on every frame it is held
  h.frame(3);
  EXPECT_EQ(held, 3);
  EXPECT_EQ(presses, 1);
}

TEST_F(EngineTest, LoadSceneNowInsideAFrameWaitsForTheEndOfTheFrame) {
  h.loadJsonScenes({{"One", R"json({ "objects": [ { "name": "a", "behaviours": [ { "type": "Probe", "fields": { "label": "a" } } ] },
                                                  { "name": "b", "behaviours": [ { "type": "Probe", "fields": { "label": "b" } } ] } ] })json"},
                    {"Two", R"json({ "objects": [ { "name": "c", "behaviours": [ { "type": "Probe", "fields": { "label": "c" } } ] } ] })json"}});
  h.frame();
  bool bRan = false;
  static_cast<Probe&>(e.behaviourOf(h.obj("a"), "Probe")).onUpdate = [](Probe& self) {
    self.engine().loadSceneNow("Two");
    // Throws if the load has already happened. Together with bRan, which needs b's update later in
    // this frame, it shows that the frame finishes on the old scene.
    self.engine().find("b");  // the frame's objects are still there
  };
  static_cast<Probe&>(e.behaviourOf(h.obj("b"), "Probe")).onUpdate = [&](Probe&) { bRan = true; };
  h.frame();
  EXPECT_TRUE(bRan);
  EXPECT_EQ(h.errors(), std::vector<std::string>{});
  EXPECT_EQ(e.sceneName(), "Two");
  h.frame();
  EXPECT_TRUE(h.has("c start"));
}

TEST_F(EngineTest, TheCurrentSceneOutlivesTheCatalogueItCameFrom) {
  h.loadJsonScenes({{"One", R"json({ "objects": [ { "name": "a" } ],
                                     "groups": { "g": [ { "target": "a", "property": "x", "to": 2, "duration": 0.5 } ] } })json"}});
  e.setCatalogue(SceneCatalogue{});  // the scene's data must not go with it
  // The group is looked up after the catalogue was replaced by an empty one, so its data must come
  // from what the current scene keeps.
  e.startGroup("g");
  h.seconds(1);
  EXPECT_EQ(h.errors(), std::vector<std::string>{});
  EXPECT_FLOAT_EQ(h.pos("a").x, 2);
}

TEST_F(EngineTest, AnErrorThatIsNotAStandardExceptionStopsOnlyItsHandler) {
  GameObject& a = e.create("a");
  // An int has no message to report, so the log gets a fixed text. b is attached after a and must
  // still update in both frames.
  probe(a, "a")->onUpdate = [](Probe&) { throw 42; };
  GameObject& b = e.create("b");
  int updates = 0;
  probe(b, "b")->onUpdate = [&](Probe&) { ++updates; };
  h.frame(2);
  EXPECT_EQ(updates, 2);
  EXPECT_EQ(h.errors(), (std::vector<std::string>{"an unknown error stopped a handler", "an unknown error stopped a handler"}));
}

}  // namespace
}  // namespace snack
