// Sprite animators and particle streams step a frame in time that does not grow with their
// rates: a clip's frames due in one frame are counted, not stepped one by one, and a stream
// emits at most what it may keep alive.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/components.hpp"
#include "support/headless.hpp"

namespace snack {
namespace {

struct Clocked {
  const char* what;
  float fps;
  WrapMode wrap;
  int frames;         // game frames of 1/60 s
  int expectedFrame;  // the clip's frame shown after them
  bool finished;
};

TEST(SpriteAnimator, FramesDueInOneGameFrameAreCountedWhateverTheRate) {
  const std::vector<std::string> art = {"mixxing-1", "mixxing-2", "mixxing-3"};
  const Clocked cases[] = {
      {"6 fps: one frame every 10 game frames", 6, WrapMode::Loop, 10, 1, false},
      {"6 fps, once: stays on the last", 6, WrapMode::Once, 60, 2, true},
      {"1000 fps: 16 frames in a 1/60 s frame", 1000, WrapMode::Loop, 1, 16 % 3, false},
      {"1000 fps, ping-pong of 0 1 2 1", 1000, WrapMode::PingPong, 1, 0, false},
      {"1000 fps, ping-pong, 2 game frames: 33 steps", 1000, WrapMode::PingPong, 2, 1, false},
      {"1000 fps, once", 1000, WrapMode::Once, 1, 2, true},
      {"1e10 fps, once", 1e10f, WrapMode::Once, 1, 2, true},
      {"infinite fps: no frame is ever due", std::numeric_limits<float>::infinity(), WrapMode::Loop, 3, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::Headless h;
    GameObject& o = h.engine().create("a");
    o.add<SpriteRenderer>()->setSprite(art[0]);
    auto a = o.add<SpriteAnimator>();
    a->clips.push_back({"m", art, c.fps, c.wrap});
    a->play("m");
    h.frame(c.frames);
    EXPECT_EQ(a->frame(), c.expectedFrame);
    EXPECT_EQ(h.sprite("a"), art[static_cast<std::size_t>(c.expectedFrame)]);
    EXPECT_EQ(a->isPlaying(), !c.finished);
  }
}

TEST(SpriteAnimator, AHugeFrameRateLoopsWithoutHanging) {
  for (WrapMode wrap : {WrapMode::Loop, WrapMode::PingPong}) {
    test::Headless h;
    GameObject& o = h.engine().create("a");
    o.add<SpriteRenderer>()->setSprite("mixxing-1");
    auto a = o.add<SpriteAnimator>();
    a->clips.push_back({"m", {"mixxing-1", "mixxing-2", "mixxing-3"}, 1e10f, wrap});
    a->play("m");
    h.frame(5);
    EXPECT_GE(a->frame(), 0);
    EXPECT_LT(a->frame(), 3);
    EXPECT_TRUE(a->isPlaying());
  }
}

TEST(ParticleEffect, AHugeRateEmitsNoMoreThanTheCap) {
  test::Headless h;
  GameObject& o = h.engine().create("p");
  auto p = o.add<ParticleEffect>();
  p->settings.burst = 0;
  p->settings.rate = 1e30f;
  p->settings.lifetime = 10;
  p->settings.loop = true;
  p->play();
  h.frame(3);
  EXPECT_EQ(p->particles().size(), ParticleEffect::kMaxParticles);
}

}  // namespace
}  // namespace snack
