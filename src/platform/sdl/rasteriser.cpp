#include "platform/sdl/rasteriser.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/services/art_file.hpp"

namespace snack {

namespace {

// A picture a frame has to wait for (the first small picture of a large backdrop) is drawn in
// this many bands at once, each on a thread of its own, when it has at least this many pixels.
constexpr int kFrameBands = 4;
constexpr long kBandedPixels = 96 * 1024;

}  // namespace

int widthAt(float nativeW, int bucket) {
  return std::max(1, static_cast<int>(std::ceil(nativeW * std::exp2(static_cast<float>(bucket) / kStepsPerOctave) - 1e-3f)));
}

std::pair<int, int> fullSize(float nativeW, float nativeH, int bucket, std::pair<int, int> exact) {
  if (exact.first > 0 && exact.second > 0) return exact;
  const int w = widthAt(nativeW, bucket);
  return {w, std::max(1, static_cast<int>(std::ceil(nativeH * static_cast<float>(w) / nativeW - 1e-3f)))};
}

std::optional<std::string> readArtText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The rasteriser's surface is already in the resampler's layout: no copy of it is made.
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

SurfaceHandle drawPart(const std::string& part, Crop crop) {
  SurfaceHandle surf;
  if (SDL_RWops* rw = SDL_RWFromConstMem(part.data(), static_cast<int>(part.size()))) {
    surf.reset(IMG_LoadSizedSVG_RW(rw, crop.w, crop.h));
    SDL_RWclose(rw);
  }
  if (surf && (surf->w != crop.w || surf->h != crop.h)) surf = fitTo(std::move(surf), crop.w, crop.h);
  return surf;
}

SurfaceHandle drawRows(const std::string& svg, std::pair<int, int> full, Crop rows) {
  const auto text = narrowedSvg(svg, full, {rows.x, rows.y, rows.w, rows.h});
  return text ? drawPart(*text, rows) : SurfaceHandle{};
}

bool copyRows(SDL_Surface* whole, const SDL_Surface* band, int y) {
  if (!band || band->format->format != SDL_PIXELFORMAT_RGBA32 || band->w != whole->w) return false;
  for (int r = 0; r < band->h; ++r)
    std::memcpy(static_cast<Uint8*>(whole->pixels) + static_cast<std::ptrdiff_t>(y + r) * whole->pitch,
                static_cast<const Uint8*>(band->pixels) + static_cast<std::ptrdiff_t>(r) * band->pitch,
                static_cast<std::size_t>(band->w) * 4);
  return true;
}

SurfaceHandle rasteriseSurface(const SpriteArt& art, int bucket, std::pair<int, int> exact, Crop crop) {
  SurfaceHandle surf;
  if (!art.raster && crop.w > 0) {
    if (const auto part = croppedSvg(art.file, exact, {crop.x, crop.y, crop.w, crop.h})) return drawPart(*part, crop);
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

SurfaceHandle rasteriseInBands(const SpriteArt& art, int bucket, std::pair<int, int> exact, Crop crop) {
  if (art.raster) return {};
  const std::pair<int, int> full = fullSize(art.nativeW, art.nativeH, bucket, exact);
  const Crop part = crop.w > 0 ? crop : Crop{0, 0, full.first, full.second};
  if (static_cast<long>(part.w) * part.h < kBandedPixels) return {};
  const auto svg = readArtText(art.file);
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
      helpers.emplace_back([&draw, band] {
        draw(band);
        SDL_TLSCleanup();  // SDL's error text for this thread, if it set one
      });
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

Raster finishRaster(SurfaceHandle surf) {
  Raster r;
  if (!surf) return r;
  r.rows = opaqueRows(surf.get());
  r.argb = toTargetLayout(surf.get());
  r.surface = std::move(surf);
  return r;
}

}  // namespace snack
