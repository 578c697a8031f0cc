#pragma once
// Textures as the renderer's caches hold them: owned SDL handles, their facts, and what all
// caches share (the target, the frame count, texture ids, the frame's counts).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace snack {

struct TextureDeleter {
  void operator()(SDL_Texture* t) const;
};
using TextureHandle = std::unique_ptr<SDL_Texture, TextureDeleter>;

struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const;
};
using SurfaceHandle = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

/// The part of a sprite a texture holds, in pixels of the sprite drawn whole at its exact
/// size (w 0: all of it).
struct Crop {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Crop&) const = default;
};

/// A texture and what drawing it needs to know.
struct Texture {
  TextureHandle tex;
  int w = 0, h = 0;
  std::uint64_t lastUsed = 0;
  bool opaque = false;
  std::uint64_t id = 0;                // never reused, unlike the SDL pointer
  int opaqueFirst = 0, opaqueEnd = 0;  // the longest run of rows without a see-through pixel
  Crop crop = {};                      // only this part of the sprite (art larger than the screen)

  SDL_Texture* get() const { return tex.get(); }
  std::size_t bytes() const { return static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4; }
};

/// What the last frame drew and made, for tests and benchmarks.
struct DrawStats {
  int sprites = 0, texts = 0, particles = 0;
  int rasterised = 0;       // textures made this frame (a cache miss each)
  int turned = 0;           // turned sprites drawn turned into a texture, then copied upright
  int turnedMade = 0;       // textures made this frame to keep a turned sprite at its angle
  int turnedKept = 0;       // textures kept drawn turned, once the frame is done
  int redrawnPlaces = 0;    // over last frame's picture, only these places drawn again (0: the whole stage)
  double redrawnPixels = 0;  // and their area
  int resampled = 0;        // sprites and texts drawn resampled (not at their texture's own size)
  double spritePixels = 0;  // area of the sprites drawn: the overdraw the frame pays for
};

/// The target every cache makes its textures for, and the frame they are counted in.
struct TextureHost {
  explicit TextureHost(SDL_Renderer* target);

  /// Textures not used for this many frames may go (the sprite and text caches only once
  /// they are over their budget).
  static constexpr std::uint64_t kIdleFrames = 120;

  SDL_Renderer* r;
  int maxTexture = 4096;  // the largest side the target takes
  int targetW = 0, targetH = 0;  // the target's size in pixels, as of the last frame drawn
  bool software = false;  // the software renderer, whose fast paths the caches aim at
  std::uint64_t frame = 0;
  DrawStats stats;

  /// Ids are shared by every cache: a turned texture is keyed by its source's id.
  std::uint64_t newId() { return nextId_++; }

 private:
  std::uint64_t nextId_ = 1;
};

/// A blended, linearly scaled texture of the surface in the target's fastest layout; empty
/// when SDL cannot make one.
TextureHandle makeTexture(SDL_Renderer* r, SDL_Surface* s);

/// The same, made from a surface it may reuse: art in the rasteriser's RGBA layout is turned
/// into the target's layout in place, so no full-size copy is made on the way.
TextureHandle takeTexture(SDL_Renderer* r, SurfaceHandle s);

/// Turns an RGBA32 surface's pixels into the target's layout (the words 0xAARRGGBB) in place;
/// its format tag stays. Any thread. False, untouched, for any other surface.
bool toTargetLayout(SDL_Surface* s);
/// A texture of pixels already in the target's layout.
TextureHandle textureInTargetLayout(SDL_Renderer* r, SDL_Surface* s);

/// The longest run of rows without a see-through pixel, [first, end).
std::pair<int, int> opaqueRows(SDL_Surface* s);

}  // namespace snack
