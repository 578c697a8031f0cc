// The grown-ups' volumes of the music and of every other sound: what is stored, and what the
// menu music and a button's tap sound at, while they play too. The child's music control
// silences the music whatever its volume.
#include "shell/volumes.hpp"

#include <gtest/gtest.h>

#include "shell/ambient.hpp"
#include "support/headless.hpp"

namespace snack {
namespace {

using test::Headless;

// The menu music's own volume in the main menu's scene, and every button's tap.
constexpr float kMenuMusic = 0.6f;
constexpr float kTap = 0.7f;

std::optional<float> music(Headless& h) { return h.audio().volumeOf("bg_music"); }
std::optional<float> tap(Headless& h) { return h.audio().volumeOf("tap"); }

TEST(Volumes, AStoredPercentIsReadWithinZeroToAHundred) {
  struct Case {
    std::optional<int> stored;
    int read;
  };
  const Case cases[] = {{std::nullopt, 100}, {100, 100}, {45, 45}, {0, 0}, {-5, 0}, {250, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "absent");
    Headless h;
    if (c.stored) {
      h.prefs().set(kMusicVolumeSetting, *c.stored);
      h.prefs().set(kSoundVolumeSetting, *c.stored);
    }
    EXPECT_EQ(musicVolume(h.engine()), c.read);
    EXPECT_EQ(soundVolume(h.engine()), c.read);
    applyVolumes(h.engine());
    EXPECT_FLOAT_EQ(h.engine().mixer().volume(SoundBus::Music), c.read / 100.0f);
    EXPECT_FLOAT_EQ(h.engine().mixer().volume(SoundBus::Effects), c.read / 100.0f);
  }
}

TEST(Volumes, SettingStoresThePercentHeldToTheRange) {
  Headless h;
  for (auto [given, stored] : {std::pair{30, 30}, {0, 0}, {130, 100}, {-1, 0}}) {
    setMusicVolume(h.engine(), given);
    setSoundVolume(h.engine(), given);
    EXPECT_EQ(h.prefs().get(kMusicVolumeSetting, -1), stored) << given;
    EXPECT_EQ(h.prefs().get(kSoundVolumeSetting, -1), stored) << given;
  }
  EXPECT_EQ(h.prefs().get(BgSoundScript::kSetting, -1), -1);  // the child's control is its own
}

TEST(Volumes, TheMenuMusicFollowsTheMusicVolumeAndTheTapTheSoundVolume) {
  Headless h;
  h.loadScene("MainMenu");
  h.frame();
  EXPECT_FLOAT_EQ(music(h).value_or(-1), kMenuMusic);

  // While the music loops: quieter at once, not only the next time it plays.
  setMusicVolume(h.engine(), 50);
  EXPECT_FLOAT_EQ(music(h).value_or(-1), kMenuMusic * 0.5f);
  setSoundVolume(h.engine(), 30);
  EXPECT_FLOAT_EQ(music(h).value_or(-1), kMenuMusic * 0.5f);  // the music is not a sound effect
  h.seconds(1);
  EXPECT_FLOAT_EQ(music(h).value_or(-1), kMenuMusic * 0.5f);

  h.tap("music");  // the child's control: off
  EXPECT_FLOAT_EQ(tap(h).value_or(-1), kTap * 0.3f);
  setMusicVolume(h.engine(), 0);
  EXPECT_FLOAT_EQ(tap(h).value_or(-1), kTap * 0.3f);  // effects keep theirs

  setSoundVolume(h.engine(), 0);
  h.tap("music");  // on again: the music comes back at its volume, off here
  EXPECT_FLOAT_EQ(tap(h).value_or(-1), 0);
  EXPECT_FLOAT_EQ(music(h).value_or(-1), 0);
  setMusicVolume(h.engine(), 80);
  EXPECT_FLOAT_EQ(music(h).value_or(-1), kMenuMusic * 0.8f);
  EXPECT_EQ(h.errors(), std::vector<std::string>{});
}

TEST(Volumes, WhileTheChildsMusicControlIsOffTheMusicIsSilentWhateverItsVolume) {
  Headless h;
  h.loadScene("MainMenu");
  h.frame();
  h.tap("music");
  EXPECT_FALSE(music(h));  // stopped
  EXPECT_FLOAT_EQ(h.engine().mixer().volume(SoundBus::Music), 0);
  setMusicVolume(h.engine(), 70);
  EXPECT_FLOAT_EQ(h.engine().mixer().volume(SoundBus::Music), 0);
  EXPECT_EQ(h.prefs().get(kMusicVolumeSetting, -1), 70);  // kept for when it is on again
  // Even a music sound that starts meanwhile (scene data playing it) stays silent.
  h.get<SoundSource>("bg2").play();
  EXPECT_FLOAT_EQ(music(h).value_or(-1), 0);
  h.get<SoundSource>("bg2").stop();
  h.tap("music");
  EXPECT_FLOAT_EQ(music(h).value_or(-1), kMenuMusic * 0.7f);
}

}  // namespace
}  // namespace snack
