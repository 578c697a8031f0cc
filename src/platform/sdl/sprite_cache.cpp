#include "platform/sdl/sprite_cache.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>

#include "platform/core/frame.hpp"
#include "platform/core/printable.hpp"
#include "platform/services/art_file.hpp"
#include "platform/sdl/sdl_util.hpp"

namespace snack {

namespace {

// Sprite textures come in quarter-octave steps (about 19% apart): a zoom or a resize gets a
// sharp texture again, while a scale tween only re-rasterises a handful of times.
constexpr float kStepsPerOctave = 4;
// A first picture of large art is made this many steps smaller (a quarter of each side).
constexpr int kSmallerSteps = 8;
int firstPictureStep(int bucket) { return std::max(-64, bucket - kSmallerSteps); }
// A picture a frame has to wait for (the first small picture of a large backdrop: 20 ms on
// one core) is drawn in this many bands at once, each on a thread of its own, when it has at
// least this many pixels.
constexpr int kFrameBands = 4;
constexpr long kBandedPixels = 96 * 1024;

double seconds(Uint64 from) {
  return static_cast<double>(SDL_GetPerformanceCounter() - from) / static_cast<double>(SDL_GetPerformanceFrequency());
}

// A pixel off from the rounding: resampled once so every frame blends without it. The
// rasteriser's surface is already in the resampler's layout: no copy of it is made.
SurfaceHandle fitTo(SurfaceHandle surf, int w, int h) {
  SurfaceHandle fit{SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32)};
  if (!fit) return fit;
  if (surf->format->format == SDL_PIXELFORMAT_RGBA32) {
    SDL_SoftStretchLinear(surf.get(), nullptr, fit.get(), nullptr);
  } else if (SurfaceHandle src{SDL_ConvertSurfaceFormat(surf.get(), SDL_PIXELFORMAT_RGBA32, 0)}) {
    SDL_SoftStretchLinear(src.get(), nullptr, fit.get(), nullptr);
  }
  return fit;
}

std::optional<std::string> readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The drawing `svg` narrowed as croppedSvg says.
std::optional<std::string> narrowed(const std::string& svg, std::pair<int, int> exact, Crop crop) {
  return narrowedSvg(svg, exact, {crop.x, crop.y, crop.w, crop.h});
}

// A drawing narrowed to `crop` (see narrowed), drawn at the crop's own size.
SurfaceHandle drawPart(const std::string& part, Crop crop) {
  SurfaceHandle surf;
  if (SDL_RWops* rw = SDL_RWFromConstMem(part.data(), static_cast<int>(part.size()))) {
    surf.reset(IMG_LoadSizedSVG_RW(rw, crop.w, crop.h));
    SDL_RWclose(rw);
  }
  if (surf && (surf->w != crop.w || surf->h != crop.h)) surf = fitTo(std::move(surf), crop.w, crop.h);
  return surf;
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

// Width in pixels of a drawing made at a quarter-octave step.
int widthAt(float nativeW, int bucket) {
  return std::max(1, static_cast<int>(std::ceil(nativeW * std::exp2(static_cast<float>(bucket) / kStepsPerOctave) - 1e-3f)));
}

// The whole picture's size in pixels at a quarter-octave step, or its exact size.
std::pair<int, int> fullSize(float nativeW, float nativeH, int bucket, std::pair<int, int> exact) {
  if (exact.first > 0 && exact.second > 0) return exact;
  const int w = widthAt(nativeW, bucket);
  return {w, std::max(1, static_cast<int>(std::ceil(nativeH * static_cast<float>(w) / nativeW - 1e-3f)))};
}

// Rows `rows` of the drawing `svg` drawn `full` pixels large: null when it cannot be narrowed.
SurfaceHandle drawRows(const std::string& svg, std::pair<int, int> full, Crop rows) {
  const auto text = narrowed(svg, full, rows);
  return text ? drawPart(*text, rows) : SurfaceHandle{};
}

// Copies a band drawn in RGBA32 into `whole` from row `y` on.
bool copyRows(SDL_Surface* whole, const SDL_Surface* band, int y) {
  if (!band || band->format->format != SDL_PIXELFORMAT_RGBA32 || band->w != whole->w) return false;
  for (int r = 0; r < band->h; ++r)
    std::memcpy(static_cast<Uint8*>(whole->pixels) + static_cast<std::ptrdiff_t>(y + r) * whole->pitch,
                static_cast<const Uint8*>(band->pixels) + static_cast<std::ptrdiff_t>(r) * band->pitch,
                static_cast<std::size_t>(band->w) * 4);
  return true;
}

}  // namespace

std::optional<std::string> croppedSvg(const std::filesystem::path& file, std::pair<int, int> exact, Crop crop) {
  const auto svg = readFile(file);
  return svg ? narrowed(*svg, exact, crop) : std::nullopt;
}

SpriteCache::SpriteCache(TextureHost& host, const AssetCatalogue& assets)
    : host_(host), assets_(assets), rasterFormat_(SDL_AllocFormat(SDL_PIXELFORMAT_RGBA32)) {}

SpriteCache::~SpriteCache() {
  stopWorker();
  if (rasterFormat_) SDL_FreeFormat(rasterFormat_);
}

void SpriteCache::beginFrame() {
  exactBudget_ = kExactPerFrame;
  spent_ = 0;
  if (slice_ > 0) workSlice(false);
  std::vector<Done> done;
  {
    std::lock_guard lock(mutex_);
    if (sceneStarted_) {
      done.swap(done_);  // a scene's first frame draws what was prepared for it
    } else {
      // The next scene's pictures, arriving together while the loading screen shows, become
      // textures a few megabytes a frame; what the frame itself asked for comes at once.
      std::vector<Done> later;
      std::size_t bytes = 0;
      for (Done& d : done_) {
        const std::size_t size =
            d.raster.surface ? static_cast<std::size_t>(d.raster.surface->h) * static_cast<std::size_t>(d.raster.surface->pitch) : 0;
        if (d.job.prepared && bytes > 0 && bytes + size > kIntakeBytes) {
          later.push_back(std::move(d));
          continue;
        }
        if (d.job.prepared) bytes += size;
        done.push_back(std::move(d));
      }
      done_.swap(later);
    }
  }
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
  const std::size_t large = static_cast<std::size_t>(host_.targetW) * static_cast<std::size_t>(host_.targetH) * 4 / kLargeKeptShare;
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
  if (crop.w > 0 && crop.h > 0 && crop.w <= maxTexture && crop.h <= maxTexture && exact.first > 0) {
    for (auto& e : st.entries)
      if (e.exact == exact && e.t.crop == crop) return use(e);
    // Made at once: waiting for the size to hold would first make a texture of all of it. A
    // crop that moved again within a few frames (art panning) waits on the shared steps.
    if (async_) {
      if (st.cropMade == 0 || st.cropMade + kSteadyFrames <= host_.frame) {
        st.cropMade = host_.frame;
        ask(sprite, st, 0, exact, crop);
      }
      // Meanwhile the nearest whole texture, or a small one made now: never all of it at size.
      if (Entry* near = nearest(st, needW, needH)) return use(*near);
      return rasterise(frame, sprite, st, firstPictureStep(bucketFor(st, needW, needH)), {0, 0});
    }
    if ((st.cropMade == 0 || st.cropMade + kSteadyFrames <= host_.frame) && exactBudget_ > 0) {
      --exactBudget_;
      st.cropMade = host_.frame;
      if (const Texture* t = rasterise(frame, sprite, st, 0, exact, crop)) return t;
      if (st.failed) return nullptr;
    }
  } else if (exact.first > 0 && exact.second > 0 && exact.first <= maxTexture && exact.second <= maxTexture) {
    for (auto& e : st.entries)
      if (e.exact == exact && e.t.crop.w == 0) return use(e);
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
      if (own && async_) {
        // Art with nothing to draw yet is being made by the worker already (asked below).
        if (nearest(st, needW, needH)) {
          st.candidates.erase(c);
          ask(sprite, st, 0, exact, {});
        }
      } else if (own && exactBudget_ > 0 && !overBudget()) {
        --exactBudget_;
        st.candidates.erase(c);
        if (const Texture* t = rasterise(frame, sprite, st, 0, exact)) return t;
        if (st.failed) return nullptr;
      }
    }
    if (st.restless) {
      // A pulse: drawn from a few sizes of its own, each within half a step of the size it
      // is drawn at (the renderer copies them at their own size), kept, never made again.
      const std::pair<int, int> step = pulseStep(exact);
      for (auto& e : st.entries)
        if (e.exact == step && e.t.crop.w == 0) return use(e);
      if (async_) {
        if (nearest(st, needW, needH)) ask(sprite, st, 0, step, {});
      } else if (exactBudget_ > 0 && !overBudget()) {
        --exactBudget_;
        if (const Texture* t = rasterise(frame, sprite, st, 0, step)) {
          keepFewSteps(st);
          return t;
        }
        if (st.failed) return nullptr;
      }
    }
  }

  const int bucket = bucketFor(st, needW, needH);
  for (auto& e : st.entries)
    if (e.exact.first == 0 && e.bucket == bucket) return use(e);
  if (Entry* near = nearest(st, needW, needH); near && (async_ || overBudget())) {
    // The nearest size it has, scaled, until the worker (or a later frame) makes this one.
    if (async_) ask(sprite, st, bucket, {0, 0}, {});
    return use(*near);
  }
  if (!async_) return rasterise(frame, sprite, st, bucket, {0, 0});
  // Shown for the first time: made at the size it is drawn at when it has one (a scene opened
  // straight from another then draws pixel for pixel from its first frame, nothing made twice).
  const bool fits = crop.w == 0 && exact.first > 0 && exact.second > 0 && exact.first <= maxTexture &&
                    exact.second <= maxTexture;
  const int firstBucket = fits ? 0 : bucket;
  const std::pair<int, int> firstExact = fits ? exact : std::pair{0, 0};
  if (overBudget() ||
      std::any_of(asked_.begin(), asked_.end(), [&](const Job& a) { return a.sprite == sprite; })) {
    // In a frame that has made enough already: the worker makes it, and it shows a frame or
    // two later.
    ask(sprite, st, firstBucket, firstExact, {});
    return nullptr;
  }
  if (needW * needH > kQuickPixels) {
    // Large: a small picture at once, sharp a few frames later.
    if (const Texture* t = rasterise(frame, sprite, st, firstPictureStep(bucket), {0, 0})) {
      ask(sprite, st, firstBucket, firstExact, {});
      return t;
    }
    return nullptr;
  }
  return rasterise(frame, sprite, st, firstBucket, firstExact);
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
  startWorker();
  {
    std::lock_guard lock(mutex_);
    queue_.push_front(std::move(job));  // before art prepared for the next scene
  }
  wake_.notify_one();
}

SurfaceHandle SpriteCache::rasteriseSurface(const Art& art, int bucket, std::pair<int, int> exact, Crop crop) {
  SurfaceHandle surf;
  if (!art.raster && crop.w > 0) {
    if (const auto part = croppedSvg(art.file, exact, crop)) return drawPart(*part, crop);
    crop = {};  // a drawing without a size to crop by: made whole
  }
  if (art.raster) {
    // Decoded as the PNG whose header gave its size, whatever its bytes look like.
    if (SDL_RWops* rw = SDL_RWFromFile(art.file.c_str(), "rb")) surf.reset(IMG_LoadTyped_RW(rw, 1, "PNG"));
  } else if (SDL_RWops* rw = SDL_RWFromFile(art.file.c_str(), "rb")) {
    // Only one side is given: the rasteriser keeps the drawing's own proportions. For an exact
    // size that is the side the drawing fills least, so narrowing it afterwards loses nothing.
    int w = exact.first > 0 ? exact.first : widthAt(art.nativeW, bucket);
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
    if (surf && exact.first > 0 && (surf->w != exact.first || surf->h != exact.second))
      surf = fitTo(std::move(surf), exact.first, exact.second);
  }
  return surf;
}

SurfaceHandle SpriteCache::rasteriseInBands(const Art& art, int bucket, std::pair<int, int> exact, Crop crop) {
  if (art.raster) return {};
  const std::pair<int, int> full = fullSize(art.nativeW, art.nativeH, bucket, exact);
  const Crop part = crop.w > 0 ? crop : Crop{0, 0, full.first, full.second};
  if (static_cast<long>(part.w) * part.h < kBandedPixels) return {};
  const auto svg = readFile(art.file);
  if (!svg) return {};
  const int bands = std::min(kFrameBands, part.h);
  auto rowOf = [&](int band) { return part.h * band / bands; };
  std::vector<SurfaceHandle> made(static_cast<std::size_t>(bands));
  // A band that cannot be narrowed (no viewBox or size) stays null: made whole by the caller.
  auto draw = [&](int band) {
    const Crop rows{part.x, part.y + rowOf(band), part.w, rowOf(band + 1) - rowOf(band)};
    made[static_cast<std::size_t>(band)] = drawRows(*svg, full, rows);
  };
  std::vector<std::thread> helpers;
  for (int band = 1; band < bands; ++band) {
    try {
      helpers.emplace_back(draw, band);
    } catch (const std::system_error&) {
      draw(band);  // no thread to be had: this one draws it
    }
  }
  draw(0);
  for (std::thread& t : helpers) t.join();
  SurfaceHandle whole{SDL_CreateRGBSurfaceWithFormat(0, part.w, part.h, 32, SDL_PIXELFORMAT_RGBA32)};
  if (!whole) return {};
  for (int band = 0; band < bands; ++band)
    if (!copyRows(whole.get(), made[static_cast<std::size_t>(band)].get(), rowOf(band))) return {};
  return whole;
}

SpriteCache::Raster SpriteCache::finish(SurfaceHandle surf) {
  Raster r;
  if (!surf) return r;
  r.rows = opaqueRows(surf.get());
  r.argb = toTargetLayout(surf.get());
  r.surface = std::move(surf);
  return r;
}

const Texture* SpriteCache::store(Sprite& st, Raster raster, int bucket, std::pair<int, int> exact, Crop crop,
                                  std::uint64_t scene, bool replaces) {
  SDL_Surface* surf = raster.surface.get();
  const auto rows = raster.rows;
  const bool opaque = rows.first == 0 && rows.second == surf->h;
  const int w = surf->w, h = surf->h;
  TextureHandle tex = raster.argb ? takeTexture(host_.r, std::move(raster.surface), true) : makeTexture(host_.r, surf);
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
  SurfaceHandle surf = async_ && slice_ == 0 ? rasteriseInBands(st.art, bucket, exact, crop) : SurfaceHandle{};
  if (!surf) surf = rasteriseSurface(st.art, bucket, exact, crop);
  // A drawing that could not be cropped comes whole.
  if (surf && crop.w > 0 && (surf->w != crop.w || surf->h != crop.h)) crop = {};
  const Texture* t = surf ? store(st, finish(std::move(surf)), bucket, exact, crop, scene_, !st.restless) : nullptr;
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
  startWorker();
  {
    std::lock_guard lock(mutex_);
    // Replaces the earlier list: what of it the worker has not started is not made.
    const auto before = queue_.size();
    std::erase_if(queue_, [](const Job& j) { return j.prepared; });
    pending_ -= before - queue_.size();
    pending_ += jobs.size();
    for (Job& j : jobs) queue_.push_back(std::move(j));
  }
  wake_.notify_one();
}

void SpriteCache::startWorker() {
  if (slice_ > 0) return;  // the frames do its work
  if (!worker_.joinable()) worker_ = std::thread([this] { workerLoop(); });
}

// Rasterising is the slow part and needs no renderer; the textures are made on the game
// thread when the frames take the pictures in.
void SpriteCache::workerLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    Job job = std::move(queue_.front());
    queue_.pop_front();
    ++busy_;
    lock.unlock();
    Raster r = finish(rasteriseSurface(job.art, job.bucket, job.exact, job.crop));
    lock.lock();
    done_.push_back({std::move(job), std::move(r)});
    --busy_;
    idle_.notify_all();
  }
}

void SpriteCache::workSlice(bool all) {
  const Uint64 start = SDL_GetPerformanceCounter();
  // Something every frame, however short the slice, so the work always moves on.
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
    Raster r = finish(std::move(inHandPicture_));
    std::lock_guard lock(mutex_);
    done_.push_back({std::move(*inHand_), std::move(r)});
    inHand_.reset();
  }
}

bool SpriteCache::drawSome(double secondsLeft, bool all) {
  const Job& job = *inHand_;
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
    const auto svg = whole ? std::nullopt : readFile(job.art.file);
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

bool SpriteCache::prepared() { return pending_ == 0; }

void SpriteCache::waitForWorker() {
  if (slice_ > 0) return workSlice(true);
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [&] { return busy_ == 0 && queue_.empty(); });
}

void SpriteCache::stopWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  wake_.notify_all();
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
