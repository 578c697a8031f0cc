// The main menu's music control (remembered between runs, for the music of every scene) and the
// tap sound every toolkit button plays.
#include <gtest/gtest.h>

#include <algorithm>

#include "shell/main_menu.hpp"
#include "support/headless.hpp"

namespace snack {
namespace {

using test::Headless;

// Asks the sound source itself rather than the stored preference, so a remembered choice and music
// that really sounds are checked apart.
bool musicPlaying(Headless& h) { return h.get<SoundSource>("bg2").isPlaying(); }

TEST(MusicControl, TappingItTurnsTheMusicOffAndOnAndStoresTheChoice) {
  Headless h;
  h.loadScene("MainMenu");
  h.frame();
  EXPECT_EQ(h.sprite("music"), "btn_music_on");
  EXPECT_TRUE(musicPlaying(h));

  h.tap("music");
  EXPECT_EQ(h.texts(), std::vector<std::string>{"music off"});
  // The default of -1 is neither of the two stored values, so a preference that was never written
  // cannot pass for off (0) or on (1).
  EXPECT_EQ(h.prefs().get("music", -1), 0);
  EXPECT_EQ(h.sprite("music"), "btn_music_off");
  EXPECT_FALSE(musicPlaying(h));
  h.seconds(2);
  EXPECT_FALSE(musicPlaying(h));

  h.tap("music");
  EXPECT_EQ(h.texts(), (std::vector<std::string>{"music off", "music on"}));
  EXPECT_EQ(h.prefs().get("music", -1), 1);
  EXPECT_EQ(h.sprite("music"), "btn_music_on");
  EXPECT_TRUE(musicPlaying(h));
  EXPECT_EQ(h.engine().sceneName(), "MainMenu");  // nothing else happens
  EXPECT_EQ(h.errors(), std::vector<std::string>{});
}

TEST(MusicControl, MusicTurnedOffInAnEarlierRunNeverSoundsInTheMenuOrTheStations) {
  Headless h;
  // Switched on before the scene loads, so that the count of "sound bg2" events at the end covers
  // the menu's first frame too.
  h.engine().setTraceChannels({"sound"});
  // Plays the part of the earlier run, so it has to be stored before the menu loads.
  h.prefs().set("music", 0);
  h.loadScene("MainMenu");
  h.frame();
  EXPECT_EQ(h.sprite("music"), "btn_music_off");
  EXPECT_FALSE(musicPlaying(h));
  // The keeper carries the silent music on into a station.
  h.engine().loadSceneNow("Scene1");
  h.seconds(3);
  // If the music object had not come along, its silence would prove nothing; the assertion ends
  // the test there.
  ASSERT_NE(h.tryObj("bg2"), nullptr);
  EXPECT_FALSE(musicPlaying(h));
  const auto events = h.events();
  // isPlaying() only samples single moments. The event count also catches music that started and
  // stopped between them.
  EXPECT_EQ(std::count(events.begin(), events.end(), "sound bg2"), 0);
}

TEST(MusicControl, TheMenuSeenAgainShowsTheChoiceAndItsNewMusicKeepsIt) {
  Headless h;
  h.loadScene("MainMenu");
  h.frame();
  h.tap("music");  // off
  h.engine().loadSceneNow("MainMenu");
  h.frame(2);
  EXPECT_EQ(h.sprite("music"), "btn_music_off");
  // Walks the whole object list instead of looking up one name, so that each "bg2" is checked,
  // should the earlier menu's music still stand beside the new one.
  for (GameObject* o : h.engine().objects())
    if (o->name() == "bg2") {
      EXPECT_FALSE(o->get<SoundSource>().isPlaying());
    }
}

// --- the tap sound -------------------------------------------------------------------------

struct TapSound : ::testing::Test {
  Headless h;
  void SetUp() override {
    h.engine().setTraceChannels({"sound"});
    h.loadJson(R"({ "objects": [
      { "name": "Menu", "behaviours": [ { "type": "MainMenu" } ] },
      { "name": "btn", "pos": [0, 0], "collider": { "size": [1.2, 1.2] },
        "button": { "object": "Menu", "behaviour": "MainMenu", "op": "moregames" } } ] })");
    h.frame();
  }
  std::vector<double> taps() const { return h.eventTimes("sound tap"); }
};

TEST_F(TapSound, ATapPlaysItInTheFrameTheFingerLifts) {
  h.press("btn");
  EXPECT_TRUE(taps().empty());  // not on the press
  // Read before the release, which runs a frame and moves the clock on; the sound carries the time
  // at which that frame began.
  const double lift = h.time();
  h.release();
  EXPECT_EQ(taps(), std::vector<double>{lift});
}

TEST_F(TapSound, NoSoundWhenTheButtonDoesNotFire) {
  struct Case {
    const char* what;
    std::function<void()> before;
    Vec3 liftAt;
  };
  // The clip case has to stay last: the loop enables the button again after each case but does not
  // put its tapSound back.
  const Case cases[] = {
      {"lifted off the button", [] {}, {2, 2, 0}},
      {"disabled", [&] { h.get<ToolkitButton>("btn").setEnabled(false); }, {0, 0, 0}},
      {"a clip the game lacks", [&] { h.get<ToolkitButton>("btn").tapSound = "no such clip"; }, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.before();
    h.press("btn");
    // For the last two cases this keeps the finger on the button, so the disabled button or the
    // lacking clip is the only reason for the silence.
    h.move(c.liftAt);
    h.release();
    EXPECT_TRUE(taps().empty());
    h.get<ToolkitButton>("btn").setEnabled(true);
  }
  EXPECT_EQ(h.errors(), std::vector<std::string>{});
}

TEST(TapSoundOfTheGame, EveryButtonOfTheMainMenuPlaysIt) {
  Headless h;
  h.engine().setTraceChannels({"sound"});
  h.loadScene("MainMenu");
  h.frame();
  // The privacy control last: its grown-ups' gate then covers the menu.
  for (const char* control : {"music", "Play", "privicy"}) {
    SCOPED_TRACE(control);
    // The earlier controls' taps are still in the log, so only the growth by one counts. Play
    // leaves the menu after a wait, which keeps the next control within reach.
    const std::size_t before = h.eventTimes("sound tap").size();
    h.tap(control);
    EXPECT_EQ(h.eventTimes("sound tap").size(), before + 1);
  }
}

}  // namespace
}  // namespace snack
