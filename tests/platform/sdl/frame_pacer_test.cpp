// Frame pacing where vsync does not pace the window: a fake clock of 60,000 ticks a second, so
// one frame is exactly 1,000 ticks and a millisecond 60.
#include <gtest/gtest.h>

#include "platform/sdl/frame_pacer.hpp"

namespace snack {
namespace {

constexpr std::uint64_t kTicks = 60000, kFrame = 1000, kMs = 60;

TEST(FramePacer, AQuickFrameSleepsTheRestOfItsSixtiethInWholeMilliseconds) {
  struct Case {
    std::uint64_t took;   // ticks the frame took to draw
    std::uint32_t sleep;  // ms the pacer sleeps
  };
  for (const Case c : {Case{0, 16}, Case{2 * kMs, 14}, Case{kFrame - 1, 0}, Case{kFrame, 0}, Case{3 * kFrame, 0}}) {
    SCOPED_TRACE(c.took);
    FramePacer p(kTicks);
    const std::uint64_t start = 5 * kFrame;
    EXPECT_EQ(p.sleepAfterFrame(start), 16u);  // the first frame sets the beat
    // The next frame starts when that sleep ends and is shown `took` later.
    EXPECT_EQ(p.sleepAfterFrame(start + kFrame + c.took), c.sleep);
  }
}

TEST(FramePacer, SleepingInWholeMillisecondsKeepsSixtyFramesASecondOnAverage) {
  // Each frame takes 3 ms to draw and wakes exactly when its sleep ends: over a second of
  // frames the deadlines, not the rounded sleeps, set the rate.
  FramePacer p(kTicks);
  std::uint64_t now = 1;
  int frames = 0;
  while (now < 1 + kTicks) {
    now += 3 * kMs;  // drawing
    now += p.sleepAfterFrame(now) * kMs;
    ++frames;
  }
  EXPECT_GE(frames, 60);
  EXPECT_LE(frames, 61);
}

TEST(FramePacer, AStallStartsTheBeatAfreshInsteadOfRushing) {
  FramePacer p(kTicks);
  p.sleepAfterFrame(kFrame);
  // Two frames' time lost (a scene's first frame): no sleep, and no frames rushed out after it:
  // each following quick frame waits for the new beat.
  std::uint64_t now = 4 * kFrame;
  EXPECT_EQ(p.sleepAfterFrame(now), 0u);
  now += kMs;  // a quick frame
  EXPECT_EQ(p.sleepAfterFrame(now), 15u);
  now = 5 * kFrame + kMs;
  EXPECT_EQ(p.sleepAfterFrame(now), 15u);
}

}  // namespace
}  // namespace snack
