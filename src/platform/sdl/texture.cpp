#include "platform/sdl/texture.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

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

namespace {

// Copies bands of this many rows at once; the pages of the rows copied go back as it goes.
constexpr int kBandRows = 64;

// Pages wholly inside [from, to) of memory this process owns and no longer reads: given back
// to the system (they would read as zeros). Only the pixels' interior, never the allocator's
// words around them.
void releasePages(const Uint8* from, const Uint8* to) {
#if defined(__linux__)
  static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::uintptr_t a = (reinterpret_cast<std::uintptr_t>(from) + page - 1) / page * page;
  const std::uintptr_t b = reinterpret_cast<std::uintptr_t>(to) / page * page;
  if (b > a) madvise(reinterpret_cast<void*>(a), b - a, MADV_DONTNEED);
#else
  (void)from;
  (void)to;
#endif
}

// Rows of `s` copied into the software renderer's texture pixels, which SDL has just filled
// with zeros: those pages are given back first (they read as zeros all the same) and each band
// of `s` once copied, so the process holds little more than one of the two at any time.
bool copyUsingUp(SDL_Texture* t, SDL_Surface* s) {
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(t, nullptr, &pixels, &pitch) != 0) return false;
  auto* dst = static_cast<Uint8*>(pixels);
  releasePages(dst, dst + static_cast<std::ptrdiff_t>(s->h) * pitch);
  const auto rowBytes = static_cast<std::size_t>(s->w) * 4;
  for (int y = 0; y < s->h; y += kBandRows) {
    const int rows = std::min(kBandRows, s->h - y);
    const auto* src = static_cast<const Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch;
    for (int r = 0; r < rows; ++r)
      std::memcpy(dst + static_cast<std::ptrdiff_t>(y + r) * pitch, src + static_cast<std::ptrdiff_t>(r) * s->pitch, rowBytes);
    releasePages(src, src + static_cast<std::ptrdiff_t>(rows) * s->pitch);
  }
  SDL_UnlockTexture(t);
  return true;
}

TextureHandle textureInTargetLayout(SDL_Renderer* r, SDL_Surface* s, bool usedUp) {
  // Pixels SDL owns may be given back as they are copied; a surface over someone else's may
  // not. Only the software renderer's textures are plain memory of this process.
  SDL_RendererInfo info{};
  const bool release = usedUp && !(s->flags & SDL_PREALLOC) && SDL_GetRendererInfo(r, &info) == 0 &&
                       (info.flags & SDL_RENDERER_SOFTWARE);
  TextureHandle t{SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888,
                                    release ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC, s->w, s->h)};
  if (!t) return t;
  if (!(release && copyUsingUp(t.get(), s)) && SDL_UpdateTexture(t.get(), nullptr, s->pixels, s->pitch) != 0)
    return {};
  SDL_SetTextureBlendMode(t.get(), SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t.get(), SDL_ScaleModeLinear);
  return t;
}

}  // namespace

TextureHandle takeTexture(SDL_Renderer* r, SurfaceHandle s, bool inTargetLayout) {
  if (!s) return {};
  if (!inTargetLayout && !toTargetLayout(s.get())) return makeTexture(r, s.get());
  return textureInTargetLayout(r, s.get(), true);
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
