#pragma once
// The sprite cache's worker: pictures rasterised off the game thread, in the order asked (a
// frame's asks before art prepared for the next scene); or, where there are no threads (the
// page), on the game thread a slice at a time. Jobs in, pictures out; no renderer.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/sdl/rasteriser.hpp"

namespace snack {

/// A picture the worker is to make.
struct ArtJob {
  std::string sprite;
  SpriteArt art;
  int bucket = 0;
  std::pair<int, int> exact{0, 0};
  Crop crop = {};
  bool prepared = false;    // for the next scene (prepare), else for a frame of this one
  std::uint64_t scene = 0;  // the scene whose frame asked for it (not prepared)
  bool sameAs(const ArtJob& o) const {
    return sprite == o.sprite && bucket == o.bucket && exact == o.exact && crop == o.crop;
  }
};

/// A job and the picture made for it.
struct ArtDone {
  ArtJob job;
  Raster raster;
};

class ArtWorker {
 public:
  ArtWorker() = default;
  ~ArtWorker() { stop(); }
  ArtWorker(const ArtWorker&) = delete;
  ArtWorker& operator=(const ArtWorker&) = delete;

  /// No thread: workSlice does the work, about `seconds` a call (0: a thread, the default).
  void setSlice(double seconds) { slice_ = seconds; }
  double slice() const { return slice_; }

  /// A frame's ask: made before everything waiting.
  void ask(ArtJob job);
  /// Replaces the prepared jobs not started yet with these, after the frames' asks; how many
  /// earlier ones go unmade.
  std::size_t replacePrepared(std::vector<ArtJob> jobs);

  /// Runs `f` on the pictures made so far (a std::vector<ArtDone>&), which it may take or
  /// leave, while the worker adds none.
  template <class F>
  void withDone(F&& f) {
    std::lock_guard lock(mutex_);
    f(done_);
  }

  /// The work on the caller's thread (see setSlice): jobs until the slice is spent, a picture
  /// too large for it drawn in bands of rows over several calls; with `all`, every job.
  void workSlice(bool all);
  /// Until all asked is made (with a slice: made now).
  void waitIdle();
  /// Ends the thread; what it had not started is not made.
  void stop();

 private:
  void start();
  void loop();
  /// Draws the next rows of the job in hand, as many as `seconds` allow (all of them when it
  /// is small, not a drawing or fits, or with `all`): whether the picture is whole now.
  bool drawSome(double seconds, bool all);

  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<ArtJob> queue_;   // guarded by mutex_
  std::vector<ArtDone> done_;  // guarded by mutex_
  int busy_ = 0;               // jobs the thread holds now; guarded by mutex_
  bool stopping_ = false;      // guarded by mutex_

  // The work on the caller's thread (setSlice): the job in hand and its rows so far.
  double slice_ = 0;
  double secondsPerPixel_ = 40e-9;  // what a pixel of art costs here, learned as art is drawn
  std::optional<ArtJob> inHand_;
  std::string inHandSvg_;
  SurfaceHandle inHandPicture_;
  Crop inHandPart_;
  std::pair<int, int> inHandFull_{0, 0};
  int inHandRow_ = 0;
};

}  // namespace snack
