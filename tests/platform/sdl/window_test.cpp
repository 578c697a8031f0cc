// The window's input as the game receives it, the sound output and the browser guard.
// Runs on SDL's dummy video and audio drivers (ctest sets them); events are pushed into
// SDL's queue as the system would deliver them.
#include "platform/sdl/window.hpp"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.hpp"
#include "platform/sdl/audio.hpp"
#include "platform/sdl/system.hpp"

namespace snack {
namespace {

namespace fs = std::filesystem;

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SDL_VIDEODRIVER", "dummy", 0);
    WindowConfig c;
    c.vsync = false;
    window_ = std::make_unique<Window>(c);
    engine_ = std::make_unique<Engine>(registry_, assets_, Engine::Services{});
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    const auto size = window_->pixelSize();
    w_ = size.first;
    h_ = size.second;
  }
  void TearDown() override {
    engine_.reset();
    window_.reset();
  }

  void mouse(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.which = which;
      e.motion.x = x;
      e.motion.y = y;
    } else {
      e.button.which = which;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = x;
      e.button.y = y;
    }
    SDL_PushEvent(&e);
  }
  void finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    SDL_PushEvent(&e);
  }
  void key(Uint32 type, SDL_Scancode code) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = code;
    SDL_PushEvent(&e);
  }
  void windowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    SDL_PushEvent(&e);
  }
  /// One frame as the game loop runs it: events in, then the engine steps.
  const InputState& frame() {
    EXPECT_TRUE(window_->pump(*engine_));
    engine_->step(1.0f / 60.0f);
    return engine_->input();
  }

  BehaviourRegistry registry_;
  AssetCatalogue assets_;
  std::unique_ptr<Window> window_;
  std::unique_ptr<Engine> engine_;
  int w_ = 0, h_ = 0;
};

TEST_F(WindowTest, ATapWithinOneFrameStillReachesTheGame) {
  mouse(SDL_MOUSEBUTTONDOWN, 100, 200);
  mouse(SDL_MOUSEBUTTONUP, 100, 200);
  EXPECT_TRUE(frame().pointerDown);  // the press frame
  EXPECT_EQ(engine_->input().pointer, Vec3(100, 200, 0));
  EXPECT_FALSE(frame().pointerDown);  // the release, one frame later
  EXPECT_FALSE(frame().pointerDown);
}

TEST_F(WindowTest, MousePressDragAndRelease) {
  mouse(SDL_MOUSEBUTTONDOWN, 10, 20);
  EXPECT_TRUE(frame().pointerDown);
  mouse(SDL_MOUSEMOTION, 30, 40);
  const InputState& in = frame();
  EXPECT_TRUE(in.pointerDown);
  EXPECT_EQ(in.pointer, Vec3(30, 40, 0));
  mouse(SDL_MOUSEBUTTONUP, 30, 40);
  EXPECT_FALSE(frame().pointerDown);
}

TEST_F(WindowTest, TouchIsThePointerAndOnlyTheFirstFingerCounts) {
  // SDL also makes mouse events of a touch for mouse-only programs, ahead of the touch
  // itself: they are not a second pointer, nor the first.
  mouse(SDL_MOUSEMOTION, 3, 3, SDL_TOUCH_MOUSEID);
  mouse(SDL_MOUSEBUTTONDOWN, 3, 3, SDL_TOUCH_MOUSEID);
  finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f);
  const InputState& in = frame();
  EXPECT_TRUE(in.pointerDown);
  EXPECT_FLOAT_EQ(in.pointer.x, 0.5f * static_cast<float>(w_));
  EXPECT_FLOAT_EQ(in.pointer.y, 0.25f * static_cast<float>(h_));

  finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f);  // a second finger
  finger(SDL_FINGERMOTION, 8, 0.8f, 0.8f);
  mouse(SDL_MOUSEMOTION, 1, 1);  // and the real mouse, during the touch
  EXPECT_FLOAT_EQ(frame().pointer.x, 0.5f * static_cast<float>(w_));
  finger(SDL_FINGERUP, 8, 0.8f, 0.8f);
  EXPECT_TRUE(frame().pointerDown);  // lifting the second finger releases nothing

  finger(SDL_FINGERMOTION, 7, 0.25f, 0.5f);
  EXPECT_FLOAT_EQ(frame().pointer.x, 0.25f * static_cast<float>(w_));
  finger(SDL_FINGERUP, 7, 0.25f, 0.5f);
  mouse(SDL_MOUSEBUTTONUP, 3, 3, SDL_TOUCH_MOUSEID);
  EXPECT_FALSE(frame().pointerDown);
}

TEST_F(WindowTest, AFingerOnSomethingTakesOverFromAFingerRestingOnNothing) {
  // A touch area in the middle of the window; a palm rests near the bottom corner.
  GameObject& jug = engine_->create("jug");
  jug.add<BoxCollider>()->setSize({1, 1, 0});
  engine_->camera().viewportW = w_;
  engine_->camera().viewportH = h_;
  finger(SDL_FINGERDOWN, 1, 0.05f, 0.95f);
  frame();
  EXPECT_EQ(engine_->pressed(), nullptr);
  finger(SDL_FINGERDOWN, 2, 0.5f, 0.5f);  // lands on the jug
  const InputState& in = frame();
  EXPECT_TRUE(in.pointerDown);
  EXPECT_EQ(engine_->pressed(), &jug);
  EXPECT_FLOAT_EQ(in.pointer.x, 0.5f * static_cast<float>(w_));
  // Now it is the finger that drags; the palm's lift changes nothing, its own lift releases.
  finger(SDL_FINGERMOTION, 2, 0.6f, 0.5f);
  finger(SDL_FINGERUP, 1, 0.05f, 0.95f);
  EXPECT_FLOAT_EQ(frame().pointer.x, 0.6f * static_cast<float>(w_));
  EXPECT_TRUE(engine_->input().pointerDown);
  finger(SDL_FINGERUP, 2, 0.6f, 0.5f);
  EXPECT_FALSE(frame().pointerDown);

  // A finger that holds the jug is never taken over: a second one on the jug is not heard.
  finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f);
  frame();
  ASSERT_EQ(engine_->pressed(), &jug);
  finger(SDL_FINGERDOWN, 4, 0.52f, 0.5f);
  finger(SDL_FINGERMOTION, 4, 0.9f, 0.9f);
  EXPECT_FLOAT_EQ(frame().pointer.x, 0.5f * static_cast<float>(w_));
  finger(SDL_FINGERUP, 4, 0.9f, 0.9f);
  EXPECT_TRUE(frame().pointerDown);
  EXPECT_EQ(engine_->pressed(), &jug);
  finger(SDL_FINGERUP, 3, 0.5f, 0.5f);
  EXPECT_FALSE(frame().pointerDown);
}

TEST_F(WindowTest, EscapeAndTheSystemBackKeyAreTheBackKey) {
  for (SDL_Scancode code : {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_AC_BACK}) {
    key(SDL_KEYDOWN, code);
    EXPECT_TRUE(frame().backDown);
    EXPECT_TRUE(frame().backDown);  // held
    key(SDL_KEYUP, code);
    EXPECT_FALSE(frame().backDown);
    // Pressed and let go between two frames: the game still sees one frame of it.
    key(SDL_KEYDOWN, code);
    key(SDL_KEYUP, code);
    EXPECT_TRUE(frame().backDown);
    EXPECT_TRUE(engine_->backPressed());
    EXPECT_FALSE(frame().backDown);
  }
  key(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
  EXPECT_FALSE(frame().backDown);
}

TEST_F(WindowTest, LosingFocusReleasesThePointerAndPausesSound) {
  SdlAudio audio(assets_);
  window_->setAudio(&audio);
  mouse(SDL_MOUSEBUTTONDOWN, 10, 10);
  EXPECT_TRUE(frame().pointerDown);
  windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  EXPECT_FALSE(frame().pointerDown);  // its release may never come
  EXPECT_TRUE(audio.paused());
  EXPECT_FALSE(window_->focused());
  windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  frame();
  EXPECT_FALSE(audio.paused());
  window_->setAudio(nullptr);
}

// A phone's app switch, or the page hidden: sound paused, stored integers written, the press
// ended, the game told to stand still until it is back.
TEST_F(WindowTest, GoingToTheBackgroundStandsTheGameStillUntilItComesBack) {
  SdlAudio audio(assets_);
  window_->setAudio(&audio);
  mouse(SDL_MOUSEBUTTONDOWN, 10, 10);
  EXPECT_TRUE(frame().pointerDown);
  SDL_Event e{};
  e.type = SDL_APP_WILLENTERBACKGROUND;
  window_->handle(e);
  EXPECT_TRUE(window_->inBackground());
  EXPECT_TRUE(audio.paused());
  EXPECT_FALSE(frame().pointerDown);
  e.type = SDL_APP_DIDENTERFOREGROUND;
  window_->handle(e);
  EXPECT_FALSE(window_->inBackground());
  EXPECT_FALSE(audio.paused());
  window_->setAudio(nullptr);
}

TEST_F(WindowTest, AnAdvertKeepsThePointerFromTheGameUntilTheFingerLifts) {
  mouse(SDL_MOUSEBUTTONDOWN, 10, 10);
  EXPECT_TRUE(frame().pointerDown);
  window_->setPointerBlocked(true);
  EXPECT_FALSE(frame().pointerDown);
  window_->setPointerBlocked(false);
  EXPECT_FALSE(frame().pointerDown);  // still the same press: no phantom press on the game
  mouse(SDL_MOUSEBUTTONUP, 10, 10);
  frame();
  mouse(SDL_MOUSEBUTTONDOWN, 10, 10);
  EXPECT_TRUE(frame().pointerDown);  // a new press is the game's again
}

TEST_F(WindowTest, CameraAndCursorFollowTheWindow) {
  engine_->setSystemPointerVisible(false);
  frame();
  EXPECT_EQ(engine_->camera().viewportW, w_);
  EXPECT_EQ(engine_->camera().viewportH, h_);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  engine_->setSystemPointerVisible(true);
  frame();
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST_F(WindowTest, ClosingTheWindowEndsTheLoop) {
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  EXPECT_FALSE(window_->pump(*engine_));
}

// --- sound -------------------------------------------------------------------------------

void writeWav(const fs::path& file, double seconds) {
  const std::uint32_t rate = 22050, n = static_cast<std::uint32_t>(rate * seconds);
  std::ofstream out(file, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  u32(36 + n * 2);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(n * 2);
  for (std::uint32_t i = 0; i < n; ++i) u16(static_cast<std::uint16_t>((i % 50) * 600));
}

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("snack_audio_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "sounds");
    writeWav(dir_ / "sounds" / "pop.wav", 2.0);
    writeWav(dir_ / "sounds" / "bell.wav", 2.0);
    writeWav(dir_ / "sounds" / "tune.wav", SdlAudio::kStreamSeconds + 1);
    writeWav(dir_ / "sounds" / "march.wav", SdlAudio::kStreamSeconds + 2);
    assets_ = std::make_unique<AssetCatalogue>(dir_);
  }
  void TearDown() override {
    audio_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  /// The mixer on SDL's dummy driver; what it warns goes to warnings_.
  SdlAudio& openDummy() {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    audio_ = std::make_unique<SdlAudio>(*assets_);
    audio_->setWarn([this](const std::string& w) { warnings_.push_back(w); });
    return *audio_;
  }
  fs::path dir_;
  std::unique_ptr<AssetCatalogue> assets_;
  std::unique_ptr<SdlAudio> audio_;
  std::vector<std::string> warnings_;
};

TEST_F(AudioTest, EachVoicePlaysAndStopsOnItsOwn) {
  SdlAudio& audio = openDummy();
  std::vector<std::string>& warnings = warnings_;
  ASSERT_TRUE(audio.available());
  audio.play(1, "pop", 1, false);
  audio.play(2, "bell", 0.5f, true);
  EXPECT_TRUE(audio.voicePlaying(1));
  EXPECT_TRUE(audio.voicePlaying(2));
  audio.stop(1);
  EXPECT_FALSE(audio.voicePlaying(1));
  EXPECT_TRUE(audio.voicePlaying(2));
  audio.play(2, "pop", 1, false);  // a voice played again restarts, it does not double
  EXPECT_TRUE(audio.voicePlaying(2));
  audio.stop(2);
  EXPECT_FALSE(audio.voicePlaying(2));
  audio.stop(99);  // never played: nothing to do
  EXPECT_TRUE(warnings.empty());
}

TEST_F(AudioTest, ALongClipStreamsAsAVoiceLikeAnyOther) {
  SdlAudio& audio = openDummy();
  std::vector<std::string>& warnings = warnings_;
  ASSERT_TRUE(audio.available());
  EXPECT_TRUE(audio.streams("tune"));
  EXPECT_FALSE(audio.streams("pop"));
  audio.play(1, "tune", 0.6f, true);
  audio.play(2, "pop", 1, false);
  EXPECT_TRUE(audio.voicePlaying(1));
  EXPECT_TRUE(audio.voicePlaying(2));
  EXPECT_FALSE(audio.loaded("tune"));  // played from its file, never decoded whole
  audio.pauseAll();
  EXPECT_TRUE(audio.voicePlaying(1));  // paused mid-way still counts
  audio.resumeAll();
  audio.stop(2);
  EXPECT_TRUE(audio.voicePlaying(1));  // a short clip's stop leaves the stream alone
  // One clip streams at a time: a second long clip takes over.
  audio.play(3, "march", 1, false);
  EXPECT_FALSE(audio.voicePlaying(1));
  EXPECT_TRUE(audio.voicePlaying(3));
  audio.stop(1);  // the voice that lost the stream: nothing to stop
  EXPECT_TRUE(audio.voicePlaying(3));
  audio.stop(3);
  EXPECT_FALSE(audio.voicePlaying(3));
  EXPECT_TRUE(warnings.empty());
}

TEST_F(AudioTest, AVolumeChangeReachesTheMixerForTheVoiceSoundingNowAndNoOther) {
  SdlAudio& audio = openDummy();
  ASSERT_TRUE(audio.available());
  audio.play(1, "pop", 1, true);
  audio.play(2, "bell", 0.5f, true);
  audio.play(3, "tune", 0.6f, true);  // streamed: the mixer's music channel
  EXPECT_EQ(audio.mixVolume(1), MIX_MAX_VOLUME);
  EXPECT_EQ(audio.mixVolume(2), 64);
  EXPECT_EQ(Mix_VolumeMusic(-1), 77);

  audio.setVolume(1, 0.25f);
  EXPECT_EQ(audio.mixVolume(1), 32);
  EXPECT_EQ(audio.mixVolume(2), 64);
  audio.setVolume(3, 0.3f);
  EXPECT_EQ(Mix_VolumeMusic(-1), 38);
  EXPECT_EQ(audio.mixVolume(3), 38);
  audio.setVolume(2, 0);
  EXPECT_EQ(audio.mixVolume(2), 0);
  EXPECT_TRUE(audio.voicePlaying(2));  // silent, still going
  EXPECT_EQ(audio.mixVolume(1), 32);

  // A voice that is gone leaves alone the sound that took its channel.
  audio.stop(1);
  audio.play(4, "pop", 1, true);
  audio.setVolume(1, 0);
  EXPECT_EQ(audio.mixVolume(4), MIX_MAX_VOLUME);
  EXPECT_EQ(audio.mixVolume(1), -1);
  audio.play(5, "march", 1, true);  // takes the stream over
  audio.setVolume(3, 0);
  EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME);
  EXPECT_TRUE(warnings_.empty());
}

TEST_F(AudioTest, PreloadingLoadsTheNextScenesClipsAFewAFrame) {
  SdlAudio& audio = openDummy();
  std::vector<std::string>& warnings = warnings_;
  ASSERT_TRUE(audio.available());
  audio.preload({"pop", "tune", "bell", "pop", "nothere"});
  audio.preloadSome(0);  // no time to spare: still one clip, the first
  EXPECT_TRUE(audio.loaded("pop"));
  EXPECT_FALSE(audio.loaded("bell"));
  audio.preloadSome(0);
  EXPECT_TRUE(audio.loaded("bell"));
  EXPECT_TRUE(warnings.empty());
  audio.preloadSome(1);  // the missing clip: warned once, when it is loaded
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("nothere"), std::string::npos);
  EXPECT_FALSE(audio.loaded("tune"));  // a long clip streams: nothing to load ahead
  audio.play(1, "nothere", 1, false);
  EXPECT_EQ(warnings.size(), 1u);
}

TEST_F(AudioTest, MoreVoicesThanChannelsDropTheExtraOnes) {
  SdlAudio& audio = openDummy();
  ASSERT_TRUE(audio.available());
  int playing = 0;
  for (std::uint64_t v = 1; v <= SdlAudio::kMaxChannels + 10; ++v) audio.play(v, "pop", 1, true);
  for (std::uint64_t v = 1; v <= SdlAudio::kMaxChannels + 10; ++v) playing += audio.voicePlaying(v);
  EXPECT_EQ(playing, SdlAudio::kMaxChannels);
  EXPECT_TRUE(audio.voicePlaying(1));  // the first ones keep their channels
}

TEST_F(AudioTest, AMissingClipWarnsOnceAndStaysSilent) {
  SdlAudio& audio = openDummy();
  std::vector<std::string>& warnings = warnings_;
  for (int i = 0; i < 3; ++i) audio.play(5, "nothere", 1, false);
  EXPECT_FALSE(audio.voicePlaying(5));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("nothere"), std::string::npos);
}

TEST_F(AudioTest, WithoutAnAudioDeviceTheGameRunsSilentWithOneWarning) {
  const char* before = std::getenv("SDL_AUDIODRIVER");
  const std::string saved = before ? before : "";
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  {
    SdlAudio audio(*assets_);
    std::vector<std::string> warnings;
    EXPECT_FALSE(audio.available());
    audio.setWarn([&](const std::string& w) { warnings.push_back(w); });
    for (int i = 0; i < 5; ++i) audio.play(1, "pop", 1, false);
    audio.pauseAll();
    audio.resumeAll();
    audio.stop(1);
    EXPECT_FALSE(audio.voicePlaying(1));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("silent"), std::string::npos);
  }
  if (before)
    ::setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  else
    ::unsetenv("SDL_AUDIODRIVER");
}

TEST_F(AudioTest, AMissingSoundCardIsOneWarningAndNothingOnStderr) {
  const char* before = std::getenv("SDL_AUDIODRIVER");
  const std::string saved = before ? before : "";
  ::setenv("SDL_AUDIODRIVER", "alsa", 1);
  ::setenv("AUDIODEV", "hw:99", 1);  // no machine has card 99: the search fails everywhere
  ::testing::internal::CaptureStderr();
  std::vector<std::string> warnings;
  {
    SdlAudio audio(*assets_);
    audio.setWarn([&](const std::string& w) { warnings.push_back(w); });
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  ::unsetenv("AUDIODEV");
  if (before)
    ::setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  else
    ::unsetenv("SDL_AUDIODRIVER");
  EXPECT_EQ(err, "");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("silent"), std::string::npos);
}

// --- browser -----------------------------------------------------------------------------

TEST(BrowserTest, OnlyWebAddressesGoToTheSystem) {
  struct Case {
    const char* url;
    bool web;
  };
  const Case cases[] = {
      {"https://play.example.com/store/apps/details?id=com.snackcart.game", true},
      {"http://www.example.com/website/privacypolicy", true},
      {"HTTPS://EXAMPLE.COM/", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://", false},
      {"https://example.com/a b", false},
      {"https://example.com/\n--flag", false},
      {"", false},
      {"example.com", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isWebAddress(c.url), c.web) << c.url;

  std::vector<std::string> warnings;
  SdlBrowser browser([&](const std::string& w) { warnings.push_back(w); });
  browser.open("file:///etc/passwd");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("file:///etc/passwd"), std::string::npos);
}

}  // namespace
}  // namespace snack
