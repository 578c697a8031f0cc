// The grown-ups' gate: a page outside the game opens only after a right answer; a wrong
// answer, closing the gate or a scene without one opens nothing; the setting turns it off.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>

#include "shell/gate.hpp"
#include "support/gate_answers.hpp"
#include "support/headless.hpp"

namespace snack {
namespace {

using test::Headless;

constexpr const char* kPage = "https://www.example.com/page";

// A control that opens a page behind the gate, and one under the gate's panel.
struct Linker : BehaviourOf<Linker> {
  int pokes = 0;
  void link() {
    Engine& e = engine();
    Gate::ask(e, [&e] { e.browser().open(kPage); });
  }
  void poke() { ++pokes; }
};

void addLinker(BehaviourRegistry& r) { r.add<Linker>("Linker").op("link", &Linker::link).op("poke", &Linker::poke); }

constexpr const char* kScene = R"({ "parts": ["gate"], "objects": [
  { "name": "Controller", "behaviours": [ { "type": "Linker" } ] },
  { "name": "Link", "pos": [0, 3.5], "sprite": { "sprite": "btn_more", "order": 60 }, "collider": { "size": [1.2, 1.2] },
    "button": { "object": "Controller", "behaviour": "Linker", "op": "link" } },
  { "name": "Under", "pos": [0, -0.55], "sprite": { "sprite": "btn_ok", "order": 60 }, "collider": { "size": [1.2, 1.2] },
    "button": { "object": "Controller", "behaviour": "Linker", "op": "poke" } } ] })";

struct GateTest : ::testing::Test {
  Headless h{addLinker};
  GateTest() {
    h.loadJsonBeside(kScene);
    h.frame();
  }
  Gate& gate() { return h.engine().findBehaviour<Gate>("Gate"); }
  std::string question() const { return h.get<TextMesh>(Gate::kQuestion).text(); }
  int answer(int i) const { return std::stoi(h.get<TextMesh>(Gate::kAnswers[static_cast<std::size_t>(i)]).text()); }
  int product() const { return test::gateProduct(h); }
  int rightKey() const { return test::rightGateKey(h); }
  bool up() const { return h.obj(Gate::kPanel).activeSelf(); }
};

TEST_F(GateTest, ARightAnswerOpensThePageOnceAndClosesTheGate) {
  h.tap("Link");
  EXPECT_TRUE(up());
  EXPECT_TRUE(h.browser().opened.empty());
  h.tap(Gate::kAnswers[static_cast<std::size_t>(rightKey())]);
  EXPECT_EQ(h.browser().opened, std::vector<std::string>{kPage});
  EXPECT_FALSE(up());
  h.seconds(1);
  EXPECT_EQ(h.browser().opened.size(), 1u);
  EXPECT_TRUE(h.errors().empty());
}

TEST_F(GateTest, AWrongAnswerOrClosingOpensNothingAndTheNextAskIsAFreshQuestion) {
  h.engine().setTraceChannels({"sound"});
  h.tap("Link");
  const int wrong = (rightKey() + 1) % 3;
  h.tap(Gate::kAnswers[static_cast<std::size_t>(wrong)]);
  EXPECT_FALSE(up());
  EXPECT_TRUE(h.browser().opened.empty());
  // A wrong answer is heard, in the frame of the tap.
  const auto heard = [&] {
    const auto events = h.events();
    return std::count(events.begin(), events.end(), "sound GateWrong");
  };
  EXPECT_EQ(heard(), 1);
  // Asking again and closing opens nothing either.
  h.tap("Link");
  EXPECT_TRUE(up());
  h.tap("GateClose");
  EXPECT_FALSE(up());
  h.seconds(1);
  EXPECT_TRUE(h.browser().opened.empty());
  // A right answer now opens only the page of this one ask, with no wrong sound.
  h.tap("Link");
  h.tap(Gate::kAnswers[static_cast<std::size_t>(rightKey())]);
  EXPECT_EQ(h.browser().opened.size(), 1u);
  EXPECT_EQ(heard(), 1);
}

TEST_F(GateTest, WhileUpOnlyItsOwnButtonsAnswer) {
  h.tap("Link");
  // "Under" lies beneath the middle answer key and the shade covers the rest of the screen.
  h.press(Vec3{0, -0.55f, 0});
  h.release();
  h.frame();
  h.press(Vec3{0, 3.5f, 0});  // the link itself
  h.release();
  h.frame();
  EXPECT_EQ(h.engine().findBehaviour<Linker>("Linker").pokes, 0);
  EXPECT_TRUE(up());
  h.tap("GateClose");
  h.tap("Under");
  EXPECT_EQ(h.engine().findBehaviour<Linker>("Linker").pokes, 1);
}

TEST_F(GateTest, QuestionsAreTwoToNineInWordsWithThreeDifferentAnswersOneRight) {
  std::set<std::string> asked;
  for (int k = 0; k < 60; ++k) {
    gate().open([] {});
    const std::string q = question();
    asked.insert(q);
    ASSERT_NE(product(), -1) << q;
    std::set<int> keys = {answer(0), answer(1), answer(2)};
    EXPECT_EQ(keys.size(), 3u) << q;
    EXPECT_EQ(std::count_if(keys.begin(), keys.end(), [&](int a) { return a == product(); }), 1) << q;
    for (int a : keys) EXPECT_GT(a, 0) << q;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(q, m, std::regex("What is (two|three|four|five|six|seven|eight|nine) times "
                                                  "(two|three|four|five|six|seven|eight|nine)\\?")))
        << q;
    gate().close();
  }
  EXPECT_GT(asked.size(), 20u);  // the game's random numbers pick them
}

TEST_F(GateTest, TheSameSeedAsksTheSameQuestion) {
  h.engine().random().seed(7);
  gate().open([] {});
  const std::string first = question();
  const int key = rightKey();
  gate().close();
  h.engine().random().seed(7);
  gate().open([] {});
  EXPECT_EQ(question(), first);
  EXPECT_EQ(rightKey(), key);
}

TEST(Gate, TurnedOffThePageOpensAtOnce) {
  Headless h(addLinker);
  h.engine().settings().grownUpsGate = false;
  h.loadJsonBeside(kScene);
  h.frame();
  h.tap("Link");
  EXPECT_EQ(h.browser().opened, std::vector<std::string>{kPage});
  EXPECT_FALSE(h.obj(Gate::kPanel).activeSelf());
}

TEST(Gate, AScreenWithoutAGateOpensNothingAndSaysWhy) {
  Headless h(addLinker);
  h.loadJson(R"({ "objects": [ { "name": "Controller", "behaviours": [ { "type": "Linker" } ] } ] })");
  h.frame();
  h.engine().call({.object = "Controller", .behaviour = "Linker", .op = "link"});
  EXPECT_TRUE(h.browser().opened.empty());
  ASSERT_EQ(h.errors().size(), 1u);
  EXPECT_NE(h.errors()[0].find("Gate"), std::string::npos) << h.errors()[0];
}

TEST(Gate, TheSettingTakesOnAndOffOnly) {
  Settings s;
  EXPECT_TRUE(s.grownUpsGate);
  EXPECT_TRUE(s.set("grownUpsGate", "off"));
  EXPECT_FALSE(s.grownUpsGate);
  EXPECT_TRUE(s.set("grownUpsGate", "on"));
  EXPECT_TRUE(s.grownUpsGate);
  EXPECT_THROW(s.set("grownUpsGate", "no"), DataError);
}

}  // namespace
}  // namespace snack
