// The grown-ups' gate: a page outside the game opens only after the right product is typed;
// a wrong answer, closing the gate or a scene without one opens nothing; two wrong answers
// rest the gate; a child tapping at random, in the same places or the same key almost never
// gets through; every operation that opens a page meets it; the setting turns it off.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <random>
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
  void link() { Gate::openPage(engine(), kPage); }
  void poke() { ++pokes; }
};

// These op names are the strings the buttons in kScene and the direct call without a gate use, so
// they must change together.
void addLinker(BehaviourRegistry& r) { r.add<Linker>("Linker").op("link", &Linker::link).op("poke", &Linker::poke); }

constexpr const char* kScene = R"({ "parts": ["gate"], "objects": [
  { "name": "Controller", "behaviours": [ { "type": "Linker" } ] },
  { "name": "Link", "pos": [0, 4.6], "sprite": { "sprite": "btn_more", "order": 60 }, "collider": { "size": [1.2, 0.6] },
    "button": { "object": "Controller", "behaviour": "Linker", "op": "link" } },
  { "name": "Under", "pos": [0, -0.7], "sprite": { "sprite": "btn_ok", "order": 60 }, "collider": { "size": [1.2, 1.2] },
    "button": { "object": "Controller", "behaviour": "Linker", "op": "poke" } } ] })";

struct GateTest : ::testing::Test {
  Headless h{addLinker};
  GateTest() {
    h.loadJsonBeside(kScene);
    h.frame();
  }
  Gate& gate() { return h.engine().findBehaviour<Gate>("Gate"); }
  std::string question() const { return h.get<TextMesh>(Gate::kQuestion).text(); }
  std::string entry() const { return h.get<TextMesh>(Gate::kEntry).text(); }
  int product() const { return test::gateProduct(h); }
  bool up() const { return h.obj(Gate::kPanel).activeSelf(); }
  bool active(const char* name) const { return h.obj(name).activeInHierarchy(); }
  // Where each digit sits now.
  std::vector<Vec3> layout() const {
    std::vector<Vec3> at;
    for (const char* k : Gate::kKeys) at.push_back(h.obj(k).transform().localPosition());
    return at;
  }
  int heard() {
    const auto events = h.events();
    return static_cast<int>(std::count(events.begin(), events.end(), "sound GateWrong"));
  }
  int litDots() const {
    int n = 0;
    for (const char* d : Gate::kRestDots) n += h.obj(d).activeInHierarchy() ? 1 : 0;
    return n;
  }
};

TEST_F(GateTest, TheRightProductOpensThePageOnceAtItsSecondDigitAndClosesTheGate) {
  h.tap("Link");
  ASSERT_TRUE(up());
  const std::string answer = std::to_string(product());
  ASSERT_EQ(answer.size(), 2u) << question();
  test::typeOnGate(h, answer.substr(0, 1));
  EXPECT_EQ(entry(), answer.substr(0, 1));  // the digit typed shows
  EXPECT_TRUE(h.browser().opened.empty());
  test::typeOnGate(h, answer.substr(1));
  EXPECT_EQ(h.browser().opened, std::vector<std::string>{kPage});
  EXPECT_FALSE(up());
  h.seconds(1);
  EXPECT_EQ(h.browser().opened.size(), 1u);
  EXPECT_TRUE(h.errors().empty());
}

TEST_F(GateTest, AWrongAnswerIsHeardAndAsksANewQuestionWithTheDigitsMoved) {
  h.engine().setTraceChannels({"sound"});
  h.tap("Link");
  const std::string first = question();
  const std::vector<Vec3> before = layout();
  test::answerGate(h, false);
  EXPECT_EQ(heard(), 1);  // in the frame of the second digit
  EXPECT_TRUE(up());
  EXPECT_TRUE(h.browser().opened.empty());
  EXPECT_EQ(entry(), "");
  EXPECT_NE(layout(), before) << first << " / " << question();
  // One wrong answer does not rest the gate: the new question answers.
  test::answerGate(h);
  EXPECT_EQ(h.browser().opened, std::vector<std::string>{kPage});
  EXPECT_EQ(heard(), 1);
}

TEST_F(GateTest, TheClearKeyTakesBackTheDigitsTyped) {
  h.tap("Link");
  const std::string answer = std::to_string(product());
  test::typeOnGate(h, answer.substr(1, 1));  // a slip: the second digit first
  h.tap(Gate::kClear);
  EXPECT_EQ(entry(), "");
  test::typeOnGate(h, answer);
  EXPECT_EQ(h.browser().opened.size(), 1u);
}

TEST_F(GateTest, TwoWrongAnswersInARowRestTheGateForTenSecondsWithoutWords) {
  h.tap("Link");
  test::answerGate(h, false);
  test::answerGate(h, false);
  const double restStart = h.time() - Headless::kFrame;  // the frame of the second wrong digit
  ASSERT_TRUE(gate().resting());
  EXPECT_TRUE(active(Gate::kRest));
  EXPECT_EQ(litDots(), 10);
  for (const char* k : Gate::kKeys) EXPECT_FALSE(active(k)) << k;
  EXPECT_FALSE(active(Gate::kClear));
  EXPECT_FALSE(active(Gate::kQuestion));  // nothing to read while it rests

  // Taps where the keys were type nothing: the clock gives a gentle shake. One dot goes out a
  // second.
  h.press(Vec3{0, -0.7f, 0});
  EXPECT_NE(h.engine().shakeOffset(h.obj(Gate::kRest)), 0.0f);
  h.release();
  h.seconds(1);
  EXPECT_EQ(entry(), "");
  EXPECT_EQ(litDots(), 9);
  // Closing and asking again does not cut the rest short.
  h.tap("GateClose");
  h.tap("Link");
  EXPECT_TRUE(up());
  EXPECT_TRUE(active(Gate::kRest));

  ASSERT_TRUE(h.until([&] { return !gate().resting(); }, 11));
  EXPECT_NEAR(h.time() - Headless::kFrame - restStart, Gate::kRestSeconds, 1e-6);
  EXPECT_FALSE(active(Gate::kRest));
  EXPECT_TRUE(active(Gate::kQuestion));
  test::answerGate(h);
  EXPECT_EQ(h.browser().opened.size(), 1u);
}

TEST_F(GateTest, ARightAnswerBetweenTwoWrongOnesKeepsTheGateAwake) {
  h.tap("Link");
  test::answerGate(h, false);
  test::answerGate(h);
  h.tap("Link");
  test::answerGate(h, false);
  EXPECT_FALSE(gate().resting());
  EXPECT_TRUE(active(Gate::kKeys[0]));
}

TEST_F(GateTest, WhileUpOnlyItsOwnButtonsAnswer) {
  h.tap("Link");
  // "Under" lies beneath a key's place, and the shade covers the rest of the screen.
  for (Vec3 at : {Vec3{0, -0.7f, 0}, Vec3{2.5f, -4.6f, 0}, Vec3{0, 4.6f, 0}}) {
    h.press(at);
    h.release();
    h.frame();
  }
  EXPECT_EQ(h.engine().findBehaviour<Linker>("Linker").pokes, 0);
  EXPECT_TRUE(up());
  h.tap("GateClose");
  h.tap("Under");
  EXPECT_EQ(h.engine().findBehaviour<Linker>("Linker").pokes, 1);
}

TEST_F(GateTest, QuestionsAreTwoToNineInWordsWithTwoDigitProductsAndTheDigitsMoveEveryTime) {
  const std::vector<Vec3> places = layout();  // as the part lays the keypad out
  std::set<std::string> asked;
  std::vector<std::set<std::size_t>> placesOfDigit(10);
  for (int k = 0; k < 300; ++k) {
    gate().open([] {});
    const std::string q = question();
    asked.insert(q);
    ASSERT_TRUE(std::regex_match(q, std::regex("What is (two|three|four|five|six|seven|eight|nine) times "
                                               "(two|three|four|five|six|seven|eight|nine)\\?")))
        << q;
    EXPECT_GE(product(), 10) << q;
    const std::vector<Vec3> now = layout();
    for (std::size_t d = 0; d < 10; ++d) {
      const auto at = std::find(places.begin(), places.end(), now[d]);
      ASSERT_NE(at, places.end()) << "digit " << d << " off the keypad";
      placesOfDigit[d].insert(static_cast<std::size_t>(at - places.begin()));
      EXPECT_EQ(h.get<TextMesh>(Gate::kKeys[d]).text(), std::to_string(d));
    }
    std::set<std::size_t> taken;
    for (std::size_t d = 0; d < 10; ++d)
      taken.insert(static_cast<std::size_t>(std::find(places.begin(), places.end(), now[d]) - places.begin()));
    EXPECT_EQ(taken.size(), 10u);  // one digit a place
    gate().close();
  }
  EXPECT_GT(asked.size(), 40u);  // the game's random numbers pick them
  for (std::size_t d = 0; d < 10; ++d) EXPECT_EQ(placesOfDigit[d].size(), 10u) << "digit " << d;
}

TEST_F(GateTest, TheSameSeedAsksTheSameQuestionWithTheSameKeypad) {
  h.engine().random().seed(7);
  gate().open([] {});
  const std::string first = question();
  const std::vector<Vec3> keys = layout();
  gate().close();
  h.engine().random().seed(7);
  gate().open([] {});
  EXPECT_EQ(question(), first);
  EXPECT_EQ(layout(), keys);
}

// With the gate traced, what a grown-up reads and where each digit sits is one event line at
// every question: a test outside the process (the page's) answers from it alone.
TEST_F(GateTest, TracedItSaysEachQuestionAndWhereEveryKeySitsSoTappingThereAnswers) {
  h.clearLog();
  h.tap("Link");
  EXPECT_TRUE(h.events().empty()) << "untraced, the gate says nothing: " << h.events().front();
  gate().close();
  h.engine().setTraceChannels({"gate"});
  const std::regex traced(R"(gate (.+) \| keys((?: \d@-?\d+\.\d\d,-?\d+\.\d\d){10}))");
  const std::regex place(R"( (\d)@(-?\d+\.\d\d),(-?\d+\.\d\d))");
  // The last question traced, and the keys' places it gave.
  auto read = [&](std::string& q, std::array<Vec3, 10>& at) {
    const auto events = h.events();
    ASSERT_FALSE(events.empty());
    std::smatch m;
    ASSERT_TRUE(std::regex_match(events.back(), m, traced)) << events.back();
    q = m[1];
    const std::string keys = m[2];
    for (auto it = std::sregex_iterator(keys.begin(), keys.end(), place); it != std::sregex_iterator(); ++it)
      at[std::stoul((*it)[1])] = {std::stof((*it)[2]), std::stof((*it)[3]), 0};
  };
  auto tapAt = [&](Vec3 p) {
    h.press(p);
    h.release();
  };
  h.clearLog();
  h.tap("Link");
  std::string q;
  std::array<Vec3, 10> at{};
  read(q, at);
  EXPECT_EQ(q, question());
  for (std::size_t d = 0; d < 10; ++d) {
    const Vec3 p = h.pos(Gate::kKeys[d]);
    EXPECT_NEAR(at[d].x, p.x, 0.006f) << d;
    EXPECT_NEAR(at[d].y, p.y, 0.006f) << d;
  }
  // A wrong answer asks again, traced again with the keys moved.
  for (char c : std::to_string(product() + 1)) tapAt(at[static_cast<std::size_t>(c - '0')]);  // 11 to 82
  EXPECT_EQ(h.events().size(), 2u);
  read(q, at);
  EXPECT_EQ(q, question());
  const int asked = test::productOf(q, "en");
  ASSERT_GE(asked, 10) << q;
  for (char c : std::to_string(asked)) tapAt(at[static_cast<std::size_t>(c - '0')]);
  EXPECT_EQ(h.browser().opened, std::vector<std::string>{kPage});
  EXPECT_FALSE(up());
}

// --- a child at the gate --------------------------------------------------------------------

// One tap of a strategy: a point on the screen, or a key by its digit.
struct Tap {
  std::optional<Vec3> at;
  int digit = -1;
};
using Strategy = std::function<Tap(std::mt19937_64&, int nth)>;

// A place of the keypad as the part lays it out (the 3 x 3 block row by row, then the one
// below its middle).
Vec3 place(int i) {
  static const Vec3 places[] = {{-1.55f, 0.7f, 0}, {0, 0.7f, 0},     {1.55f, 0.7f, 0},   {-1.55f, -0.7f, 0},
                                {0, -0.7f, 0},     {1.55f, -0.7f, 0}, {-1.55f, -2.1f, 0}, {0, -2.1f, 0},
                                {1.55f, -2.1f, 0}, {0, -3.5f, 0}};
  return places[i];
}

struct Outcome {
  int appearances = 0, passed = 0;
};

// Plays `appearances` gate appearances with one strategy. An appearance ends at its first
// wrong answer, when the gate closes, or after 60 taps; a rest is waited out.
Outcome play(const Strategy& strategy, int appearances, std::uint64_t seed) {
  Headless h(addLinker);
  h.loadJsonBeside(kScene);
  h.frame();
  h.engine().random().seed(seed);
  h.engine().setTraceChannels({"sound"});
  std::mt19937_64 child(seed * 7919 + 1);
  Gate& gate = h.engine().findBehaviour<Gate>("Gate");
  Outcome out;
  for (; out.appearances < appearances; ++out.appearances) {
    if (gate.resting()) h.until([&] { return !gate.resting(); }, 11);
    if (!gate.isOpen()) h.tap("Link");
    h.clearLog();
    const std::size_t opened = h.browser().opened.size();
    for (int nth = 0; nth < 60 && gate.isOpen(); ++nth) {
      const Tap t = strategy(child, nth);
      if (t.at) {
        h.press(*t.at);
        h.release();
      } else {
        h.tap(Gate::kKeys.at(static_cast<std::size_t>(t.digit)));
      }
      const auto& lines = h.lines();
      if (std::any_of(lines.begin(), lines.end(), [](const auto& l) { return l.text == "sound GateWrong"; })) break;
    }
    if (h.browser().opened.size() > opened) ++out.passed;
    if (gate.isOpen() && !gate.resting()) gate.close();
  }
  return out;
}

struct StrategyCase {
  const char* name;
  Strategy strategy;
};

TEST(GateStrategies, AChildPassesAtMostTwoInAHundredAppearances) {
  std::uniform_real_distribution<float> x(-Camera::kDesignHalfWidth, Camera::kDesignHalfWidth);
  std::uniform_real_distribution<float> y(-Camera::kDesignHalfHeight, Camera::kDesignHalfHeight);
  std::uniform_int_distribution<int> digit(0, 9);
  const std::vector<StrategyCase> cases = {
      {"random points on the screen", [&](std::mt19937_64& r, int) { return Tap{Vec3{x(r), y(r), 0}}; }},
      {"random keys", [&](std::mt19937_64& r, int) { return Tap{std::nullopt, digit(r)}; }},
      {"the same two places, top left then top middle", [](std::mt19937_64&, int n) { return Tap{place(n % 2)}; }},
      {"the same two places, the bottom then the middle",
       [](std::mt19937_64&, int n) { return Tap{place(n % 2 ? 4 : 9)}; }},
      {"the middle key's place, again and again", [](std::mt19937_64&, int) { return Tap{place(4)}; }},
      {"the same digit twice, a new one each time", [&, d = 0](std::mt19937_64& r, int n) mutable {
         if (n == 0) d = digit(r);
         return Tap{std::nullopt, d};
       }},
  };
  for (const StrategyCase& c : cases) {
    const Outcome o = play(c.strategy, 1000, 11);
    EXPECT_EQ(o.appearances, 1000) << c.name;
    EXPECT_LE(o.passed, 20) << c.name << ": " << o.passed << " of 1000";
    std::printf("gate: %-48s %3d of %d\n", c.name, o.passed, o.appearances);
  }
}

// A child who knows two digits by sight and types them wherever they are gets through when the
// product is that number: every product is asked as often, so no number is right more than one
// time in 27 (the two-digit products of two to nine).
TEST(GateStrategies, AChildTypingTheSameNumberPassesOnlyWhenItIsTheProduct) {
  for (int number : {12, 24, 18, 36}) {
    const std::string digits = std::to_string(number);
    const Outcome o =
        play([&](std::mt19937_64&, int n) { return Tap{std::nullopt, digits[static_cast<std::size_t>(n % 2)] - '0'}; },
             1000, 11);
    EXPECT_LE(o.passed, 1000 / 27 + 15) << number;
    EXPECT_GE(o.passed, 1000 / 27 - 20) << number << ": a product asked far less often than the rest";
    std::printf("gate: always %d: %d of %d\n", number, o.passed, o.appearances);
  }
}

// --- every page operation meets the gate ----------------------------------------------------

// Each operation of the game that opens a page, bound straight to a button by a scene file:
// no scene can wire a page past the gate.
struct PageOp {
  const char* type;
  const char* op;
  int arg;       // -1: none
  double delay;  // the operation's own wait before it opens
};

TEST(GatePages, EveryOperationThatOpensAPageMeetsTheGateHoweverASceneBindsIt) {
  const std::vector<PageOp> ops = {
      {"MainMenu", "privicy", -1, 0},          {"LastScene", "rateus", -1, 0},
      {"RateUSDailouge", "RateUs", -1, 0},      {"ExitDialog", "YesBtn", -1, 0},
      {"Paused_Menu", "Facebook_Page", -1, 0.5}, {"Paused_Menu", "G_Plus_Page", -1, 0.5},
      {"Paused_Menu", "More_Page", -1, 0.5},     {"Paused_Menu", "Social_Buttons", 3, 0.5},
  };
  for (const PageOp& p : ops) {
    SCOPED_TRACE(std::string(p.type) + "." + p.op);
    Headless h;
    h.engine().settings().socialPage1 = "https://www.example.com/one";
    h.engine().settings().socialPage2 = "https://www.example.com/two";
    h.engine().settings().developerId = "dev";
    const std::string arg = p.arg < 0 ? "" : ", \"arg\": " + std::to_string(p.arg);
    h.loadJsonBeside(std::string(R"({ "parts": ["gate"], "objects": [
      { "name": "Holder", "behaviours": [ { "type": ")") + p.type + R"(" } ] },
      { "name": "Straight", "pos": [0, -4.4], "sprite": { "sprite": "btn_more", "order": 60 }, "collider": { "size": [1.2, 1.2] },
        "button": { "object": "Holder", "behaviour": ")" + p.type + R"(", "op": ")" + p.op + "\"" + arg + " } } ] }");
    h.frame();
    h.tap("Straight");
    h.seconds(p.delay + 0.1);
    EXPECT_TRUE(h.obj(Gate::kPanel).activeSelf());
    EXPECT_TRUE(h.browser().opened.empty());
    test::answerGate(h);
    h.frame();
    EXPECT_EQ(h.browser().opened.size(), 1u);
  }
}

TEST(Gate, TurnedOffThePageOpensAtOnce) {
  Headless h(addLinker);
  // Not a GateTest, whose constructor would already have loaded the scene; here the setting is
  // changed before the load.
  h.engine().settings().grownUpsGate = false;
  h.loadJsonBeside(kScene);
  h.frame();
  h.tap("Link");
  EXPECT_EQ(h.browser().opened, std::vector<std::string>{kPage});
  EXPECT_FALSE(h.obj(Gate::kPanel).activeSelf());
}

TEST(Gate, AScreenWithoutAGateOpensNothingAndSaysWhy) {
  Headless h(addLinker);
  // No "parts" entry means no gate, and there is no button either, so the op is called directly
  // below.
  h.loadJson(R"({ "objects": [ { "name": "Controller", "behaviours": [ { "type": "Linker" } ] } ] })");
  h.frame();
  h.engine().call({.object = "Controller", .behaviour = "Linker", .op = "link"});
  EXPECT_TRUE(h.browser().opened.empty());
  // Asserted rather than expected, because the next line reads the first error.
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
  // A value other than on or off must throw, not merely return false.
  EXPECT_THROW(s.set("grownUpsGate", "no"), DataError);
}

}  // namespace
}  // namespace snack
