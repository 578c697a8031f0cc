// What the catch game tells a child at the end of a play: a caught ghost shows on the panel with
// a soft "oops", a time-out plays a soft "time up", a pass cheers with a sound and a burst; the
// instruction panels show the ghost whole; the fail panel's replay is as big as its video button.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "minigame/catch.hpp"
#include "minigame/harness.hpp"

namespace snack {
namespace {

using test::MiniGameHarness;

struct Box {
  float x0, y0, x1, y1;
  float area() const { return std::max(0.0f, x1 - x0) * std::max(0.0f, y1 - y0); }
};

// Where a sprite is drawn, in world units.
Box drawn(const GameObject& o) {
  const SpriteRenderer& s = o.get<SpriteRenderer>();
  const Vec3 sc = o.transform().lossyScale();
  const Vec3 p = o.position();
  const float w = s.size().x * sc.x, h = s.size().y * sc.y;
  return {p.x - w * s.pivot().x, p.y - h * s.pivot().y, p.x + w * (1 - s.pivot().x), p.y + h * (1 - s.pivot().y)};
}

Box overlap(const Box& a, const Box& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// The event lines (sound and particle traces) logged at time `t`.
std::vector<std::string> eventsAt(const test::Headless& h, double t) {
  std::vector<std::string> out;
  for (const auto& l : h.lines())
    if (l.kind == LogSink::Kind::Event && l.time == t) out.push_back(l.text);
  return out;
}

void trace(MiniGameHarness& g) { g.e.setTraceChannels({"sound", "particles"}); }

TEST(MiniGameFeedback, ACaughtGhostShowsOnThePanelWithASoftOops) {
  MiniGameHarness g;
  g.startPlay(1);
  trace(g);
  g.h.seconds(2);
  EXPECT_FALSE(g.h.obj("oops_ghost").activeSelf());
  g.dropIntoBasket("ghost");
  g.h.frame();
  const auto caught = g.h.timeOf("collisionghose");
  ASSERT_TRUE(caught);
  // In the very frame the ghost lands: the panel, the ghost on it in the star's place, the sound.
  EXPECT_TRUE(g.shown("Adspanel1"));
  EXPECT_TRUE(g.h.obj("oops_ghost").activeInHierarchy());
  EXPECT_EQ(g.h.sprite("oops_ghost"), "ghost");
  EXPECT_FALSE(g.h.obj("show_star").activeSelf());
  EXPECT_EQ(eventsAt(g.h, *caught), std::vector<std::string>{"sound wrong"});
  EXPECT_EQ(g.h.get<SoundSource>("wrong").clip(), "oops");
  EXPECT_FALSE(g.h.has("sound timeup"));
}

TEST(MiniGameFeedback, ATimeOutPlaysASoftSoundAsThePanelComesUp) {
  MiniGameHarness g;
  g.startPlay(1);
  trace(g);
  // Nothing is caught: the clock runs out.
  g.h.get<PhysicsBody>("colider").setEnabled(false);
  ASSERT_TRUE(g.until([&] { return g.shown("Adspanel1"); }, 42));
  const auto up = g.h.eventTime("sound timeup");
  ASSERT_TRUE(up);
  EXPECT_EQ(eventsAt(g.h, *up), std::vector<std::string>{"sound timeup"});
  EXPECT_LT(minigame::timer, 0.0f);
  EXPECT_EQ(g.h.get<SoundSource>("timeup").clip(), "time_up");
  // The star stays: nothing went wrong but the clock.
  EXPECT_TRUE(g.h.obj("show_star").activeSelf());
  EXPECT_FALSE(g.h.obj("oops_ghost").activeSelf());
  g.h.seconds(2);
  EXPECT_EQ(g.h.eventTimes("sound timeup").size(), 1u);
  EXPECT_FALSE(g.h.has("sound wrong"));
}

TEST(MiniGameFeedback, APassCheersWithASoundAndABurstOnce) {
  MiniGameHarness g;
  g.startPlay(1);
  trace(g);
  g.h.seconds(0.5);
  coinmove::j = 14;
  g.h.get<TextMesh>("text").setText("14");
  g.dropIntoBasket("toy_bear");
  g.h.frame();
  // The coin flies 1 s to the counter; the frame after it is counted, the play passes.
  ASSERT_TRUE(g.until([&] { return g.text("text") == "15"; }, 1.5));
  EXPECT_FALSE(g.shown("Replay2"));
  EXPECT_FALSE(g.h.has("sound cheer"));
  g.h.frame();
  EXPECT_TRUE(g.shown("Replay2"));
  const auto cheer = g.h.eventTime("sound cheer");
  ASSERT_TRUE(cheer);
  EXPECT_EQ(eventsAt(g.h, *cheer), (std::vector<std::string>{"sound cheer", "particles cheer_burst"}));
  EXPECT_TRUE(g.h.get<ParticleEffect>("cheer_burst").isPlaying());
  EXPECT_EQ(g.h.get<SoundSource>("cheer").clip(), "yay");
  g.h.seconds(1);
  EXPECT_EQ(g.h.eventTimes("sound cheer").size(), 1u);
  EXPECT_FALSE(g.h.has("sound timeup"));
}

TEST(MiniGameFeedback, TheInstructionPanelsShowTheGhostWhole) {
  for (int stage = 1; stage <= 3; ++stage) {
    SCOPED_TRACE(stage);
    MiniGameHarness g;
    g.load(stage);
    g.h.frame();
    const char* note = stage == 1 ? "Note" : stage == 2 ? "Note2" : "Note3";
    ASSERT_TRUE(g.shown(note));
    const GameObject* ghost = nullptr;
    const GameObject* no = nullptr;
    for (GameObject* o : g.e.objects()) {
      if (o->transform().parent() != &g.h.obj(note)) continue;
      if (o->name() == "show_ghost") ghost = o;
      if (o->name() == "show_no") no = o;
    }
    ASSERT_TRUE(ghost && no);
    const Box gb = drawn(*ghost), nb = drawn(*no);
    // The "no" sign is a badge at the ghost's corner: it covers little of it and never its face.
    EXPECT_LT(overlap(gb, nb).area(), 0.1f * gb.area());
    const float cx = (gb.x0 + gb.x1) / 2, cy = (gb.y0 + gb.y1) / 2;
    EXPECT_FALSE(cx > nb.x0 && cx < nb.x1 && cy > nb.y0 && cy < nb.y1);
    // At least as big as the toy the child is to catch.
    const GameObject& toy = *g.e.tryFind("show_toy");
    EXPECT_GE(gb.area(), drawn(toy).area());
    // And inside the panel.
    const Box pb = drawn(g.h.obj(note));
    EXPECT_GE(gb.x0, pb.x0);
    EXPECT_LE(gb.x1, pb.x1);
    EXPECT_GE(nb.x0, pb.x0);
    EXPECT_LE(nb.x1, pb.x1);
  }
}

TEST(MiniGameFeedback, TheFailPanelShowsReplayFirstAndLargestTheVideoButtonSmallerAndApart) {
  MiniGameHarness g;
  g.startPlay(2);
  g.h.seconds(1);
  g.dropIntoBasket("ghost");
  g.h.frame();
  ASSERT_TRUE(g.shown("Adspanel1"));
  const Box again = drawn(g.h.obj("Again")), watch = drawn(g.h.obj("Watch"));
  EXPECT_EQ(g.h.sprite("Again"), "btn_replay");
  EXPECT_GE(again.area(), 2 * watch.area());
  // The replay first, the video button apart in the corner below, never touching it, quieter.
  EXPECT_LT(again.x1 + 0.1f, watch.x0);
  EXPECT_LT(g.h.pos("Watch").y, g.h.pos("Again").y);
  EXPECT_NE(g.h.get<SpriteRenderer>("Watch").color(), 0xffffffffu);
  // Still a finger's size: at least 1.3 units (15 mm on a phone) each way.
  const snack::Box touch = g.h.get<BoxCollider>("Watch").bounds();
  EXPECT_GE(touch.max().x - touch.min().x, 1.3f - 1e-4f);
  // It plays the stage again, from its instruction panel.
  const auto loads = g.h.loads().size();
  g.h.tap("Again");
  g.h.seconds(1);
  EXPECT_EQ(g.h.loads().size(), loads + 1);
  EXPECT_EQ(g.h.loads().back(), "MiniGame");
  EXPECT_TRUE(g.shown("Note2"));
  EXPECT_FALSE(g.shown("Adspanel1"));
}

}  // namespace
}  // namespace snack
