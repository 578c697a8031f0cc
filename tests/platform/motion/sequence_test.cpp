// Waiting sequences: resume order within a frame and ends while waiting, at scale.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/engine/engine.hpp"
#include "support/headless.hpp"

namespace snack {
namespace {

using test::Headless;

class Napper : public BehaviourOf<Napper> {
 public:
  std::string label;
  std::function<void()> onWake;
  Sequence nap(double first, double second) {
    co_await wait(first);
    engine().log(label + " wakes");
    if (onWake) onWake();
    co_await wait(second);
    engine().log(label + " wakes again");
  }
};

struct SequenceTest : ::testing::Test {
  Headless h{[](BehaviourRegistry& r) { r.add<Napper>("Napper"); }};
  Engine& e = h.engine();

  std::shared_ptr<Napper> napper(const std::string& label) {
    auto n = e.attach<Napper>(e.create(label), "Napper");
    n->label = label;
    return n;
  }
};

// Sequences due in the same frame resume in the order they were started, whether they
// wait the same time or different times that end within that frame.
TEST_F(SequenceTest, DueInOneFrameTheyResumeInTheOrderTheyStarted) {
  struct Case {
    const char* name;
    std::vector<double> waits;  // by start order
  };
  const std::vector<Case> cases = {
      {"same wait", std::vector<double>(40, 0.5)},
      {"shorter waits started later", {0.51, 0.508, 0.506, 0.504, 0.502, 0.501}},
      {"mixed", {0.505, 0.502, 0.51, 0.501, 0.502, 0.509}},
  };
  for (const Case& c : cases) {
    Headless hc{[](BehaviourRegistry& r) { r.add<Napper>("Napper"); }};
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < c.waits.size(); ++i) {
      const std::string label = "n" + std::to_string(i);
      auto n = hc.engine().attach<Napper>(hc.engine().create(label), "Napper");
      n->label = label;
      n->nap(c.waits[i], 10);
      expected.push_back(label + " wakes");
    }
    hc.clearLog();
    // Each case's waits all end within one frame: the one at 0.5 s or the one after it
    // (past 0.5 s, up to 0.5167 s). The first frame runs at the start time.
    hc.frame(32);
    EXPECT_EQ(hc.texts(), expected) << c.name;
  }
}

// One that a resumed sequence stops in the same frame does not resume; the rest do, on time.
TEST_F(SequenceTest, StoppedWhileDueInTheSameFrameItDoesNotResume) {
  auto a = napper("a");
  auto b = napper("b");
  auto c = napper("c");
  a->onWake = [&] { b->stopAllSequences(); };
  a->nap(0.5, 10);
  b->nap(0.5, 10);
  c->nap(0.5, 0.5);
  h.clearLog();
  h.seconds(1.1);
  EXPECT_EQ(h.texts(), (std::vector<std::string>{"a wakes", "c wakes", "c wakes again"}));
  EXPECT_EQ(e.sequences().pendingOf(*b), 0u);
}

// Destroying objects whose sequences wait leaves the other waits intact and on time.
TEST_F(SequenceTest, DestroyedDuringTheirWaitTheOthersStillResumeOnTime) {
  std::vector<std::shared_ptr<Napper>> all;
  for (int i = 0; i < 200; ++i) {
    all.push_back(napper("n" + std::to_string(i)));
    all.back()->nap(0.251 + 0.001 * (i % 7), 0.25);  // all due in one frame
  }
  h.frame(5);
  for (int i = 0; i < 200; ++i)
    if (i % 10 != 3) e.destroy(all[static_cast<std::size_t>(i)]->gameObject());
  h.frame();
  EXPECT_EQ(e.sequences().pending(), 20u);
  h.clearLog();
  const double t0 = h.time();
  h.seconds(1);
  std::vector<std::string> expected;
  for (int i = 3; i < 200; i += 10) expected.push_back("n" + std::to_string(i) + " wakes");
  for (int i = 3; i < 200; i += 10) expected.push_back("n" + std::to_string(i) + " wakes again");
  EXPECT_EQ(h.texts(), expected);
  EXPECT_LT(*h.timeOf("n3 wakes"), t0 + 0.25);
  EXPECT_EQ(e.sequences().pending(), 0u);
}

// A wait of no number resumes in the next frame and leaves the other waits in order.
TEST_F(SequenceTest, AWaitOfNoNumberResumesInTheNextFrame) {
  auto a = napper("a");
  auto b = napper("b");
  a->nap(0.25, 0.25);
  b->nap(std::numeric_limits<double>::quiet_NaN(), 0.1);
  h.clearLog();
  h.frame(2);  // the frame they started in, then the next
  EXPECT_EQ(h.texts(), std::vector<std::string>{"b wakes"});
  h.seconds(1);
  EXPECT_EQ(h.texts(), (std::vector<std::string>{"b wakes", "b wakes again", "a wakes", "a wakes again"}));
}

}  // namespace
}  // namespace snack
