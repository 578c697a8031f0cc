// The exit dialog of the main menu and the pause menu of every station and the catch game, on
// the shipped scenes: their panels' slides and scales, their answers, and the pages behind the
// grown-ups' gate.
#include <gtest/gtest.h>

#include "app/script.hpp"
#include "minigame/minigame.hpp"
#include "shell/game_manager.hpp"
#include "shell/gate.hpp"
#include "shell/overlays.hpp"
#include "support/gate_answers.hpp"
#include "support/headless.hpp"
#include "support/play_order.hpp"

namespace snack {
namespace {

using test::Headless;

// Slack for clock comparisons: a time summed from frames of 1/60 s is rarely exact, and without it
// a loop could stop a frame early or late.
constexpr double kEps = 1e-6;
constexpr const char* kStore = "https://play.example.com/store/apps/details?id=com.snackcart.game";

// --- exit dialog -------------------------------------------------------------------------

struct Exit : ::testing::Test {
  Headless h;
  Exit() {
    h.loadScene("MainMenu");
    h.frame();
  }
  // The slide is horizontal only: -10 is the panel's hidden place and 0 its open one.
  float x() const { return h.pos(ExitDialog::kPanel).x; }
  /// Holds the back key for `s` seconds; the time of the first frame it counted in.
  double holdBack(double s) {
    const double t = h.time();
    h.back(s);
    return t;
  }
};

TEST_F(Exit, HoldingTheBackKeySlidesThePanelInOnceAndItSettlesAtZeroAfterHalfASecond) {
  const float y = h.pos(ExitDialog::kPanel).y;
  EXPECT_FLOAT_EQ(x(), -10);
  holdBack(3);
  // The slide ended 0.5 s after the key went down and was never asked afresh.
  EXPECT_FLOAT_EQ(x(), 0);
  EXPECT_FLOAT_EQ(h.pos(ExitDialog::kPanel).y, y);
  h.seconds(1);
  EXPECT_FLOAT_EQ(x(), 0);
  // Once more, frame by frame: OutBack overshoots before it settles, exactly at 0.5 s.
  Headless g;
  g.loadScene("MainMenu");
  g.frame();
  const double start = g.time();
  // Sets the key directly instead of calling back(), which would run the whole hold in one go;
  // here the panel is read after each frame.
  g.engine().input().backDown = true;
  float most = -10;
  double settled = -1;
  while (g.time() < start + 2) {
    g.frame();
    const float now = g.pos(ExitDialog::kPanel).x;
    most = std::max(most, now);
    // The comparison with 0 is exact on purpose. OutBack passes 0 on its way to the overshoot, and
    // a tolerance could take that crossing for the end. The frame just run has already moved the
    // clock on, so one frame is taken off to get the time at which the panel settled.
    if (settled < 0 && now == 0) settled = g.time() - Headless::kFrame;
  }
  g.engine().input().backDown = false;
  EXPECT_GT(most, 0.1f);
  EXPECT_NEAR(settled - start, 0.5, 1e-4);  // asked in the first frame the key is held
}

TEST_F(Exit, LettingGoMidwayLeavesThePanelGoingWhereItWas) {
  // The hold is 12 frames, 0 to 11, and the slide moves from the second one, so it is 11/30
  // through its 0.5 s. With OutBack's usual overshoot the panel is then just short of 0; a frame
  // more would carry it past and fail the check below.
  holdBack(0.2);
  const float mid = x();
  EXPECT_GT(mid, -10);
  EXPECT_LT(mid, 0);
  h.seconds(1);
  EXPECT_FLOAT_EQ(x(), 0);
}

TEST_F(Exit, TheCrossSlidesItAwayAndTheDoorQuits) {
  // 0.6 s outlasts the 0.5 s slide, so the panel is at rest at 0 before its controls are tapped.
  holdBack(0.6);
  h.seconds(0.5);
  h.tap("XBtn");
  h.seconds(0.6);
  EXPECT_FLOAT_EQ(x(), -10);
  EXPECT_FALSE(h.engine().quitRequested());
  // Opening it a second time also shows that the cross leaves the back key able to bring the panel
  // in again.
  holdBack(0.6);
  h.seconds(0.5);
  h.tap("NoBtn");
  EXPECT_TRUE(h.engine().quitRequested());
  EXPECT_TRUE(h.browser().opened.empty());
}

TEST_F(Exit, TheStarOpensTheStorePageAfterTheGateAndClosesThePanel) {
  holdBack(0.6);
  h.seconds(0.5);
  h.tap("YesBtn");
  EXPECT_TRUE(h.obj(Gate::kPanel).activeSelf());
  test::answerGate(h, false);
  h.seconds(1);
  EXPECT_TRUE(h.browser().opened.empty());
  EXPECT_FLOAT_EQ(x(), 0);  // a wrong answer leaves everything as it was: the gate asks again
  EXPECT_TRUE(h.obj(Gate::kPanel).activeSelf());
  test::answerGate(h);
  EXPECT_EQ(h.browser().opened, std::vector<std::string>{kStore});
  h.seconds(0.6);
  EXPECT_FLOAT_EQ(x(), -10);
  EXPECT_TRUE(h.errors().empty()) << h.errors()[0];
}

TEST_F(Exit, WhileShownOnlyTheDialogAnswersAndThenTheMenuAgain) {
  holdBack(0.6);
  h.seconds(0.5);
  h.clearLog();
  // The part of Play the panel leaves in view, and the music control: no answer.
  h.press(Vec3{0, -2.9f, 0});
  h.release();
  h.tap("music");
  h.seconds(4);
  EXPECT_EQ(h.loads(), std::vector<std::string>{});
  EXPECT_EQ(h.texts(), std::vector<std::string>{});
  // The star's gate over the dialog answers, and closed it leaves the dialog modal.
  h.tap("YesBtn");
  test::answerGate(h, false);
  h.tap("GateClose");
  h.tap("music");
  EXPECT_EQ(h.texts(), std::vector<std::string>{});
  // Closed, the menu answers again.
  h.tap("XBtn");
  h.seconds(0.6);
  h.tap("music");
  EXPECT_EQ(h.texts().size(), 1u);
  h.tap("Play");
  h.seconds(1);
  EXPECT_EQ(h.loads(), std::vector<std::string>{"Loading1"});
}

TEST_F(Exit, ThePrivacyPageIsBehindTheGateToo) {
  h.tap("privicy");
  EXPECT_TRUE(h.browser().opened.empty());
  test::answerGate(h);
  EXPECT_EQ(h.browser().opened, std::vector<std::string>{"https://www.example.com/website/privacypolicy"});
}

// --- pause menu ----------------------------------------------------------------------------

struct Pause : ::testing::Test {
  Headless h;
  // Not done in a constructor, because each test picks its scene and one sets the game state
  // before the scene loads.
  void enter(const char* scene) {
    h.loadScene(scene);
    h.frame();
  }
  float panel() const { return h.obj(Paused_Menu::kPanel).transform().localScale().x; }
  bool controlOn() const { return h.get<ToolkitButton>(Paused_Menu::kControl).enabled(); }
  bool resumeOn() const { return h.get<ToolkitButton>(Paused_Menu::kResume).enabled(); }
  // Looked up afresh on each call, so a test that reloads the scene gets the new scene's menu and
  // holds no reference into the old one.
  Paused_Menu& menu() { return h.engine().findBehaviour<Paused_Menu>("Paused_Menu"); }
};

TEST_F(Pause, EveryStationAndTheCatchGameOpenAndCloseIt) {
  for (const std::string& scene : test::pausedScenes()) {
    SCOPED_TRACE(scene);
    Headless h;
    h.loadScene(scene);
    h.frame();
    EXPECT_FLOAT_EQ(h.obj(Paused_Menu::kPanel).transform().localScale().x, 0);
    h.tap(Paused_Menu::kControl);
    h.seconds(1.1);
    EXPECT_TRUE(test::near(h.obj(Paused_Menu::kPanel).transform().localScale(), {1, 1, 1}));
    h.tap(Paused_Menu::kResume);
    h.seconds(1.1);
    EXPECT_TRUE(test::near(h.obj(Paused_Menu::kPanel).transform().localScale(), {0, 0, 0}, 1e-4f));
    auto texts = h.texts();
    std::erase_if(texts, [](const std::string& t) { return t.find(" Fun ") == std::string::npos; });
    EXPECT_EQ(texts, (std::vector<std::string>{"Paused Fun Activate", "Resume Fun Activate"}));
    h.clearLog();
  }
}

TEST_F(Pause, ThePanelGrowsAfterHalfASecondAndShrinksTheSameWayWithTheButtonsAlwaysOpposite) {
  enter("Scene3");
  EXPECT_TRUE(controlOn());
  EXPECT_FALSE(resumeOn());
  h.tap(Paused_Menu::kControl);
  // The clock shows the frame that runs next, so the frame in which the button fired lies one
  // back. The times below count from there.
  const double t0 = h.time() - Headless::kFrame;  // the frame of the tap
  EXPECT_FALSE(controlOn());
  EXPECT_TRUE(resumeOn());
  h.until([&] { return h.time() > t0 + 0.5 + kEps; });
  EXPECT_FLOAT_EQ(panel(), 0);  // the delay
  // Half way through the growth. A linear one would be at just 0.5 here, while OutBack is already
  // well beyond it.
  h.until([&] { return h.time() > t0 + 0.75 + kEps; });
  EXPECT_GT(panel(), 0.5f);
  bool over = false;
  // The last frame run is the one at t0 + 1, where the growth ends. The slack keeps a clock that
  // rounds slightly low from adding another.
  while (h.time() < t0 + 1 + Headless::kFrame - kEps) {
    h.frame();
    over = over || panel() > 1;
  }
  EXPECT_TRUE(over);  // OutBack
  EXPECT_FLOAT_EQ(panel(), 1);
  h.tap(Paused_Menu::kResume);
  const double t1 = h.time() - Headless::kFrame;
  // The buttons swap in the frame of the tap, although the panel stands at full size for another
  // half second.
  EXPECT_TRUE(controlOn());
  EXPECT_FALSE(resumeOn());
  h.until([&] { return h.time() > t1 + 0.5 + kEps; });
  EXPECT_FLOAT_EQ(panel(), 1);
  // Becomes true once the scale has been above 1: InBack first moves away from its goal of 0.
  bool under = false;
  while (h.time() < t1 + 1 + Headless::kFrame - kEps) {
    h.frame();
    under = under || panel() > 1;  // InBack swells first
  }
  EXPECT_TRUE(under);
  EXPECT_NEAR(panel(), 0, 1e-6);
}

TEST_F(Pause, OpeningTwiceLogsTwiceAndChangesNothingElse) {
  enter("Scene4");
  h.tap(Paused_Menu::kControl);
  // 0.5 s of delay and about 0.2 s of growth, so the second opening comes while the panel is still
  // moving.
  h.seconds(0.7);
  const float mid = panel();
  // Called directly because the control is already disabled and a tap on it would not fire.
  menu().Paused_Fun();
  h.frame();
  EXPECT_EQ(h.texts(), (std::vector<std::string>{"Paused Fun Activate", "Paused Fun Activate"}));
  EXPECT_GT(panel(), mid);  // the growth goes on, not restarted
  // Enough for the first opening to finish. One begun afresh by the second call would need a full
  // second, so the panel could not be at rest at 1 by now.
  h.seconds(0.5);
  EXPECT_FLOAT_EQ(panel(), 1);
  EXPECT_FALSE(controlOn());
  EXPECT_TRUE(resumeOn());
}

TEST_F(Pause, HomeOpensTheMainMenuDirectlyAfterASecond) {
  enter("Scene6");
  // Gives the state a known value, so the check at the end shows that this home, unlike a
  // station's own, does not write "MainMenu" into it.
  GameManager::Instance().Scene_name = "Scene6";
  h.tap(Paused_Menu::kControl);
  h.seconds(1.1);
  h.clearLog();
  h.tap("P_Home");
  const double t = h.time() - Headless::kFrame;
  EXPECT_EQ(h.texts(), std::vector<std::string>{"Go to the Home Screen (MainMenu)"});
  h.seconds(1.2);
  EXPECT_EQ(h.loads(), std::vector<std::string>{"MainMenu"});  // no loading screen
  EXPECT_NEAR(*h.eventTime("load MainMenu") - t, 1, 1e-4);
  EXPECT_FALSE(h.eventTime("ad interstitial"));
  EXPECT_EQ(GameManager::Instance().Scene_name, "Scene6");  // the game state as it was
  // The plate carried alive from station 6 stays behind, and one tune plays in the menu.
  EXPECT_EQ(h.tryObj("plates"), nullptr);
  EXPECT_EQ(h.count("bg2"), 1);
}

TEST_F(Pause, BackOpensTheSceneBeforeInTheBuildOrderAndRestartTheSameSceneAfresh) {
  enter("Scene3");
  // A mark on the old scene: only a real reload puts the spoon back where it starts.
  h.obj("spoon").setPosition({9, 9, 0});
  menu().Restart_Fun();
  EXPECT_EQ(h.texts(), std::vector<std::string>{"Reload the Current Scene "});
  h.seconds(1.1);
  EXPECT_EQ(h.loads(), (std::vector<std::string>{"Scene3", "Scene3"}));
  EXPECT_FALSE(test::near(h.pos("spoon"), {9, 9, 0}));  // the scene as it starts
  h.clearLog();
  menu().Back_Fun();
  EXPECT_EQ(h.texts(), std::vector<std::string>{"Go to the Previous Page "});
  h.seconds(1.1);
  EXPECT_EQ(h.engine().sceneName(), "Scene2");
  EXPECT_TRUE(h.errors().empty()) << h.errors()[0];
}

TEST(PauseBack, TheBackArrowLeadsWhereTheBackKeyDoesFromEveryPausedScene) {
  // The play order, not the build order (there, the scene before the catch game is the table).
  // Every step of the play but the final screen, which has no pause menu.
  for (std::size_t i = 0; i + 1 < kPlayOrder.size(); ++i) {
    const PlayStep& c = kPlayOrder[i];
    const std::string back = test::sceneBefore(i);
    SCOPED_TRACE(std::string(c.scene) + " " + std::to_string(c.stage));
    Headless h;
    GameManager::Instance().Sceconds = c.stage;
    h.loadScene(c.scene);
    h.frame();
    h.tap(Paused_Menu::kControl);
    h.seconds(1.1);
    h.tap("P_Back");
    h.seconds(1.1);
    EXPECT_EQ(h.loads(), (std::vector<std::string>{c.scene, back}));
    EXPECT_EQ(h.errors(), std::vector<std::string>{});
    EXPECT_FALSE(h.engine().sceneHeld());  // the pause ended with its scene
  }
}

TEST(PauseAtTheStart, BackAtBuildIndexZeroLoadsNothing) {
  Headless h;
  // "First" has build index 0. The second scene is there so that a step that wrapped round or went
  // the wrong way would have something to load.
  h.loadJsonScenes({{"First", R"({ "objects": [ { "name": "P", "behaviours": [ { "type": "Paused_Menu" } ] } ] })"},
                    {"Second", "{}"}});
  h.frame();
  h.engine().findBehaviour<Paused_Menu>("Paused_Menu").Back_Fun();
  h.seconds(2);
  EXPECT_EQ(h.engine().sceneName(), "First");
  EXPECT_EQ(h.loads(), std::vector<std::string>{"First"});
}

TEST_F(Pause, ThePublisherPagesAskTheGateHalfASecondAfterTheTapAndOpenAtItsAnswer) {
  struct Case {
    int button;
    const char* log;
    const char* page;
  };
  const Case cases[] = {
      {1, "Go To The Facebook Page", "https://social.example.com/snackcart"},
      {2, "Go To The G+ Page", "https://video.example.com/snackcart"},
      {3, "Go To The More Games Link", "https://play.example.com/store/apps/dev?id=Snack%2BCart%2BStudio"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    Headless h;
    h.loadScene("Scene5");
    h.frame();
    h.tap(Paused_Menu::kControl);
    h.seconds(1.1);
    h.tap(("P_Social" + std::to_string(c.button)).c_str());
    const double t = h.time() - Headless::kFrame;
    EXPECT_EQ(h.texts().back(), c.log);
    h.until([&] { return h.time() > t + 0.5 - Headless::kFrame + kEps; });
    EXPECT_FALSE(h.obj(Gate::kPanel).activeSelf());
    h.frame();
    EXPECT_TRUE(h.obj(Gate::kPanel).activeSelf());  // the gate, where the page would open
    EXPECT_TRUE(h.browser().opened.empty());
    test::answerGate(h);
    EXPECT_EQ(h.browser().opened, std::vector<std::string>{c.page});
  }
}

TEST_F(Pause, OtherNumbersDoNothingAndAnEmptyPageOpensNothingWithOneLine) {
  enter("Scene5");
  // The numbers on either side of the valid 1 to 3, and a negative one. The second of waiting
  // outlasts the half second a page takes to open.
  for (int button : {0, 4, -1}) menu().Social_Buttons(button);
  h.seconds(1);
  EXPECT_FALSE(h.obj(Gate::kPanel).activeSelf());
  EXPECT_TRUE(h.texts().empty());
  // With the gate off, the calls below get to the page step without an answer.
  h.engine().settings().grownUpsGate = false;
  // Asserted, since a refused setting would leave the default page in place. Button 1 takes its
  // page from this setting and button 3 builds its page from the developer id, so both kinds of
  // empty are covered.
  ASSERT_TRUE(h.engine().settings().set("socialPage1", ""));
  h.engine().settings().developerId = "";
  menu().Social_Buttons(1);
  menu().Social_Buttons(3);
  h.seconds(1);
  EXPECT_TRUE(h.browser().opened.empty());
  EXPECT_EQ(h.texts(LogSink::Kind::Warning).size(), 2u);
  EXPECT_TRUE(h.errors().empty());
}

/// What the catch game shows at a moment: its clock, the coins, and where every falling thing
/// and the basket are.
std::string catchGameAsItStands(Headless& h) {
  std::string out = "clock " + std::to_string(minigame::timer);
  for (GameObject* o : h.engine().objects()) {
    if (!o->activeInHierarchy()) continue;
    const auto* body = o->tryGet<PhysicsBody>();
    if (!body && o->name() != "basket") continue;
    const Vec3 p = o->position();
    out += "; " + o->name() + " " + std::to_string(p.x) + "," + std::to_string(p.y);
  }
  return out;
}

TEST_F(Pause, ThePauseMenuPausesTheCatchGameAndResumeGoesOnFromThere) {
  GameManager::Instance().Sceconds = 1;
  enter("MiniGame");
  h.tap("Ok");
  h.seconds(2);  // toys are falling
  h.tap(Paused_Menu::kControl);
  const std::string paused = catchGameAsItStands(h);
  const auto linesAtPause = h.lines().size();
  h.seconds(3);
  // Behind the panel nothing moves, nothing is caught, nothing is said; a finger on the
  // basket moves nothing either.
  EXPECT_EQ(catchGameAsItStands(h), paused);
  h.drag("basket", Vec3{2, -3, 0}, 0.5);
  EXPECT_EQ(catchGameAsItStands(h), paused);
  EXPECT_EQ(h.lines().size(), linesAtPause);
  // Resumed, the clock runs on from where it stood: the frame of the finger's lifting is
  // the first one played again.
  h.seconds(0.6);  // the panel has grown
  const float stood = minigame::timer;
  h.press(Paused_Menu::kResume);
  EXPECT_EQ(catchGameAsItStands(h), paused);
  h.release();
  EXPECT_NEAR(minigame::timer, stood - Headless::kFrame, 1e-4);
  EXPECT_NE(catchGameAsItStands(h), paused);
  h.seconds(1);
  EXPECT_NEAR(minigame::timer, stood - 1 - Headless::kFrame, 1e-3);
}

TEST(PauseInAStation, AStepUnderWayWaitsBehindThePanelAndEndsAsLateAsThePauseWasLong) {
  // Station 1's jug poured onto the bowl, then the pause menu opened 1 s into the pour for
  // 4 s: the pour's own lines and sounds come exactly 4 s later than without the pause.
  const auto pourLog = [](bool pause) {
    Headless h;
    h.engine().setTraceChannels({"sound"});
    h.loadScene("Scene1");
    h.seconds(0.5);
    h.drag("water1", "bowl", 0.8);
    h.seconds(1);
    // The pause's tap plays its first frame, the resume's its last: the plain run plays
    // those two frames too.
    if (pause) {
      h.tap(Paused_Menu::kControl);
      h.seconds(4 - 2 * Headless::kFrame);
      h.tap(Paused_Menu::kResume);
    } else {
      h.frame(2);
    }
    const double from = h.time();
    h.seconds(5);
    std::vector<std::string> out;
    for (const auto& l : h.lines()) {
      if (l.time < from || l.text.find("Fun Activate") != std::string::npos) continue;
      char at[32];
      std::snprintf(at, sizeof at, "%.3f ", l.time - from);
      out.push_back(at + l.text);
    }
    return out;
  };
  const auto plain = pourLog(false), paused = pourLog(true);
  ASSERT_FALSE(plain.empty());
  EXPECT_EQ(paused, plain);
}

// The pause control sits where nothing a play touches is: whenever a shipped play's finger comes
// down, no other touch area overlaps it (what a finger carries there later is in the finger).
TEST(PauseControl, CoversNothingAPlayTouches) {
  for (const test::ScenePlay& p : test::stationPlays()) {
    SCOPED_TRACE(p.file);
    Headless h;
    h.loadScene(p.scene);
    ScriptRunner runner(h.engine(), loadScript(std::string(SNACK_SOURCE_DIR "/assets/plays/") + p.file),
                        Headless::kFrame, [](const std::string&) {});
    std::vector<std::string> under;
    int checked = 0;
    bool wasDown = false;
    while (runner.stepFrame()) {
      const bool down = h.engine().input().pointerDown, pressed = down && !wasDown;
      wasDown = down;
      GameObject* control = h.engine().tryFind(Paused_Menu::kControl);
      if (!control || !pressed) continue;
      ++checked;
      const Box mine = control->get<BoxCollider>().bounds();
      for (GameObject* o : h.engine().objects()) {
        auto* c = o->tryGet<BoxCollider>();
        if (o == control || !c || !c->enabled() || !o->activeInHierarchy()) continue;
        const Box b = c->bounds();
        if (b.max().x - b.min().x >= 20) continue;  // the gate's screen-wide shade, when up
        const std::string name = h.engine().sceneName() + ": " + o->name();
        if (b.min().x < mine.max().x && mine.min().x < b.max().x && b.min().y < mine.max().y && mine.min().y < b.max().y &&
            std::find(under.begin(), under.end(), name) == under.end())
          under.push_back(name);
      }
    }
    EXPECT_GT(checked, 0);
    EXPECT_EQ(under, std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace snack
