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

}  // namespace

const Texture* SpriteCache::get(Frame& frame, const std::string& sprite, float needW, float needH,
                                std::pair<int, int> exact) {
  auto it = sprites_.find(sprite);
  if (it == sprites_.end()) {
    Sprite st;
    if (auto f = assets_.spriteFile(sprite)) {
      st.file = *f;
      std::string ext = f->extension().string();
      std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
      st.raster = ext != ".svg";
      // The catalogue's size is the drawing's own size in pixels at scale 1.
      const auto size = assets_.spriteSize(sprite).value_or(std::pair{1.0f, 1.0f});
      st.nativeW = std::max(1.0f, size.first * AssetCatalogue::kPixelsPerUnit);
      st.nativeH = std::max(1.0f, size.second * AssetCatalogue::kPixelsPerUnit);
    } else {
      st.failed = true;
      frame.warn("sprite " + sprite + " has no image file; it is not drawn");
    }
    it = sprites_.emplace(sprite, std::move(st)).first;
  }
  Sprite& st = it->second;
  if (st.failed) return nullptr;
  auto use = [&](Entry& e) {
    e.t.lastUsed = host_.frame;
    st.lastSize = {e.t.w, e.t.h};
    return &e.t;
  };
  if (st.raster) {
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
      if (c->frames >= kSteadyFrames && exactBudget_ > 0) {
        --exactBudget_;
        st.candidates.erase(c);
        if (const Texture* t = rasterise(frame, sprite, st, 0, exact)) return t;
        if (st.failed) return nullptr;
      }
    }
  }

  const float f = std::max(needW / st.nativeW, needH / st.nativeH);
  // A particle of size 0 asks for no pixels at all: log2 is then -infinity.
  int bucket = std::clamp(pixels(std::ceil(kStepsPerOctave * std::log2(f) - 1e-3f)), -64, 512);
  const float largest = std::max(st.nativeW, st.nativeH);
  while (bucket > -64 && largest * std::exp2(static_cast<float>(bucket) / kStepsPerOctave) > maxTexture)
    --bucket;
  for (auto& e : st.entries)
    if (e.exact.first == 0 && e.bucket == bucket) return use(e);
  return rasterise(frame, sprite, st, bucket, {0, 0});
}

const Texture* SpriteCache::rasterise(Frame& frame, const std::string& sprite, Sprite& st, int bucket,
                                      std::pair<int, int> exact) {
  SurfaceHandle surf;
  if (st.raster) {
    surf.reset(IMG_Load(st.file.c_str()));
  } else if (SDL_RWops* rw = SDL_RWFromFile(st.file.c_str(), "rb")) {
    // Only one side is given: the rasteriser keeps the drawing's own proportions. For an exact
    // size that is the side the drawing fills least, so narrowing it afterwards loses nothing.
    int w = exact.first > 0
                ? exact.first
                : std::max(1, static_cast<int>(
                                  std::ceil(st.nativeW * std::exp2(bucket / kStepsPerOctave) - 1e-3f)));
    int h = 0;
    // Within a pixel of its own proportions it is drawn by its width, as it always was.
    const float stretch = exact.first > 0 ? (static_cast<float>(exact.second) / st.nativeH) /
                                                (static_cast<float>(exact.first) / st.nativeW)
                                          : 1;
    if (stretch > 1.02f + 1.5f / static_cast<float>(std::max(1, std::min(exact.first, exact.second)))) {
      w = 0;
      h = exact.second;
    }
    surf.reset(IMG_LoadSizedSVG_RW(rw, w, h));
    SDL_RWclose(rw);
    if (surf && exact.first > 0 && (surf->w != exact.first || surf->h != exact.second)) {
      // A pixel off from the rounding: resample once so every frame blends without it.
      SurfaceHandle fit{SDL_CreateRGBSurfaceWithFormat(0, exact.first, exact.second, 32, SDL_PIXELFORMAT_RGBA32)};
      if (fit) {
        if (SurfaceHandle src{SDL_ConvertSurfaceFormat(surf.get(), SDL_PIXELFORMAT_RGBA32, 0)})
          SDL_SoftStretchLinear(src.get(), nullptr, fit.get(), nullptr);
      }
      surf = std::move(fit);
    }
  }
  TextureHandle tex = surf ? makeTexture(host_.r, surf.get()) : TextureHandle{};
  if (!tex) {
    st.failed = true;
    frame.warn("sprite " + sprite + ": cannot load " + st.file.string() + ": " + sdlError());
    return nullptr;
  }
  const auto rows = opaqueRows(surf.get());
  const bool opaque = rows.first == 0 && rows.second == surf->h;
  Entry e{bucket,
          exact,
          {std::move(tex), surf->w, surf->h, host_.frame, opaque, host_.newId(), rows.first, rows.second}};
  bytes_ += e.t.bytes();
  ++host_.stats.rasterised;
  st.lastSize = {e.t.w, e.t.h};
  st.entries.push_back(std::move(e));
  return &st.entries.back().t;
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
