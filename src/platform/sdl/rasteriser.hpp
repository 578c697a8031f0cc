#pragma once
// Sprite art made into pixels: a drawing at a size (whole, a part of it, or in bands of rows
// on threads of their own), a PNG at its own. Any thread; no renderer.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "platform/sdl/texture.hpp"

namespace snack {

/// Sprite textures come in quarter-octave steps (about 19% apart): a zoom or a resize gets a
/// sharp texture again, while a scale tween only re-rasterises a handful of times.
inline constexpr float kStepsPerOctave = 4;
/// Art of up to this many pixels is quick to make: made whole at once,
/// never in bands or as a small first picture.
inline constexpr float kQuickPixels = 256.0f * 256.0f;

/// What rasterising a sprite needs.
struct SpriteArt {
  bool raster = false;             // PNG: one picture at its own size
  float nativeW = 0, nativeH = 0;  // SVG size in pixels at scale 1
  std::filesystem::path file;
};

/// Width in pixels of a drawing made at a quarter-octave step.
int widthAt(float nativeW, int bucket);
/// The whole picture's size in pixels at a quarter-octave step, or its exact size.
std::pair<int, int> fullSize(float nativeW, float nativeH, int bucket, std::pair<int, int> exact);

/// The file's bytes; empty when it cannot be read.
std::optional<std::string> readArtText(const std::filesystem::path& file);

/// The surface resampled once to w x h in RGBA32 (a pixel off from the rounding, so every
/// frame blends without it); null when SDL cannot make it.
SurfaceHandle fitTo(SurfaceHandle surf, int w, int h);
/// A drawing already narrowed to `crop` (narrowedSvg), drawn at the crop's own size.
SurfaceHandle drawPart(const std::string& part, Crop crop);
/// Rows `rows` of the drawing `svg` drawn `full` pixels large: null when it cannot be narrowed.
SurfaceHandle drawRows(const std::string& svg, std::pair<int, int> full, Crop rows);
/// Copies a band drawn in RGBA32 into `whole` from row `y` on; false when it is not such a band
/// of `whole`'s width.
bool copyRows(SDL_Surface* whole, const SDL_Surface* band, int y);

/// The art at a quarter-octave step, or at `exact` pixels (0 x 0: none); with a `crop`, only
/// that part of it at the exact size (a drawing that cannot be cropped comes whole). Null when
/// the art cannot be read.
SurfaceHandle rasteriseSurface(const SpriteArt& art, int bucket, std::pair<int, int> exact, Crop crop);
/// The same picture drawn in bands at once on threads of their own; null when it is small,
/// not a drawing, or cannot be cut (the caller then makes it whole).
SurfaceHandle rasteriseInBands(const SpriteArt& art, int bucket, std::pair<int, int> exact, Crop crop);

/// A rasterised picture made ready for a texture off the game thread: its opaque rows found
/// and its pixels in the target's layout.
struct Raster {
  SurfaceHandle surface;  // null when the art cannot be read: the frame that draws it tells
  std::pair<int, int> rows{0, 0};
  bool argb = false;
};
Raster finishRaster(SurfaceHandle surf);

}  // namespace snack
