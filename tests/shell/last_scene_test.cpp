// The final screen on its real scene: the plate carried from station 6 comes to the table,
// the back key and home leave it, and the rating prompt shows on every second run of its
// routine, counted across runs of the game.
#include <gtest/gtest.h>

#include <cmath>

#include "shell/game_manager.hpp"
#include "shell/idle_hint.hpp"
#include "stations/serving.hpp"
#include "shell/gate.hpp"
#include "shell/last_scene.hpp"
#include "support/game_run.hpp"
#include "support/headless.hpp"

namespace snack {
namespace {

using test::Headless;

constexpr double kEps = 1e-6;

struct FinalScreen : ::testing::Test {
  Headless h;
  /// Enters the final screen the way a play does: from station 6, the plate kept alive.
  void enterFromStation6() {
    h.engine().setTraceChannels({"sound", "particles"});
    h.loadScene("Scene6");
    h.frame();
    h.engine().loadSceneNow("LastScene");
  }
  bool promptUp() const { return h.obj("CallOut").activeSelf(); }
  RateUSDailouge& prompt() { return h.engine().findBehaviour<RateUSDailouge>("RateUSDailouge"); }
};

TEST_F(FinalScreen, ThePlateSlidesToTheTableOverOneSecondTouchableAtOnceAtOrderFour) {
  enterFromStation6();
  const Vec3 from = h.obj("plates").transform().localPosition();
  const double t0 = h.time();  // the frame the screen starts in
  h.frame();
  EXPECT_TRUE(h.get<BoxCollider>("plates").enabled());
  EXPECT_EQ(h.get<SpriteRenderer>("plates").order(), 4);
  // Half-way in time the default ease (OutQuad) has covered three quarters of the way.
  h.seconds(0.5);
  const Vec3 to{0, -2.09f, 0};
  const float p = static_cast<float>(h.time() - Headless::kFrame - t0);
  EXPECT_NEAR(p, 0.5f, 1e-4);
  EXPECT_TRUE(test::near(h.obj("plates").transform().localPosition(), from + (to - from) * 0.75f));
  h.seconds(0.5);
  EXPECT_TRUE(test::near(h.obj("plates").transform().localPosition(), to));
  // The shells on it draw over the plate, the table under it.
  EXPECT_GT(h.get<SpriteRenderer>("puri1").order(), 4);
  EXPECT_LT(h.get<SpriteRenderer>("Background").order(), 4);
  EXPECT_TRUE(h.errors().empty()) << h.errors()[0];
}

TEST_F(FinalScreen, OpenedOnItsOwnItHasNoPlateAndStopsAtTheFirstStartStep) {
  h.loadScene("LastScene");
  h.seconds(4);
  EXPECT_EQ(h.errors(), std::vector<std::string>{"no object named \"plates\""});
  // The rest of the screen goes on: the prompt's routine has run.
  EXPECT_EQ(h.prefs().get(RateUSDailouge::kCount), 1);
}

TEST(FinalScreenPrompt, ShowsOnEvenRunsOnlyAndEveryRunClearsTheFlag) {
  struct Case {
    int before;
    bool shown;
  };
  for (const Case c : {Case{0, false}, Case{1, true}, Case{2, false}, Case{5, true}}) {
    SCOPED_TRACE(c.before);
    Headless h;
    h.engine().setTraceChannels({"sound"});
    h.prefs().set(RateUSDailouge::kCount, c.before);
    GameManager::Instance().b_isRateCall = true;
    h.loadScene("LastScene");
    h.frame();
    EXPECT_FALSE(h.obj("CallOut").activeSelf());
    h.until([&] { return h.time() > 3 - Headless::kFrame + kEps; });
    EXPECT_EQ(h.prefs().get(RateUSDailouge::kCount), c.before);  // 3 s after entering, not before
    h.frame();
    EXPECT_EQ(h.prefs().get(RateUSDailouge::kCount), c.before + 1);
    EXPECT_EQ(h.obj("CallOut").activeSelf(), c.shown);
    EXPECT_EQ(h.eventTime("sound RateChime").has_value(), c.shown);
    EXPECT_FALSE(GameManager::Instance().b_isRateCall);
    h.seconds(5);
    EXPECT_EQ(h.prefs().get(RateUSDailouge::kCount), c.before + 1);  // once per entry
  }
}

TEST_F(FinalScreen, ClosingSetsTheFlagAlsoWhenThePromptWasHidden) {
  h.loadScene("LastScene");
  h.seconds(3.2);
  ASSERT_FALSE(promptUp());  // the first run
  prompt().CloseCallOut();
  EXPECT_TRUE(GameManager::Instance().b_isRateCall);
  EXPECT_FALSE(promptUp());
  // The next entry's run clears it again until the prompt is closed.
  h.engine().loadSceneNow("LastScene");
  h.seconds(3.2);
  ASSERT_TRUE(promptUp());
  EXPECT_FALSE(GameManager::Instance().b_isRateCall);
  h.tap("Close");
  EXPECT_TRUE(GameManager::Instance().b_isRateCall);
  EXPECT_FALSE(promptUp());
}

TEST_F(FinalScreen, RateOpensTheStorePageBehindTheGateAndLeavesThePromptUp) {
  h.prefs().set(RateUSDailouge::kCount, 1);
  h.loadScene("LastScene");
  h.seconds(3.2);
  ASSERT_TRUE(promptUp());
  h.tap("Rate");
  EXPECT_TRUE(h.browser().opened.empty());
  ASSERT_TRUE(h.obj(Gate::kPanel).activeSelf());
  // The right key is the one whose number is the product asked for.
  h.engine().findBehaviour<Gate>("Gate").close();
  EXPECT_TRUE(h.browser().opened.empty());
  h.engine().settings().grownUpsGate = false;
  h.tap("Rate");
  EXPECT_EQ(h.browser().opened, std::vector<std::string>{"https://play.example.com/store/apps/details?id=com.snackcart.game"});
  EXPECT_TRUE(promptUp());
  EXPECT_FALSE(GameManager::Instance().b_isRateCall);
  // rateus of the controller opens the same page.
  h.engine().call({.object = "Controller", .behaviour = "LastScene", .op = "rateus"});
  EXPECT_EQ(h.browser().opened.size(), 2u);
  EXPECT_EQ(h.browser().opened[1], h.browser().opened[0]);
}

TEST_F(FinalScreen, TheBackKeyOpensStation6DirectlyAndDropsThePlate) {
  enterFromStation6();
  h.seconds(1);
  h.back();
  h.frame();
  EXPECT_EQ(h.engine().sceneName(), "Scene6");
  EXPECT_EQ(h.loads(), (std::vector<std::string>{"Scene6", "LastScene", "Scene6"}));
  EXPECT_FALSE(h.eventTime("ad interstitial"));
  // Station 6 comes with its own plate, not the one carried here.
  EXPECT_EQ(h.count("plates"), 1);
  EXPECT_FALSE(h.obj("plates").get<BoxCollider>().enabled());
}

TEST_F(FinalScreen, HomeDropsThePlateAndTheButtonAtOnceAndLoadsTheLoadingScreen3sLater) {
  enterFromStation6();
  h.seconds(1);
  // A bite out of the food first: it leaves with the plate.
  h.press(Vec3{0, -1.0f, 0});
  h.release();
  ObjectRef bite;
  for (GameObject* o : h.engine().objects())
    if (o->name() == "DPM (Clone)") bite = o;
  ASSERT_TRUE(bite.get());
  const double t = h.time();
  h.tap("Home");
  const double tapped = h.time() - Headless::kFrame;  // the release frame
  EXPECT_FALSE(h.tryObj("plates"));
  h.frame();
  EXPECT_FALSE(bite.get());
  EXPECT_FALSE(h.get<ToolkitButton>("Home").enabled());
  EXPECT_EQ(GameManager::Instance().Scene_name, "MainMenu");
  EXPECT_TRUE(h.eventAfter("particles Final", t));
  EXPECT_TRUE(h.eventAfter("sound nicely", t));
  h.until([&] { return h.engine().sceneName() != "LastScene"; }, 5);
  EXPECT_NEAR(*h.eventTime("load Loading1"), tapped + 3, 1e-4);
}

// Two runs of the game on one data folder: the count goes on where the last run left it.
TEST(FinalScreenAcrossRuns, TheSecondRunShowsThePrompt) {
  test::ScratchDir dir("snack_rate");
  const auto script = dir.write("prompt.play", "wait 3.5\ndump\n");
  auto run = [&] {
    return test::runGame({"--headless", "--scene", "LastScene", "--script", script.string()}, dir.path());
  };
  auto shown = [](const test::GameRun& r) {
    for (const std::string& line : r.lines())
      if (line.starts_with("DUMP ")) return line.find(R"({"name":"CallOut","active":true)") != std::string::npos;
    return false;
  };
  const test::GameRun first = run();
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_FALSE(shown(first));
  const test::GameRun second = run();
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_TRUE(shown(second));
  EXPECT_NE(test::slurp(dir.path() / "data" / "prefs.txt").find("ratecount"), std::string::npos);
}

// The shipped play of the final screen on a visit where the prompt is due.
TEST(FinalScreenPlay, DrinksEatsClosesThePromptAndGoesHome) {
  test::ScratchDir dir("snack_last");
  dir.write("data/prefs.txt", "ratecount=1\n");
  const test::GameRun run = test::runGame(
      {"--headless", "--scene", "LastScene", "--script", SNACK_SOURCE_DIR "/assets/plays/LastScene.play"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> errors, texts;
  for (const std::string& line : run.lines()) {
    const auto close = line.find("] ");
    if (close == std::string::npos) continue;
    const std::string text = line.substr(close + 2);
    if (text.starts_with("error: "))
      errors.push_back(text);
    else
      texts.push_back(text);
  }
  // Opened on its own, the screen has no plate: its start steps stop at the first one.
  EXPECT_EQ(errors, std::vector<std::string>{"error: no object named \"plates\""});
  auto count = [&](const std::string& t) { return std::count(texts.begin(), texts.end(), t); };
  EXPECT_EQ(count("drink "), 3);
  EXPECT_EQ(count("eating "), 12);
  EXPECT_EQ(count("# group 1"), 1);
  EXPECT_EQ(count("Rect Start"), 15);  // the prompt was closed before the first sip
  EXPECT_EQ(count("Rect End"), 15);
  EXPECT_GT(count("In To The Rect Start"), 0);
  EXPECT_LT(count("In To The Rect Start"), 15);
  EXPECT_EQ(test::slurp(dir.path() / "data" / "prefs.txt"), "ratecount=2\n");
  std::vector<std::string> loads;
  for (const std::string& t : texts)
    if (t.starts_with("# load ")) loads.push_back(t.substr(7));
  EXPECT_EQ(loads, (std::vector<std::string>{"LastScene", "Loading1", "MainMenu"}));
}

}  // namespace
}  // namespace snack

namespace snack {
namespace {

// The table answers the child like a station: left alone, the hint finger rests on the green
// glass, then on the red one once the green is drunk, then on the snack plate; a tap on the
// plate is a bite as on the table, on the same count.
TEST_F(FinalScreen, TheHintFingerShowsDrinkThenBiteAndThePlateTakesBites) {
  enterFromStation6();
  h.seconds(2);
  if (promptUp()) h.tap("Close");
  const IdleHint& hint = h.get<IdleHint>("finger");
  auto holdOn = [&](const char* glass) {
    h.press(glass);
    h.seconds(4);
    h.release();
  };
  auto hintAt = [&](const char* name) {
    EXPECT_TRUE(h.until([&] { return hint.showing(); }, 20)) << name;
    h.seconds(IdleHint::kRest + IdleHint::kGlide);
    const Vec3 tip = h.pos("finger") + hint.tip, at = h.pos(name);
    EXPECT_LT(std::abs(tip.x - at.x) + std::abs(tip.y - at.y), 0.8f) << name;
  };
  hintAt("green_glass");
  holdOn("green_glass");
  hintAt("red_glass");
  holdOn("red_glass");
  hintAt("food2");

  const int before = h.engine().findBehaviour<Eatrita>("Eatrita").i;
  h.tap("food2");
  EXPECT_EQ(h.engine().findBehaviour<Eatrita>("Eatrita").i, before + 1);
  EXPECT_EQ(h.count("DPM (Clone)"), 1);
}

}  // namespace
}  // namespace snack
