#pragma once
// Turned sprites for the software renderer: art drawn at its angle into a texture of its size
// on screen, then copied upright; the angles a sprite holds are kept, a bounded number.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/sdl/texture.hpp"

struct SDL_FPoint;

namespace snack {

class TurnedCache {
 public:
  explicit TurnedCache(TextureHost& host) : host_(host) {}

  /// Angles are kept in steps of this many degrees; a handful of screens' worth at most.
  static constexpr float kStepDegrees = 0.5f;
  static constexpr std::size_t kBudgetBytes = 48u << 20;
  static constexpr std::size_t kMaxTextures = 96;
  /// SDL's software triangles overflow beyond about this many pixels from their target's
  /// origin: a turned sprite larger than this is drawn by the caller, cut to the view.
  static constexpr int kSafeSide = 2048;

  /// Called once a frame before drawing: an angle asked for in the last frame and again in
  /// this one is kept.
  void beginFrame();
  /// Draws `tex` on the quad `corners` (top-left, top-right, bottom-right, bottom-left)
  /// turned into a texture first. False when it cannot (not the software renderer, too
  /// large, a degenerate quad): the caller draws the quad itself.
  bool draw(const Texture& tex, const SDL_FPoint* corners, unsigned rgba, bool flipX);
  /// Drops angles idle for a while, then the least recently used over the budget.
  void trim();
  std::size_t kept() const { return turned_.size(); }
  std::size_t bytes() const { return bytes_; }

 private:
  /// A texture drawn turned: its angle, side lengths and flip on screen, quantised.
  struct Key {
    std::uint64_t source;
    int lenU, lenV, angU, angV;
    bool flipX;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const;
  };

  void drop(Texture& t);

  TextureHost& host_;
  std::unordered_map<Key, Texture, KeyHash> turned_;
  std::vector<Key> asked_, askedBefore_;  // not kept, asked this frame and the last
  std::size_t bytes_ = 0;
  Texture scratch_;  // a new angle is drawn turned here, then copied
};

}  // namespace snack
