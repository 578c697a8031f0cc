// The two buses every sound goes out on: what volume the backend is given for each play, and
// for each voice already sounding when a bus changes.
#include <gtest/gtest.h>

#include "support/headless.hpp"

namespace snack {
namespace {

using test::Headless;
using Call = test::RecordingAudio::Call;

// A looping tune on the music bus, a looping hum and a short chime on the effects bus.
constexpr const char* kSounds = R"({ "objects": [
  { "name": "tune", "sound": { "clip": "mixer", "loop": true, "volume": 0.6, "music": true } },
  { "name": "hum", "sound": { "clip": "sizzle", "loop": true, "volume": 0.5 } },
  { "name": "chime", "sound": { "clip": "rate_chime", "volume": 0.8 } } ] })";

void play(Headless& h, const char* name) { h.get<SoundSource>(name).play(); }

TEST(Mixer, EachPlayIsTheVoicesOwnVolumeTimesItsBuss) {
  struct Case {
    float music, effects;
    float tune, hum, chime;  // what each plays at
  };
  const Case cases[] = {
      {1, 1, 0.6f, 0.5f, 0.8f},
      {1, 0.5f, 0.6f, 0.25f, 0.4f},  // effects at half: half their own volume, the music untouched
      {0.5f, 1, 0.3f, 0.5f, 0.8f},
      {0, 0.3f, 0, 0.15f, 0.24f},  // off is silence, not a skipped play
      {2, -1, 0.6f, 0, 0},         // held to 0..1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "music " << c.music << ", effects " << c.effects);
    Headless h;
    h.loadJson(kSounds);
    h.engine().mixer().setVolume(SoundBus::Music, c.music);
    h.engine().mixer().setVolume(SoundBus::Effects, c.effects);
    for (const char* name : {"tune", "hum", "chime"}) play(h, name);
    EXPECT_FLOAT_EQ(h.audio().volumeOf("mixer").value_or(-1), c.tune);
    EXPECT_FLOAT_EQ(h.audio().volumeOf("sizzle").value_or(-1), c.hum);
    EXPECT_FLOAT_EQ(h.audio().volumeOf("rate_chime").value_or(-1), c.chime);
    // The engine's own account agrees with what the backend was given.
    EXPECT_FLOAT_EQ(h.engine().mixer().voiceVolume(h.audio().calls.front().voice), c.tune);
  }
}

TEST(Mixer, ABusChangeReachesTheVoicesOfThatBusSoundingNowAndNoOthers) {
  Headless h;
  h.loadJson(kSounds);
  h.frame();
  play(h, "tune");
  play(h, "hum");
  play(h, "chime");
  h.seconds(1);  // the chime (0.6 s) has ended; the loops go on
  auto& calls = h.audio().calls;
  const std::size_t before = calls.size();

  h.engine().mixer().setVolume(SoundBus::Music, 0.25f);
  // At once, not at the next frame or the next play: only the music's voice is told.
  ASSERT_EQ(calls.size(), before + 1);
  EXPECT_EQ(calls.back().kind, Call::Kind::Volume);
  EXPECT_EQ(calls.back().clip, "mixer");
  EXPECT_FLOAT_EQ(calls.back().volume, 0.15f);

  h.engine().mixer().setVolume(SoundBus::Effects, 0.5f);
  ASSERT_EQ(calls.size(), before + 2);  // the hum; the chime that ended is not touched
  EXPECT_EQ(calls.back().clip, "sizzle");
  EXPECT_FLOAT_EQ(calls.back().volume, 0.25f);

  h.engine().mixer().setVolume(SoundBus::Effects, 0.5f);  // no change: nothing to tell
  EXPECT_EQ(calls.size(), before + 2);

  h.get<SoundSource>("hum").stop();
  h.engine().mixer().setVolume(SoundBus::Effects, 1);
  EXPECT_EQ(calls.back().kind, Call::Kind::Stop);  // a stopped voice is not brought back
  EXPECT_FLOAT_EQ(h.engine().mixer().voiceVolume(calls.back().voice), 0);

  // The next plays take the buses as they are now.
  play(h, "chime");
  EXPECT_FLOAT_EQ(h.audio().volumeOf("rate_chime").value_or(-1), 0.8f);
  EXPECT_FLOAT_EQ(h.audio().volumeOf("mixer").value_or(-1), 0.15f);
}

TEST(Mixer, AVoiceLeavingWithItsSceneIsNoLongerTold) {
  Headless h;
  h.loadJson(kSounds);
  h.frame();
  play(h, "tune");
  h.loadJson(R"({ "objects": [] })", "Empty");
  h.frame();
  const std::size_t before = h.audio().calls.size();
  h.engine().mixer().setVolume(SoundBus::Music, 0.5f);
  EXPECT_EQ(h.audio().calls.size(), before);
  EXPECT_FALSE(h.audio().volumeOf("mixer"));
}

// Buttons' taps and drops' boings are never stopped; each scene's are new voices. A long play
// must not keep an entry for every one of them.
TEST(Mixer, EndedVoicesDoNotPileUpInItsAccount) {
  Headless h;
  Mixer& mixer = h.engine().mixer();
  mixer.play(1, "mixer", 1, true, SoundBus::Music);
  std::size_t most = 0;
  for (std::uint64_t voice = 2; voice < 2000; ++voice) {
    mixer.play(voice, "pop", 1, false);  // 0.11 s
    h.frame();
    most = std::max(most, mixer.voicesKept());
  }
  EXPECT_LE(most, 64u);
  EXPECT_FLOAT_EQ(mixer.voiceVolume(1), 1);  // the loop is kept throughout
  mixer.setVolume(SoundBus::Music, 0.5f);
  EXPECT_EQ(h.audio().calls.back().kind, Call::Kind::Volume);
  EXPECT_EQ(h.audio().calls.back().voice, 1u);
}

}  // namespace
}  // namespace snack
