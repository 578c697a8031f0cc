#pragma once
// Sprite textures: each sprite's art rasterised at the sizes it is drawn at, kept while used.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/services/services.hpp"
#include "platform/sdl/texture.hpp"

namespace snack {

class Frame;

class SpriteCache {
 public:
  SpriteCache(TextureHost& host, const AssetCatalogue& assets) : host_(host), assets_(assets) {}

  /// A size held this many frames gets a texture of exactly that size (software renderer);
  /// at most kExactPerFrame such textures are made in one frame, so a new scene never stalls.
  static constexpr int kSteadyFrames = 3;
  static constexpr int kExactPerFrame = 16;

  void beginFrame() { exactBudget_ = kExactPerFrame; }

  /// The texture to draw the sprite with at about needW x needH pixels, or exactly `exact`
  /// pixels once that size has held (0 x 0: no exact size). Null for art that cannot be
  /// drawn: it is reported once, as a warning on `frame`, and never tried again.
  const Texture* get(Frame& frame, const std::string& sprite, float needW, float needH,
                     std::pair<int, int> exact);

  /// Whether the sprite has textures and none of them has a see-through pixel.
  bool opaque(const std::string& sprite) const;
  /// Pixel size of the texture the sprite was last drawn with.
  std::optional<std::pair<int, int>> lastSize(const std::string& sprite) const;

  std::size_t bytes() const { return bytes_; }
  /// Drops the textures last used before frame `idleBefore`.
  void evict(std::uint64_t idleBefore);

 private:
  struct Entry {
    int bucket;                 // quarter-octave step of the drawing's own size
    std::pair<int, int> exact;  // or exactly this many pixels (software renderer)
    Texture t;
  };
  struct Candidate {
    std::pair<int, int> size;
    std::uint64_t lastFrame;
    int frames;
  };
  struct Sprite {
    bool failed = false;             // warned once; never retried
    bool raster = false;             // PNG: one texture at its own size
    float nativeW = 0, nativeH = 0;  // SVG size in pixels at scale 1
    std::filesystem::path file;
    std::vector<Entry> entries;
    std::vector<Candidate> candidates;  // exact sizes drawn in the last frames
    std::pair<int, int> lastSize{0, 0};
  };

  const Texture* rasterise(Frame& frame, const std::string& sprite, Sprite& st, int bucket,
                           std::pair<int, int> exact);
  void drop(Texture& t);

  TextureHost& host_;
  const AssetCatalogue& assets_;
  std::unordered_map<std::string, Sprite> sprites_;
  std::size_t bytes_ = 0;
  int exactBudget_ = 0;
};

}  // namespace snack
