#include "platform/sdl/art_worker.hpp"

#include <SDL.h>

#include <algorithm>

namespace snack {

namespace {

double seconds(Uint64 from) {
  return static_cast<double>(SDL_GetPerformanceCounter() - from) / static_cast<double>(SDL_GetPerformanceFrequency());
}

}  // namespace

void ArtWorker::ask(ArtJob job) {
  start();
  {
    std::lock_guard lock(mutex_);
    queue_.push_front(std::move(job));  // before art prepared for the next scene
  }
  wake_.notify_one();
}

std::size_t ArtWorker::replacePrepared(std::vector<ArtJob> jobs) {
  start();
  std::size_t dropped = 0;
  {
    std::lock_guard lock(mutex_);
    // What of the earlier list the worker has not started is not made.
    const auto before = queue_.size();
    std::erase_if(queue_, [](const ArtJob& j) { return j.prepared; });
    dropped = before - queue_.size();
    for (ArtJob& j : jobs) queue_.push_back(std::move(j));
  }
  wake_.notify_one();
  return dropped;
}

void ArtWorker::start() {
  if (slice_ > 0) return;  // the caller's calls do its work
  if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
}

// Rasterising is the slow part and needs no renderer; the textures are made on the game
// thread when the frames take the pictures in.
void ArtWorker::loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (stopping_) {
      SDL_TLSCleanup();  // SDL's error text for this thread (art that could not be read)
      return;
    }
    ArtJob job = std::move(queue_.front());
    queue_.pop_front();
    ++busy_;
    lock.unlock();
    Raster r = finishRaster(rasteriseSurface(job.art, job.bucket, job.exact, job.crop));
    lock.lock();
    done_.push_back({std::move(job), std::move(r)});
    --busy_;
    idle_.notify_all();
  }
}

void ArtWorker::workSlice(bool all) {
  const Uint64 start = SDL_GetPerformanceCounter();
  // Something every call, however short the slice, so the work always moves on.
  for (bool first = true;; first = false) {
    const double left = slice_ - seconds(start);
    if (!all && !first && left <= 0) return;
    if (!inHand_) {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) return;
      inHand_ = std::move(queue_.front());
      queue_.pop_front();
      inHandPicture_.reset();
      inHandRow_ = 0;
    }
    if (!drawSome(left, all)) continue;
    Raster r = finishRaster(std::move(inHandPicture_));
    std::lock_guard lock(mutex_);
    done_.push_back({std::move(*inHand_), std::move(r)});
    inHand_.reset();
  }
}

bool ArtWorker::drawSome(double secondsLeft, bool all) {
  const ArtJob& job = *inHand_;
  auto timed = [&](auto&& draw, long pixels) {
    const Uint64 from = SDL_GetPerformanceCounter();
    draw();
    // Weighted towards the latest: art differs, and the first guess may be far off.
    if (pixels > 0) secondsPerPixel_ = 0.5 * secondsPerPixel_ + 0.5 * seconds(from) / static_cast<double>(pixels);
  };
  if (!inHandPicture_) {
    // A picture whose whole fits the time left, or a small one, is drawn whole, as the
    // worker thread would.
    inHandFull_ = fullSize(job.art.nativeW, job.art.nativeH, job.bucket, job.exact);
    inHandPart_ = job.crop.w > 0 ? job.crop : Crop{0, 0, inHandFull_.first, inHandFull_.second};
    const long pixels = static_cast<long>(inHandPart_.w) * inHandPart_.h;
    const bool whole = all || job.art.raster || static_cast<float>(pixels) <= kQuickPixels ||
                       static_cast<double>(pixels) * secondsPerPixel_ <= secondsLeft;
    const auto svg = whole ? std::nullopt : readArtText(job.art.file);
    inHandPicture_.reset(svg ? SDL_CreateRGBSurfaceWithFormat(0, inHandPart_.w, inHandPart_.h, 32, SDL_PIXELFORMAT_RGBA32)
                             : nullptr);
    if (!inHandPicture_) {
      timed([&] { inHandPicture_ = rasteriseSurface(job.art, job.bucket, job.exact, job.crop); }, job.art.raster ? 0 : pixels);
      return true;
    }
    inHandSvg_ = *svg;
  }
  // Some rows, at least a sixteenth of the picture (each band reads the whole drawing again).
  const int h = inHandPart_.h, w = std::max(1, inHandPart_.w);
  const int least = std::max(1, (h + 15) / 16);
  const double fit = std::max(0.0, secondsLeft) / (secondsPerPixel_ * w);
  const int rows = std::min(h - inHandRow_, std::max(least, static_cast<int>(std::min<double>(fit, h))));
  const Crop band{inHandPart_.x, inHandPart_.y + inHandRow_, inHandPart_.w, rows};
  SurfaceHandle made;
  timed([&] { made = drawRows(inHandSvg_, inHandFull_, band); }, static_cast<long>(w) * rows);
  if (!copyRows(inHandPicture_.get(), made.get(), inHandRow_)) {
    // A drawing that cannot be narrowed is drawn whole after all.
    inHandPicture_ = rasteriseSurface(job.art, job.bucket, job.exact, job.crop);
    return true;
  }
  inHandRow_ += rows;
  return inHandRow_ >= h;
}

void ArtWorker::waitIdle() {
  if (slice_ > 0) return workSlice(true);
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [&] { return busy_ == 0 && queue_.empty(); });
}

void ArtWorker::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

}  // namespace snack
