#include "platform/sdl/turned_cache.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/sdl/sdl_util.hpp"

namespace snack {

std::size_t TurnedCache::KeyHash::operator()(const Key& k) const {
  std::size_t h = std::hash<std::uint64_t>{}(k.source);
  for (int v : {k.lenU, k.lenV, k.angU, k.angV, static_cast<int>(k.flipX)})
    h = h * 1000003u ^ std::hash<int>{}(v);
  return h;
}

void TurnedCache::beginFrame() {
  std::swap(asked_, askedBefore_);
  asked_.clear();
}

// The software renderer draws a turned quad through its triangle path, several times slower
// than an upright copy, and slowest of all when it blends. A sprite that holds its angle (a
// jug tilted while it pours) is drawn turned once into a texture of its size on screen, with
// no blending, and from then on copied upright, which blends on the fast path. A sprite whose
// angle or size changes every frame is drawn the same way through one scratch texture, which
// still beats blending on the triangle path, and keeps nothing.
bool TurnedCache::draw(const Texture& tex, const SDL_FPoint* c, unsigned rgba, bool flipX) {
  if (!host_.software) return false;
  SDL_Renderer* r = host_.r;
  const int maxTexture = host_.maxTexture;
  const float ux = c[1].x - c[0].x, uy = c[1].y - c[0].y, vx = c[3].x - c[0].x, vy = c[3].y - c[0].y;
  constexpr float kStep = kStepDegrees * static_cast<float>(M_PI) / 180.0f;
  const float sideU = std::hypot(ux, uy), sideV = std::hypot(vx, vy);
  // Sides longer than a texture cannot be turned into one (and must not reach the casts).
  if (!(sideU < static_cast<float>(maxTexture) && sideV < static_cast<float>(maxTexture))) return false;
  const Key key{tex.id,
                static_cast<int>(std::lround(sideU)),
                static_cast<int>(std::lround(sideV)),
                static_cast<int>(std::lround(std::atan2(uy, ux) / kStep)),
                static_cast<int>(std::lround(std::atan2(vy, vx) / kStep)),
                flipX};
  if (key.lenU < 1 || key.lenV < 1) return false;
  // The quad as the key describes it: the sides' lengths and angles, about its centre.
  const float au = static_cast<float>(key.angU) * kStep, av = static_cast<float>(key.angV) * kStep;
  const auto lenU = static_cast<float>(key.lenU), lenV = static_cast<float>(key.lenV);
  const float qux = lenU * std::cos(au), quy = lenU * std::sin(au);
  const float qvx = lenV * std::cos(av), qvy = lenV * std::sin(av);
  // One pixel to spare on every side, so rounding never clips an edge.
  const int w = static_cast<int>(std::ceil(std::abs(qux) + std::abs(qvx))) + 2;
  const int h = static_cast<int>(std::ceil(std::abs(quy) + std::abs(qvy))) + 2;
  if (w > maxTexture || h > maxTexture || w > kSafeSide || h > kSafeSide) return false;

  // Draws the quad into the top-left w x h of `target`, copied as it is, alpha and all:
  // blending here would darken the soft edges twice.
  auto turnInto = [&](SDL_Texture* target) {
    SDL_Texture* previous = SDL_GetRenderTarget(r);
    if (SDL_SetRenderTarget(r, target) != 0) return false;
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 0);
    const SDL_Rect area{0, 0, w, h};
    SDL_RenderFillRect(r, &area);
    SDL_SetTextureBlendMode(tex.get(), SDL_BLENDMODE_NONE);
    const float cx = static_cast<float>(w) * 0.5f, cy = static_cast<float>(h) * 0.5f;
    const float x0 = cx - (qux + qvx) * 0.5f, y0 = cy - (quy + qvy) * 0.5f;
    const SDL_Color white{255, 255, 255, 255};
    const float u0 = flipX ? 1.0f : 0.0f, u1 = flipX ? 0.0f : 1.0f;
    const SDL_Vertex v[4] = {{{x0, y0}, white, {u0, 0}},
                             {{x0 + qux, y0 + quy}, white, {u1, 0}},
                             {{x0 + qux + qvx, y0 + quy + qvy}, white, {u1, 1}},
                             {{x0 + qvx, y0 + qvy}, white, {u0, 1}}};
    static constexpr int kIdx[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(r, tex.get(), v, 4, kIdx, 6);
    SDL_SetRenderTarget(r, previous);  // also runs the drawing queued for the target
    return true;
  };

  Texture* use = nullptr;
  auto it = turned_.find(key);
  if (it != turned_.end()) {
    use = &it->second;
  } else if (std::find(askedBefore_.begin(), askedBefore_.end(), key) != askedBefore_.end()) {
    // An angle held since the last frame is worth a texture of its own.
    TextureHandle target{SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h)};
    if (!target || !turnInto(target.get())) return false;
    SDL_SetTextureBlendMode(target.get(), SDL_BLENDMODE_BLEND);
    Texture kept{std::move(target), w, h, host_.frame, false, host_.newId()};
    bytes_ += kept.bytes();
    it = turned_.emplace(key, std::move(kept)).first;
    ++host_.stats.turnedMade;
    use = &it->second;
  } else {
    // A new angle this frame: drawn through a scratch texture all the same, which is cheaper
    // than blending on the triangle path.
    asked_.push_back(key);
    if (scratch_.w < w || scratch_.h < h) {
      scratch_ = {};
      const int sw = std::min(maxTexture, (w + 255) / 256 * 256);
      const int sh = std::min(maxTexture, (h + 255) / 256 * 256);
      scratch_.tex.reset(SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, sw, sh));
      if (!scratch_.tex) return false;
      SDL_SetTextureBlendMode(scratch_.get(), SDL_BLENDMODE_BLEND);
      scratch_.w = sw;
      scratch_.h = sh;
    }
    if (!turnInto(scratch_.get())) return false;
    use = &scratch_;
  }
  use->lastUsed = host_.frame;
  const SDL_Color col = toColor(rgba);
  SDL_SetTextureColorMod(use->get(), col.r, col.g, col.b);
  SDL_SetTextureAlphaMod(use->get(), col.a);
  // Same size as the texture, so the copy never resamples; the centre lands within half a pixel.
  const float sx = c[0].x + (ux + vx) * 0.5f, sy = c[0].y + (uy + vy) * 0.5f;
  const SDL_Rect src{0, 0, w, h};
  const SDL_Rect dst{static_cast<int>(std::lround(sx - static_cast<float>(w) * 0.5f)),
                     static_cast<int>(std::lround(sy - static_cast<float>(h) * 0.5f)), w, h};
  SDL_RenderCopy(r, use->get(), &src, &dst);
  ++host_.stats.turned;
  return true;
}

void TurnedCache::drop(Texture& t) {
  bytes_ -= std::min(bytes_, t.bytes());
  t = {};
}

void TurnedCache::trim() {
  const std::uint64_t now = host_.frame;
  // Angles not drawn for a while go at once: they belong to a pose or a scene that is over.
  for (auto it = turned_.begin(); it != turned_.end();) {
    if (it->second.lastUsed + TextureHost::kIdleFrames >= now) {
      ++it;
      continue;
    }
    drop(it->second);
    it = turned_.erase(it);
  }
  // Then the least recently used; what this frame drew stays even over the budget.
  while (bytes_ > kBudgetBytes || turned_.size() > kMaxTextures) {
    auto oldest = turned_.end();
    for (auto it = turned_.begin(); it != turned_.end(); ++it)
      if (oldest == turned_.end() || it->second.lastUsed < oldest->second.lastUsed) oldest = it;
    if (oldest == turned_.end() || oldest->second.lastUsed == now) break;
    drop(oldest->second);
    turned_.erase(oldest);
  }
}

}  // namespace snack
