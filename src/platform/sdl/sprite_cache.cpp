#include "platform/sdl/sprite_cache.hpp"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/core/frame.hpp"
#include "platform/core/printable.hpp"
#include "platform/sdl/sdl_util.hpp"
#include "platform/sdl/sprite_choice.hpp"

namespace snack {

namespace {

// A first picture of large art is made this many steps smaller (a quarter of each side).
constexpr int kSmallerSteps = 8;
int firstPictureStep(int bucket) { return std::max(-64, bucket - kSmallerSteps); }

double seconds(Uint64 from) {
  return static_cast<double>(SDL_GetPerformanceCounter() - from) / static_cast<double>(SDL_GetPerformanceFrequency());
}
// The size of its own a pulsing sprite drawn at `exact` is drawn with: sizes in steps of
// kPulseStep, so a pulse of a few percent needs only a few.
constexpr double kPulseStep = 1.024;
std::pair<int, int> pulseStep(std::pair<int, int> exact) {
  const double k = std::round(std::log(static_cast<double>(exact.first)) / std::log(kPulseStep));
  const int w = std::max(1, static_cast<int>(std::lround(std::pow(kPulseStep, k))));
  const int h = std::max(1, static_cast<int>(std::lround(static_cast<double>(exact.second) * w / exact.first)));
  return {w, h};
}

}  // namespace

SpriteCache::SpriteCache(TextureHost& host, const AssetCatalogue& assets)
    : host_(host), assets_(assets), rasterFormat_(SDL_AllocFormat(SDL_PIXELFORMAT_RGBA32)) {}

SpriteCache::~SpriteCache() {
  worker_.stop();
  if (rasterFormat_) SDL_FreeFormat(rasterFormat_);
}

void SpriteCache::beginFrame() {
  exactBudget_ = kExactPerFrame;
  spent_ = 0;
  if (worker_.slice() > 0) worker_.workSlice(false);
  std::vector<Done> done;
  worker_.withDone([&](std::vector<Done>& ready) {
    if (sceneStarted_) {
      done.swap(ready);  // a scene's first frame draws what was prepared for it
    } else {
      // The next scene's pictures, arriving together while the loading screen shows, become
      // textures a few megabytes a frame; what the frame itself asked for comes at once.
      std::vector<Done> later;
      std::size_t bytes = 0;
      for (Done& d : ready) {
        const std::size_t size =
            d.raster.surface ? static_cast<std::size_t>(d.raster.surface->h) * static_cast<std::size_t>(d.raster.surface->pitch) : 0;
        if (d.job.prepared && bytes > 0 && bytes + size > kIntakeBytes) {
          later.push_back(std::move(d));
          continue;
        }
        if (d.job.prepared) bytes += size;
        done.push_back(std::move(d));
      }
      ready.swap(later);
    }
  });
  for (Done& d : done) {
    const Job& job = d.job;
    if (job.prepared) {
      --pending_;
    } else {
      std::erase_if(asked_, [&](const Job& a) { return a.sameAs(job); });
    }
    // A picture a frame of a scene now left asked for comes too late: it goes unmade.
    if (!job.prepared && job.scene != scene_) continue;
    auto it = sprites_.find(job.sprite);
    if (it == sprites_.end() || it->second.failed || !d.raster.surface) continue;
    Sprite& st = it->second;
    // A drawing that could not be cropped came whole.
    Crop crop = job.crop;
    if (crop.w > 0 && (d.raster.surface->w != crop.w || d.raster.surface->h != crop.h)) crop = {};
    const bool have = std::any_of(st.entries.begin(), st.entries.end(), [&](const Entry& e) {
      return job.exact.first > 0 ? e.exact == job.exact && e.t.crop == crop
                                 : e.exact.first == 0 && e.bucket == job.bucket;
    });
    if (have) continue;
    // Prepared art is kept for the scene being prepared for: the one after the current.
    const Texture* t =
        store(st, std::move(d.raster), job.bucket, job.exact, crop, job.prepared ? scene_ + 1 : scene_, false);
    if (job.prepared || !t) continue;
    if (st.restless) {
      st.entries.back().t.lastUsed = host_.frame;  // one of the steps it keeps coming back to
      keepFewSteps(st);
      continue;
    }
    // Not drawn yet: if this frame does not draw it either, the sprite has moved on and it goes.
    st.entries.back().t.lastUsed = 0;
    replaced_.push_back(job.sprite);
  }
}

void SpriteCache::endFrame() {
  // A size the worker made for a sprite drawn now: its sizes this frame did not draw go (the
  // one drawn meanwhile, a first small picture, or the new one when the sprite has moved on).
  for (const std::string& name : replaced_) {
    auto it = sprites_.find(name);
    if (it == sprites_.end()) continue;
    Sprite& st = it->second;
    std::erase_if(st.entries, [&](Entry& e) {
      if (e.t.lastUsed >= host_.frame) return false;
      if (e.exact.first > 0) st.replacedAt.push_back(host_.frame);
      drop(e.t);
      return true;
    });
  }
  replaced_.clear();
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

void SpriteCache::sceneChanged(bool keepArt, const std::unordered_set<std::string>* shown) {
  ++scene_;
  sceneStarted_ = true;
  keepScene_ = keepArt;
  if (!shown) return;
  // Kept art the new scene does not draw stays only when small: a kept backdrop beside the new
  // scene's own would hold two screenfuls (the loading screen makes it again when it comes back).
  const std::size_t large = static_cast<std::size_t>(host_.targetW) * static_cast<std::size_t>(host_.targetH) * 4 / kLargeShare;
  for (auto& [name, s] : sprites_) {
    if (shown->count(name)) continue;
    std::erase_if(s.entries, [&](Entry& e) {
      if (e.scene >= scene_ || (e.kept && e.t.bytes() <= large)) return false;  // prepared for this scene, or kept
      drop(e.t);
      return true;
    });
  }
}

SpriteCache::Sprite& SpriteCache::find(Frame* frame, const std::string& sprite) {
  auto it = sprites_.find(sprite);
  if (it != sprites_.end()) return it->second;
  Sprite st;
  if (std::string problem = assets_.spriteProblem(sprite); !problem.empty()) {
    // Art with a fault is left out undecoded: the frame that first draws it says why, once.
    if (!frame) return sprites_[""];
    st.failed = true;
    frame->error("art " + inQuotes(assets_.spriteFile(sprite).value_or("").string(), 200) + ": " + problem);
  } else if (auto f = assets_.spriteFile(sprite)) {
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
  // Never more pixels than twice the screen's: art zoomed far past it (a shade over
  // everything) is drawn magnified rather than made the size of a wall.
  const float most = 2.0f * static_cast<float>(host_.targetW) * static_cast<float>(host_.targetH);
  auto over = [&](int b) {
    const float f2 = std::exp2(static_cast<float>(b) / kStepsPerOctave);
    return largest * f2 > static_cast<float>(host_.maxTexture) ||
           (most > 0 && st.art.nativeW * st.art.nativeH * f2 * f2 > most);
  };
  while (bucket > -64 && over(bucket)) --bucket;
  return bucket;
}

const Texture* SpriteCache::get(Frame& frame, const std::string& sprite, float needW, float needH,
                                std::pair<int, int> exact, Crop crop) {
  Sprite& st = find(&frame, sprite);
  if (st.failed) return nullptr;
  if (st.art.raster) {  // a PNG: one texture at its own size
    if (!st.entries.empty()) return use(st, st.entries.front());
    return rasterise(frame, sprite, st, 0, {0, 0});
  }
  const Need need{sprite, needW, needH, exact, crop};
  std::optional<const Texture*> got;
  if (fits(crop.w, crop.h) && exact.first > 0) {
    got = getCrop(frame, st, need);
  } else if (fits(exact.first, exact.second)) {
    got = getExact(frame, st, need);
  }
  return got ? *got : getStep(frame, st, need);
}

const Texture* SpriteCache::use(Sprite& st, Entry& e) {
  e.t.lastUsed = host_.frame;
  e.scene = scene_;
  e.kept = e.kept || keepScene_;
  st.lastSize = {e.t.w, e.t.h};
  return &e.t;
}

std::optional<const Texture*> SpriteCache::getCrop(Frame& frame, Sprite& st, const Need& n) {
  // A squashed size (a coin turned about y and held there) gets one too: it is rasterised by
  // its less squashed side and narrowed once, as sharp as narrowing it every frame would be.
  Entry* have = nullptr;
  for (auto& e : st.entries)
    if (e.exact == n.exact && e.t.crop == n.crop) {
      have = &e;
      break;
    }
  if (have) return use(st, *have);
  Entry* near = nearest(st, n.needW, n.needH);
  const SpriteChoice c = chooseSprite({.kind = SizeKind::Crop,
                                       .nearest = near != nullptr,
                                       .async = async_,
                                       .exactLeft = exactBudget_ > 0,
                                       .steady = st.cropMade == 0 || st.cropMade + kSteadyFrames <= host_.frame});
  if (c.ask) {
    st.cropMade = host_.frame;
    ask(n.sprite, st, 0, n.exact, n.crop);
  }
  switch (c.move) {
    case SpriteMove::Nearest: return use(st, *near);
    case SpriteMove::RasteriseSmall:
      return rasterise(frame, n.sprite, st, firstPictureStep(bucketFor(st, n.needW, n.needH)), {0, 0});
    case SpriteMove::Rasterise: {
      --exactBudget_;
      st.cropMade = host_.frame;
      const Texture* t = rasterise(frame, n.sprite, st, 0, n.exact, n.crop);
      if (t || st.failed) return t;
      return std::nullopt;
    }
    default: return std::nullopt;
  }
}

std::optional<const Texture*> SpriteCache::getExact(Frame& frame, Sprite& st, const Need& n) {
  for (auto& e : st.entries)
    if (e.exact == n.exact && e.t.crop.w == 0) return use(st, e);
  auto facts = [&](Entry* have) {
    return SizeFacts{.kind = SizeKind::Exact,
                     .have = have != nullptr,
                     .nearest = have == nullptr && nearest(st, n.needW, n.needH) != nullptr,
                     .async = async_,
                     .overBudget = overBudget(),
                     .exactLeft = exactBudget_ > 0};
  };
  if (holds(st, n.exact)) {
    const SpriteChoice c = chooseSprite(facts(nullptr));
    if (c.ask || c.move == SpriteMove::Rasterise) std::erase_if(st.candidates, [&](const Candidate& k) { return k.size == n.exact; });
    if (c.ask) ask(n.sprite, st, 0, n.exact, {});
    if (c.move == SpriteMove::Rasterise) {
      --exactBudget_;
      if (const Texture* t = rasterise(frame, n.sprite, st, 0, n.exact)) return t;
      if (st.failed) return nullptr;
    }
  }
  if (!st.restless) return std::nullopt;
  // A pulse: drawn from a few sizes of its own, each within half a step of the size it is
  // drawn at (the renderer copies them at their own size), kept, never made again.
  const std::pair<int, int> step = pulseStep(n.exact);
  Entry* have = nullptr;
  for (auto& e : st.entries)
    if (e.exact == step && e.t.crop.w == 0 && !have) have = &e;
  const SpriteChoice c = chooseSprite(facts(have));
  if (c.move == SpriteMove::Use) return use(st, *have);
  if (c.ask) ask(n.sprite, st, 0, step, {});
  if (c.move == SpriteMove::Rasterise) {
    --exactBudget_;
    if (const Texture* t = rasterise(frame, n.sprite, st, 0, step)) {
      keepFewSteps(st);
      return t;
    }
    if (st.failed) return nullptr;
  }
  return std::nullopt;
}

bool SpriteCache::holds(Sprite& st, std::pair<int, int> exact) {
  // Only a size that holds for a few frames gets its own texture: a scale tween keeps to the
  // shared steps instead of rasterising every frame.
  const std::uint64_t now = host_.frame;
  std::erase_if(st.candidates, [&](const Candidate& c) { return c.lastFrame + 1 < now; });
  auto c = std::find_if(st.candidates.begin(), st.candidates.end(), [&](const Candidate& c) { return c.size == exact; });
  if (c == st.candidates.end()) {
    st.candidates.push_back({exact, now, 1});
    return false;
  }
  if (c->lastFrame + 1 == now) {
    c->lastFrame = now;
    ++c->frames;
  }
  bool own = c->frames >= kSteadyFrames;
  if (own && st.restless) {
    own = c->frames >= kCalmFrames;
    if (own) st.restless = false;
  }
  if (own) {
    std::erase_if(st.replacedAt, [&](std::uint64_t f) { return f + kRestlessFrames < now; });
    if (static_cast<int>(st.replacedAt.size()) >= kRestlessSizes) {
      st.restless = true;
      st.replacedAt.clear();
      own = false;
    }
  }
  return own;
}

const Texture* SpriteCache::getStep(Frame& frame, Sprite& st, const Need& n) {
  const int bucket = bucketFor(st, n.needW, n.needH);
  Entry* have = nullptr;
  for (auto& e : st.entries)
    if (e.exact.first == 0 && e.bucket == bucket) {
      have = &e;
      break;
    }
  if (have) return use(st, *have);
  Entry* near = nearest(st, n.needW, n.needH);
  const SpriteChoice c = chooseSprite(
      {.kind = SizeKind::Step,
       .nearest = near != nullptr,
       .async = async_,
       .overBudget = overBudget(),
       .asked = std::any_of(asked_.begin(), asked_.end(), [&](const Job& a) { return a.sprite == n.sprite; }),
       .large = n.needW * n.needH > kQuickPixels});
  // Shown for the first time: made at the size it is drawn at when it has one (a scene opened
  // straight from another then draws pixel for pixel from its first frame, nothing made twice).
  const bool atSize = async_ && n.crop.w == 0 && fits(n.exact.first, n.exact.second);
  const int firstBucket = atSize ? 0 : bucket;
  const std::pair<int, int> firstExact = atSize ? n.exact : std::pair{0, 0};
  switch (c.move) {
    case SpriteMove::Nearest:
      if (c.ask) ask(n.sprite, st, bucket, {0, 0}, {});
      return use(st, *near);
    case SpriteMove::Nothing:
      if (c.ask) ask(n.sprite, st, firstBucket, firstExact, {});
      return nullptr;
    case SpriteMove::RasteriseSmall: {
      const Texture* t = rasterise(frame, n.sprite, st, firstPictureStep(bucket), {0, 0});
      if (t && c.ask) ask(n.sprite, st, firstBucket, firstExact, {});
      return t;
    }
    default: return rasterise(frame, n.sprite, st, firstBucket, firstExact);
  }
}

void SpriteCache::keepFewSteps(Sprite& st) {
  // A sprite growing through a long range would keep a step for every few percent of it: only
  // the ones drawn last stay (the newest was just made, so it is among them).
  for (;;) {
    Entry* oldest = nullptr;
    int own = 0;
    for (auto& e : st.entries) {
      if (e.exact.first == 0 || e.t.crop.w > 0) continue;
      ++own;
      if (e.t.lastUsed < host_.frame && (!oldest || e.t.lastUsed < oldest->t.lastUsed)) oldest = &e;
    }
    if (own <= kPulseSizes || !oldest) return;
    drop(oldest->t);
    st.entries.remove_if([&](const Entry& e) { return &e == oldest; });
  }
}

SpriteCache::Entry* SpriteCache::nearest(Sprite& st, float needW, float needH) {
  const float want = std::max(1.0f, needW * needH);
  Entry* best = nullptr;
  for (auto& e : st.entries) {
    if (e.t.crop.w > 0) continue;  // a part of the sprite cannot stand for all of it
    if (!best || std::abs(std::log(static_cast<float>(e.t.w * e.t.h) / want)) <
                     std::abs(std::log(static_cast<float>(best->t.w * best->t.h) / want)))
      best = &e;
  }
  return best;
}

void SpriteCache::ask(const std::string& sprite, const Sprite& st, int bucket, std::pair<int, int> exact, Crop crop) {
  Job job{sprite, st.art, bucket, exact, crop, false, scene_};
  if (std::any_of(asked_.begin(), asked_.end(), [&](const Job& a) { return a.sameAs(job); })) return;
  asked_.push_back(job);
  worker_.ask(std::move(job));
}




const Texture* SpriteCache::store(Sprite& st, Raster raster, int bucket, std::pair<int, int> exact, Crop crop,
                                  std::uint64_t scene, bool replaces) {
  SDL_Surface* surf = raster.surface.get();
  const auto rows = raster.rows;
  const bool opaque = rows.first == 0 && rows.second == surf->h;
  const int w = surf->w, h = surf->h;
  TextureHandle tex = raster.argb ? textureInTargetLayout(host_.r, surf) : makeTexture(host_.r, surf);
  raster.surface.reset();
  if (!tex) return nullptr;
  if (replaces && exact.first > 0) {
    // One texture per size the sprite is drawn at: the step it was drawn with until this
    // size held (or an earlier size) goes, unless this frame drew it too.
    std::erase_if(st.entries, [&](Entry& e) {
      if (e.t.lastUsed >= host_.frame) return false;
      if (e.exact.first > 0) st.replacedAt.push_back(host_.frame);
      drop(e.t);
      return true;
    });
  }
  Entry e{bucket,
          exact,
          {std::move(tex), w, h, host_.frame, opaque, host_.newId(), rows.first, rows.second, crop},
          scene,
          keepScene_ && scene == scene_};
  bytes_ += e.t.bytes();
  ++host_.stats.rasterised;
  st.entries.push_back(std::move(e));
  return &st.entries.back().t;
}

const Texture* SpriteCache::rasterise(Frame& frame, const std::string& sprite, Sprite& st, int bucket,
                                      std::pair<int, int> exact, Crop crop) {
  const Uint64 start = SDL_GetPerformanceCounter();
  // In the window the frame waits for it: drawn in bands at once when large.
  SurfaceHandle surf = async_ && worker_.slice() == 0 ? rasteriseInBands(st.art, bucket, exact, crop) : SurfaceHandle{};
  if (!surf) surf = rasteriseSurface(st.art, bucket, exact, crop);
  // A drawing that could not be cropped comes whole.
  if (surf && crop.w > 0 && (surf->w != crop.w || surf->h != crop.h)) crop = {};
  const Texture* t = surf ? store(st, finishRaster(std::move(surf)), bucket, exact, crop, scene_, !st.restless) : nullptr;
  spent_ += seconds(start);
  if (!t) {
    st.failed = true;
    frame.warn("sprite " + sprite + ": cannot load " + st.art.file.string() + ": " + sdlError());
    return nullptr;
  }
  st.lastSize = {t->w, t->h};
  return t;
}

void SpriteCache::prepare(const std::vector<Want>& wants, bool firstPictures, bool smallArtToo) {
  std::vector<Job> jobs;
  for (const Want& w : wants) {
    Sprite& st = find(nullptr, w.sprite);
    if (st.failed || st.art.file.empty()) continue;
    Job job{w.sprite, st.art, 0, {0, 0}, {}};
    const bool small = st.art.raster || w.needW * w.needH <= kQuickPixels;
    if (firstPictures && !small) {
      // What the scene's first frame would make before drawing anything else.
      job.bucket = firstPictureStep(bucketFor(st, w.needW, w.needH));
    } else if (firstPictures && !smallArtToo) {
      continue;
    } else if (st.art.raster) {
      if (!st.entries.empty()) continue;
    } else if (w.crop.w > 0 && w.exact.first > 0 && w.crop.w <= host_.maxTexture && w.crop.h <= host_.maxTexture) {
      job.exact = w.exact;
      job.crop = w.crop;
    } else if (w.exact.first > 0 && w.exact.second > 0 && w.exact.first <= host_.maxTexture &&
               w.exact.second <= host_.maxTexture) {
      job.exact = w.exact;
    } else {
      job.bucket = bucketFor(st, w.needW, w.needH);
    }
    const bool have = std::any_of(st.entries.begin(), st.entries.end(), [&](const Entry& e) {
      return job.exact.first > 0 ? e.exact == job.exact && e.t.crop == job.crop
                                 : e.exact.first == 0 && e.bucket == job.bucket;
    });
    if (!have && std::none_of(jobs.begin(), jobs.end(), [&](const Job& j) { return j.sameAs(job); }))
      jobs.push_back(std::move(job));
  }
  sprites_.erase("");
  for (Job& j : jobs) j.prepared = true;
  // Replaces the earlier list: what of it the worker has not started is not made.
  const std::size_t added = jobs.size();
  pending_ -= worker_.replacePrepared(std::move(jobs));
  pending_ += added;
}





bool SpriteCache::prepared() { return pending_ == 0; }

void SpriteCache::waitForWorker() {
  worker_.waitIdle();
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

SurfaceHandle SpriteCache::picture(Frame& frame, const std::string& sprite, int longSide) {
  Sprite& st = find(&frame, sprite);
  if (st.failed || longSide <= 0) return {};
  const float scale = static_cast<float>(longSide) / std::max(st.art.nativeW, st.art.nativeH);
  const int w = std::max(1, static_cast<int>(std::lround(st.art.nativeW * scale)));
  const int h = std::max(1, static_cast<int>(std::lround(st.art.nativeH * scale)));
  SurfaceHandle surf = rasteriseSurface(st.art, 0, {w, h}, {});
  if (!surf) return {};
  if (surf->w != w || surf->h != h) return fitTo(std::move(surf), w, h);  // a PNG at its own size
  if (surf->format->format == SDL_PIXELFORMAT_RGBA32) return surf;
  return SurfaceHandle{SDL_ConvertSurfaceFormat(surf.get(), SDL_PIXELFORMAT_RGBA32, 0)};
}

std::size_t SpriteCache::textures(const std::string& sprite) const {
  auto it = sprites_.find(sprite);
  return it == sprites_.end() ? 0 : it->second.entries.size();
}

std::vector<std::string> SpriteCache::largest(std::size_t n) const {
  std::vector<std::pair<std::size_t, std::string>> all;
  for (const auto& [name, s] : sprites_)
    for (const Entry& e : s.entries)
      if (e.t.tex) all.emplace_back(e.t.bytes(), name + " " + std::to_string(e.t.w) + "x" + std::to_string(e.t.h));
  const std::size_t kept = std::min(n, all.size());
  std::partial_sort(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(kept), all.end(),
                    [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::string> out;
  for (std::size_t i = 0; i < kept; ++i) out.push_back(std::move(all[i].second));
  return out;
}

void SpriteCache::drop(Texture& t) {
  bytes_ -= std::min(bytes_, t.bytes());
  t = {};
}

void SpriteCache::dropStaleSizes(std::uint64_t idleBefore) {
  for (auto& [name, s] : sprites_) {
    if (s.entries.size() < 2) continue;
    std::uint64_t latest = 0;
    for (const Entry& e : s.entries) latest = std::max(latest, e.t.lastUsed);
    std::erase_if(s.entries, [&](Entry& e) {
      if (e.t.lastUsed >= idleBefore || e.t.lastUsed == latest || e.scene > scene_) return false;
      drop(e.t);
      return true;
    });
  }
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
