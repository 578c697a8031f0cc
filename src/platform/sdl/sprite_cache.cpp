#include "platform/sdl/sprite_cache.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/core/frame.hpp"
#include "platform/sdl/sdl_util.hpp"

namespace snack {

namespace {

// Sprite textures come in quarter-octave steps (about 19% apart): a zoom or a resize gets a
// sharp texture again, while a scale tween only re-rasterises a handful of times.
constexpr float kStepsPerOctave = 4;

double seconds(Uint64 from) {
  return static_cast<double>(SDL_GetPerformanceCounter() - from) / static_cast<double>(SDL_GetPerformanceFrequency());
}

}  // namespace

SpriteCache::~SpriteCache() { stopWorker(); }

void SpriteCache::beginFrame() {
  exactBudget_ = kExactPerFrame;
  spent_ = 0;
  std::vector<Done> done;
  {
    std::lock_guard lock(doneMutex_);
    done.swap(done_);
  }
  for (Done& d : done) {
    --pending_;
    auto it = sprites_.find(d.job.sprite);
    if (it == sprites_.end() || it->second.failed || !d.surface) continue;
    Sprite& st = it->second;
    const bool have = std::any_of(st.entries.begin(), st.entries.end(), [&](const Entry& e) {
      return d.job.exact.first > 0 ? e.exact == d.job.exact : e.exact.first == 0 && e.bucket == d.job.bucket;
    });
    // Kept for the scene being prepared for: the one after the current.
    if (!have) store(st, std::move(d.surface), d.job.bucket, d.job.exact, scene_ + 1, false);
  }
}

void SpriteCache::endFrame() {
  if (!sceneStarted_) return;
  sceneStarted_ = false;
  for (auto& [name, s] : sprites_) {
    std::erase_if(s.entries, [&](Entry& e) {
      if (e.scene >= scene_ || e.kept) return false;
      drop(e.t);
      return true;
    });
  }
}

void SpriteCache::sceneChanged(bool keepArt) {
  ++scene_;
  sceneStarted_ = true;
  keepScene_ = keepArt;
}

SpriteCache::Sprite& SpriteCache::find(Frame* frame, const std::string& sprite) {
  auto it = sprites_.find(sprite);
  if (it != sprites_.end()) return it->second;
  Sprite st;
  if (auto f = assets_.spriteFile(sprite)) {
    st.art.file = *f;
    std::string ext = f->extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    st.art.raster = ext != ".svg";
    // The catalogue's size is the drawing's own size in pixels at scale 1.
    const auto size = assets_.spriteSize(sprite).value_or(std::pair{1.0f, 1.0f});
    st.art.nativeW = std::max(1.0f, size.first * AssetCatalogue::kPixelsPerUnit);
    st.art.nativeH = std::max(1.0f, size.second * AssetCatalogue::kPixelsPerUnit);
  } else {
    if (!frame) return sprites_[""];  // reported by the first frame that draws it
    st.failed = true;
    frame->warn("sprite " + sprite + " has no image file; it is not drawn");
  }
  return sprites_.emplace(sprite, std::move(st)).first->second;
}

int SpriteCache::bucketFor(const Sprite& st, float needW, float needH) const {
  const float f = std::max(needW / st.art.nativeW, needH / st.art.nativeH);
  // A particle of size 0 asks for no pixels at all: log2 is then -infinity.
  int bucket = std::clamp(pixels(std::ceil(kStepsPerOctave * std::log2(f) - 1e-3f)), -64, 512);
  const float largest = std::max(st.art.nativeW, st.art.nativeH);
  while (bucket > -64 &&
         largest * std::exp2(static_cast<float>(bucket) / kStepsPerOctave) > static_cast<float>(host_.maxTexture))
    --bucket;
  return bucket;
}

const Texture* SpriteCache::get(Frame& frame, const std::string& sprite, float needW, float needH,
                                std::pair<int, int> exact) {
  Sprite& st = find(&frame, sprite);
  if (st.failed) return nullptr;
  auto use = [&](Entry& e) {
    e.t.lastUsed = host_.frame;
    e.scene = scene_;
    e.kept = e.kept || keepScene_;
    st.lastSize = {e.t.w, e.t.h};
    return &e.t;
  };
  if (st.art.raster) {
    if (!st.entries.empty()) return use(st.entries.front());
    return rasterise(frame, sprite, st, 0, {0, 0});
  }

  // A squashed size (a coin turned about y and held there) gets one too: it is rasterised by
  // its less squashed side and narrowed once, as sharp as narrowing it every frame would be.
  const int maxTexture = host_.maxTexture;
  if (exact.first > 0 && exact.second > 0 && exact.first <= maxTexture && exact.second <= maxTexture) {
    for (auto& e : st.entries)
      if (e.exact == exact) return use(e);
    // Only a size that holds for a few frames gets its own texture: a scale tween keeps to
    // the shared steps below instead of rasterising every frame.
    const std::uint64_t now = host_.frame;
    std::erase_if(st.candidates, [&](const Candidate& c) { return c.lastFrame + 1 < now; });
    auto c = std::find_if(st.candidates.begin(), st.candidates.end(),
                          [&](const Candidate& c) { return c.size == exact; });
    if (c == st.candidates.end()) {
      st.candidates.push_back({exact, now, 1});
    } else {
      if (c->lastFrame + 1 == now) {
        c->lastFrame = now;
        ++c->frames;
      }
      if (c->frames >= kSteadyFrames && exactBudget_ > 0 && !overBudget()) {
        --exactBudget_;
        st.candidates.erase(c);
        if (const Texture* t = rasterise(frame, sprite, st, 0, exact)) return t;
        if (st.failed) return nullptr;
      }
    }
  }

  const int bucket = bucketFor(st, needW, needH);
  for (auto& e : st.entries)
    if (e.exact.first == 0 && e.bucket == bucket) return use(e);
  if (overBudget() && !st.entries.empty()) {
    // Out of time this frame: the nearest size it has, scaled, until a later frame makes it.
    const float want = needW * needH;
    Entry* best = &st.entries.front();
    for (auto& e : st.entries)
      if (std::abs(std::log(static_cast<float>(e.t.w * e.t.h) / want)) <
          std::abs(std::log(static_cast<float>(best->t.w * best->t.h) / want)))
        best = &e;
    return use(*best);
  }
  return rasterise(frame, sprite, st, bucket, {0, 0});
}

SurfaceHandle SpriteCache::rasteriseSurface(const Art& art, int bucket, std::pair<int, int> exact) {
  SurfaceHandle surf;
  if (art.raster) {
    surf.reset(IMG_Load(art.file.c_str()));
  } else if (SDL_RWops* rw = SDL_RWFromFile(art.file.c_str(), "rb")) {
    // Only one side is given: the rasteriser keeps the drawing's own proportions. For an exact
    // size that is the side the drawing fills least, so narrowing it afterwards loses nothing.
    int w = exact.first > 0
                ? exact.first
                : std::max(1, static_cast<int>(std::ceil(
                                  art.nativeW * std::exp2(static_cast<float>(bucket) / kStepsPerOctave) - 1e-3f)));
    int h = 0;
    // Within a pixel of its own proportions it is drawn by its width, as it always was.
    const float stretch = exact.first > 0 ? (static_cast<float>(exact.second) / art.nativeH) /
                                                (static_cast<float>(exact.first) / art.nativeW)
                                          : 1;
    if (stretch > 1.02f + 1.5f / static_cast<float>(std::max(1, std::min(exact.first, exact.second)))) {
      w = 0;
      h = exact.second;
    }
    surf.reset(IMG_LoadSizedSVG_RW(rw, w, h));
    SDL_RWclose(rw);
    if (surf && exact.first > 0 && (surf->w != exact.first || surf->h != exact.second)) {
      // A pixel off from the rounding: resample once so every frame blends without it. The
      // rasteriser's surface is already in the resampler's layout: no copy of it is made.
      SurfaceHandle fit{SDL_CreateRGBSurfaceWithFormat(0, exact.first, exact.second, 32, SDL_PIXELFORMAT_RGBA32)};
      if (fit) {
        if (surf->format->format == SDL_PIXELFORMAT_RGBA32) {
          SDL_SoftStretchLinear(surf.get(), nullptr, fit.get(), nullptr);
        } else if (SurfaceHandle src{SDL_ConvertSurfaceFormat(surf.get(), SDL_PIXELFORMAT_RGBA32, 0)}) {
          SDL_SoftStretchLinear(src.get(), nullptr, fit.get(), nullptr);
        }
      }
      surf = std::move(fit);
    }
  }
  return surf;
}

const Texture* SpriteCache::store(Sprite& st, SurfaceHandle surf, int bucket, std::pair<int, int> exact,
                                  std::uint64_t scene, bool replaces) {
  const auto rows = opaqueRows(surf.get());
  const bool opaque = rows.first == 0 && rows.second == surf->h;
  const int w = surf->w, h = surf->h;
  TextureHandle tex = takeTexture(host_.r, std::move(surf));
  if (!tex) return nullptr;
  if (replaces && exact.first > 0) {
    // One texture per size the sprite is drawn at: the step it was drawn with until this
    // size held (or an earlier size) goes, unless this frame drew it too.
    std::erase_if(st.entries, [&](Entry& e) {
      if (e.t.lastUsed >= host_.frame) return false;
      drop(e.t);
      return true;
    });
  }
  Entry e{bucket, exact, {std::move(tex), w, h, host_.frame, opaque, host_.newId(), rows.first, rows.second}, scene,
          keepScene_ && scene == scene_};
  bytes_ += e.t.bytes();
  ++host_.stats.rasterised;
  st.entries.push_back(std::move(e));
  return &st.entries.back().t;
}

const Texture* SpriteCache::rasterise(Frame& frame, const std::string& sprite, Sprite& st, int bucket,
                                      std::pair<int, int> exact) {
  const Uint64 start = SDL_GetPerformanceCounter();
  SurfaceHandle surf = rasteriseSurface(st.art, bucket, exact);
  const Texture* t = surf ? store(st, std::move(surf), bucket, exact, scene_, true) : nullptr;
  spent_ += seconds(start);
  if (!t) {
    st.failed = true;
    frame.warn("sprite " + sprite + ": cannot load " + st.art.file.string() + ": " + sdlError());
    return nullptr;
  }
  st.lastSize = {t->w, t->h};
  return t;
}

void SpriteCache::prepare(const std::vector<Want>& wants) {
  stopWorker();
  std::vector<Job> jobs;
  for (const Want& w : wants) {
    Sprite& st = find(nullptr, w.sprite);
    if (st.failed || st.art.file.empty()) continue;
    Job job{w.sprite, st.art, 0, {0, 0}};
    if (st.art.raster) {
      if (!st.entries.empty()) continue;
    } else if (w.exact.first > 0 && w.exact.second > 0 && w.exact.first <= host_.maxTexture &&
               w.exact.second <= host_.maxTexture) {
      job.exact = w.exact;
    } else {
      job.bucket = bucketFor(st, w.needW, w.needH);
    }
    auto same = [&](const Job& j) { return j.sprite == job.sprite && j.exact == job.exact && j.bucket == job.bucket; };
    const bool have = std::any_of(st.entries.begin(), st.entries.end(), [&](const Entry& e) {
      return job.exact.first > 0 ? e.exact == job.exact : e.exact.first == 0 && e.bucket == job.bucket;
    });
    if (!have && std::none_of(jobs.begin(), jobs.end(), same)) jobs.push_back(std::move(job));
  }
  sprites_.erase("");
  pending_ += jobs.size();
  cancel_ = false;
  // One worker: rasterising is the slow part and needs no renderer; the textures are made
  // on this thread when the frames take the surfaces in.
  worker_ = std::thread([this, jobs = std::move(jobs)]() mutable {
    for (Job& job : jobs) {
      SurfaceHandle s = cancel_ ? SurfaceHandle{} : rasteriseSurface(job.art, job.bucket, job.exact);
      std::lock_guard lock(doneMutex_);
      done_.push_back({std::move(job), std::move(s)});
    }
  });
}

bool SpriteCache::prepared() { return pending_ == 0; }

void SpriteCache::waitPrepared() {
  if (worker_.joinable()) worker_.join();
}

void SpriteCache::stopWorker() {
  cancel_ = true;
  if (worker_.joinable()) worker_.join();
}

bool SpriteCache::opaque(const std::string& sprite) const {
  auto it = sprites_.find(sprite);
  if (it == sprites_.end() || it->second.entries.empty()) return false;
  for (const auto& e : it->second.entries)
    if (!e.t.opaque) return false;
  return true;
}

std::optional<std::pair<int, int>> SpriteCache::lastSize(const std::string& sprite) const {
  auto it = sprites_.find(sprite);
  if (it == sprites_.end() || it->second.lastSize.first == 0) return std::nullopt;
  return it->second.lastSize;
}

std::size_t SpriteCache::textures(const std::string& sprite) const {
  auto it = sprites_.find(sprite);
  return it == sprites_.end() ? 0 : it->second.entries.size();
}

void SpriteCache::drop(Texture& t) {
  bytes_ -= std::min(bytes_, t.bytes());
  t = {};
}

void SpriteCache::evict(std::uint64_t idleBefore) {
  for (auto& [name, s] : sprites_) {
    std::erase_if(s.entries, [&](Entry& e) {
      if (e.t.lastUsed >= idleBefore) return false;
      drop(e.t);
      return true;
    });
  }
}

}  // namespace snack
