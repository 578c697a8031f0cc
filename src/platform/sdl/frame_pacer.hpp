#pragma once
// Frames paced to the display's rate where vsync does not do it.
#include <cstdint>

namespace snack {

/// After each frame, how long to sleep so that frames come `rate` times a second on average.
/// Each deadline moves on by exactly one period from the one before, so sleeping in whole
/// milliseconds does not slow the rate; a frame that comes a whole period late (a stall, or a
/// present that already waited for the display) sleeps not at all and starts the beat afresh
/// from itself, rather than rushing frames out to catch up.
class FramePacer {
 public:
  explicit FramePacer(std::uint64_t ticksPerSecond, int rate = 60)
      : ticksPerSecond_(ticksPerSecond), period_(ticksPerSecond / static_cast<std::uint64_t>(rate)) {}

  /// `now` in ticks, just after the frame was shown; the whole milliseconds to sleep.
  std::uint32_t sleepAfterFrame(std::uint64_t now) {
    if (next_ == 0) next_ = now;  // the first frame: the beat starts here
    next_ += period_;             // when the following frame is due
    if (now >= next_) {
      next_ = now;
      return 0;
    }
    return static_cast<std::uint32_t>((next_ - now) * 1000 / ticksPerSecond_);
  }

 private:
  std::uint64_t ticksPerSecond_, period_;
  std::uint64_t next_ = 0;
};

}  // namespace snack
