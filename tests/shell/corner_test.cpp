// The parents' corner: opened only through the grown-ups' gate; each choice steps along its
// values, shows them in the parent's language and is stored at once; "start again" asks a
// second time and then clears the game's progress and nothing else; the privacy page opens
// without a second question while the corner is up; the choices hold for the next run.
#include <gtest/gtest.h>

#include <map>

#include "shell/corner.hpp"
#include "shell/gate.hpp"
#include "shell/language.hpp"
#include "support/game_run.hpp"
#include "support/gate_answers.hpp"
#include "support/headless.hpp"

namespace snack {
namespace {

using test::Headless;

struct CornerTest : ::testing::Test {
  Headless h;
  CornerTest() {
    h.loadScene("MainMenu");
    h.frame();
  }
  bool open() const { return h.obj(ParentsCorner::kPanel).activeSelf(); }
  bool gateUp() const { return h.obj(Gate::kPanel).activeSelf(); }
  std::string value(const char* name) const { return h.get<TextMesh>(name).text(); }
  void enter() {
    h.tap("CornerButton");
    ASSERT_TRUE(gateUp());
    test::answerGate(h);
    ASSERT_TRUE(open());
  }
};

TEST_F(CornerTest, OnlyAGrownUpWhoAnswersTheGateComesIn) {
  h.tap("CornerButton");
  EXPECT_TRUE(gateUp());
  EXPECT_FALSE(open());
  test::answerGate(h, false);
  EXPECT_FALSE(open());
  test::answerGate(h);
  EXPECT_TRUE(open());
  EXPECT_FALSE(gateUp());
  EXPECT_TRUE(h.has("parents' corner"));
  // Up, it alone answers: Play behind it does nothing.
  h.tap("Play");
  h.seconds(1.5);
  EXPECT_EQ(h.engine().sceneName(), "MainMenu");
  h.tap("CornerClose");
  EXPECT_FALSE(open());
}

TEST_F(CornerTest, EachChoiceStepsAlongItsValuesIsStoredAtOnceAndShowsThem) {
  enter();
  struct Step {
    const char* button;
    const char* key;
    int stored;
    const char* shown;
    const char* valueObject;
  };
  const std::vector<Step> steps = {
      {"MusicDown", "musicVolume", 75, "75 %", ParentsCorner::kMusicValue},
      {"MusicDown", "musicVolume", 50, "50 %", ParentsCorner::kMusicValue},
      {"MusicDown", "musicVolume", 25, "25 %", ParentsCorner::kMusicValue},
      {"MusicDown", "musicVolume", 0, "Off", ParentsCorner::kMusicValue},
      {"MusicDown", "musicVolume", 0, "Off", ParentsCorner::kMusicValue},  // held at the end
      {"MusicUp", "musicVolume", 25, "25 %", ParentsCorner::kMusicValue},
      {"SoundsUp", "soundVolume", 100, "100 %", ParentsCorner::kSoundsValue},  // from the default
      {"SoundsDown", "soundVolume", 75, "75 %", ParentsCorner::kSoundsValue},
      {"LimitDown", "playLimit", 0, "Off", ParentsCorner::kLimitValue},
      {"LimitUp", "playLimit", 10, "10 min", ParentsCorner::kLimitValue},
      {"LimitUp", "playLimit", 20, "20 min", ParentsCorner::kLimitValue},
      {"LimitUp", "playLimit", 30, "30 min", ParentsCorner::kLimitValue},
      {"LimitUp", "playLimit", 30, "30 min", ParentsCorner::kLimitValue},
      {"LanguageNext", "language", 1, "English", ParentsCorner::kLanguageValue},
      {"LanguageNext", "language", 2, "Español", ParentsCorner::kLanguageValue},
      {"LanguagePrev", "language", 1, "English", ParentsCorner::kLanguageValue},
      {"LanguagePrev", "language", 0, "Automatic: English", ParentsCorner::kLanguageValue},
      {"LanguagePrev", "language", 7, "বাংলা", ParentsCorner::kLanguageValue},  // round to the last
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.button) + " -> " + s.shown);
    h.tap(s.button);
    EXPECT_EQ(h.prefs().get(s.key, -1), s.stored);
    EXPECT_EQ(value(s.valueObject), s.shown);
  }
  EXPECT_TRUE(open());
}

TEST_F(CornerTest, EachVolumeChosenReachesTheMixerAtOnce) {
  h.seconds(0.5);
  ASSERT_TRUE(h.audio().volumeOf("bg_music"));
  const float full = *h.audio().volumeOf("bg_music");
  enter();
  h.tap("MusicDown");
  h.tap("MusicDown");  // 50 %: the looping music is half as loud while it plays
  EXPECT_FLOAT_EQ(*h.audio().volumeOf("bg_music"), full * 0.5f);
  h.tap("SoundsDown");  // 75 %: the corner's own tick answers at the new level
  EXPECT_FLOAT_EQ(*h.audio().volumeOf("pop"), 0.75f);
  h.tap("MusicDown");
  h.tap("MusicDown");
  EXPECT_FLOAT_EQ(*h.audio().volumeOf("bg_music"), 0.0f);
}

TEST_F(CornerTest, ALanguageChosenSpeaksAtOnceInTheCornerAndTheGate) {
  enter();
  for (int k = 0; k < 4; ++k) h.tap("LanguageNext");  // German
  EXPECT_EQ(h.engine().texts().language(), "de");
  EXPECT_EQ(value("CornerTitle"), "Für Eltern");
  EXPECT_EQ(value("MusicLabel"), "Musik");
  EXPECT_EQ(value(ParentsCorner::kLimitValue), "Aus");
  h.tap("CornerClose");
  h.tap("privicy");  // the menu's own privacy button meets the gate again, in German
  ASSERT_TRUE(gateUp());
  EXPECT_EQ(value(Gate::kQuestion).rfind("Was ist ", 0), 0u) << value(Gate::kQuestion);
  test::answerGate(h);
  EXPECT_EQ(h.browser().opened.size(), 1u);
}

TEST_F(CornerTest, StartAgainAsksTwiceThenClearsTheProgressAndNothingElse) {
  const std::map<std::string, int> kept = {{"music", 0}, {"musicVolume", 50}, {"soundVolume", 25},
                                           {"playLimit", 20}, {"language", 3}, {"someone.else", 9}};
  for (const auto& [k, v] : kept) h.prefs().set(k, v);
  h.prefs().set("coin", 7);
  h.prefs().set("ratecount", 3);
  enter();
  h.tap("CornerStartAgain");
  EXPECT_TRUE(h.obj(ParentsCorner::kConfirm).activeSelf());
  EXPECT_EQ(h.prefs().get("coin"), 7);  // nothing yet
  h.tap("ConfirmKeep");
  EXPECT_FALSE(h.obj(ParentsCorner::kConfirm).activeSelf());
  EXPECT_EQ(h.prefs().get("coin"), 7);
  EXPECT_EQ(h.prefs().get("ratecount"), 3);
  h.tap("CornerStartAgain");
  h.tap("ConfirmClear");
  EXPECT_TRUE(h.has("progress cleared"));
  std::map<std::string, int> expected = kept;
  expected["coin"] = 0;
  expected["ratecount"] = 0;
  EXPECT_EQ(h.prefs().values_, expected);
  EXPECT_TRUE(open());
}

TEST_F(CornerTest, ThePrivacyPageOpensWithoutASecondQuestionWhileTheCornerIsUp) {
  enter();
  h.tap("CornerPrivacy");
  EXPECT_FALSE(gateUp());
  ASSERT_EQ(h.browser().opened.size(), 1u);
  EXPECT_NE(h.browser().opened[0].find("/website/privacypolicy"), std::string::npos);
  h.tap("CornerClose");
  h.tap("privicy");
  EXPECT_TRUE(gateUp());  // gone with the corner
  EXPECT_EQ(h.browser().opened.size(), 1u);
}

TEST(CornerRuns, EachChoiceHoldsForTheNextRun) {
  test::ScratchDir dir("snack_corner");
  dir.write("set.play", "wait 0.5\ntap CornerButton\nwait 0.2\ntap MusicDown\ntap SoundsDown\ntap SoundsDown\n"
                        "tap LimitUp\ntap LanguageNext\ntap LanguageNext\nwait 0.5\n");
  const std::vector<std::string> common = {"--headless", "--scene", "MainMenu", "--setting", "grownUpsGate=off",
                                           "--data-dir", (dir.path() / "data").string()};
  std::vector<std::string> first = common;
  first.insert(first.end(), {"--script", (dir.path() / "set.play").string()});
  const test::GameRun r = test::runGame(first, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string prefs = test::slurp(dir.path() / "data" / "prefs.txt");
  for (const char* line : {"musicVolume=75", "soundVolume=50", "playLimit=10", "language=2"})
    EXPECT_NE(prefs.find(line), std::string::npos) << line << " in " << prefs;
  // The next run opens the corner on what was chosen, in the language chosen.
  dir.write("look.play", "wait 0.5\ntap CornerButton\nwait 0.2\ndump\n");
  std::vector<std::string> second = common;
  second.insert(second.end(), {"--script", (dir.path() / "look.play").string()});
  const test::GameRun again = test::runGame(second, dir.path());
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("75 %"), std::string::npos) << again.out;
  EXPECT_NE(again.out.find("Español"), std::string::npos) << again.out;
  EXPECT_NE(again.out.find("Para padres"), std::string::npos) << again.out;
}

}  // namespace
}  // namespace snack
