#include "platform/sdl/texture.hpp"

#include <SDL.h>

#include <algorithm>

namespace snack {

void TextureDeleter::operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
void SurfaceDeleter::operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }

TextureHost::TextureHost(SDL_Renderer* target) : r(target) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(r, &info) == 0) {
    software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    if (info.max_texture_width > 0)
      maxTexture = std::min({maxTexture, info.max_texture_width, info.max_texture_height});
  }
}

TextureHandle makeTexture(SDL_Renderer* r, SDL_Surface* s) {
  // In the target's own layout the software renderer blends with its fast alpha blitter;
  // any other layout takes a generic per-pixel path several times slower.
  TextureHandle t;
  if (s->format->format == SDL_PIXELFORMAT_ARGB8888) {
    t.reset(SDL_CreateTextureFromSurface(r, s));
  } else if (SurfaceHandle argb{SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0)}) {
    t.reset(SDL_CreateTextureFromSurface(r, argb.get()));
  }
  if (t) {
    SDL_SetTextureBlendMode(t.get(), SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t.get(), SDL_ScaleModeLinear);
  }
  return t;
}

bool toTargetLayout(SDL_Surface* s) {
  if (s->format->format != SDL_PIXELFORMAT_RGBA32 || SDL_MUSTLOCK(s)) return false;
  // Bytes R, G, B, A become the words 0xAARRGGBB: swap R and B in each pixel, row by row.
  for (int y = 0; y < s->h; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x) {
      const Uint32 p = SDL_SwapLE32(row[x]);  // 0xAABBGGRR whatever the byte order
      row[x] = (p & 0xff00ff00u) | ((p & 0xffu) << 16) | ((p >> 16) & 0xffu);
    }
  }
  return true;
}

TextureHandle textureInTargetLayout(SDL_Renderer* r, SDL_Surface* s) {
  TextureHandle t{SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, s->w, s->h)};
  if (!t) return t;
  if (SDL_UpdateTexture(t.get(), nullptr, s->pixels, s->pitch) != 0) return {};
  SDL_SetTextureBlendMode(t.get(), SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t.get(), SDL_ScaleModeLinear);
  return t;
}

TextureHandle takeTexture(SDL_Renderer* r, SurfaceHandle s) {
  if (!toTargetLayout(s.get())) return makeTexture(r, s.get());
  return textureInTargetLayout(r, s.get());
}

// Art without a single see-through pixel is copied without blending, which is several times
// faster in the software renderer; so is the longest run of rows without one (a background
// whose last row the rasteriser left a little see-through).
std::pair<int, int> opaqueRows(SDL_Surface* s) {
  if (!s->format->Amask) return {0, s->h};
  if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return {0, 0};
  std::pair<int, int> best{0, 0};
  int start = 0;
  for (int y = 0; y <= s->h; ++y) {
    bool opaque = y < s->h;
    if (opaque) {
      const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
      for (int x = 0; x < s->w && opaque; ++x) opaque = (row[x] & s->format->Amask) == s->format->Amask;
    }
    if (opaque) continue;
    if (y - start > best.second - best.first) best = {start, y};
    start = y + 1;
  }
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  return best;
}

}  // namespace snack
