// Draw list: what a frame shows, bottom first, and the one stacking rule that also decides
// which object a press takes.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/components.hpp"
#include "platform/core/object.hpp"

namespace snack {

class Frame;

/// What a draw item is. Within one object its sprite lies under its text, and its text under
/// its particles.
enum class DrawKind : std::uint8_t { Sprite, Text, Particles };

/// Where something sits in the stack the screen shows.
struct DrawRank {
  int order = 0;             // draw order: higher is on top
  float depth = 0;           // world z: the camera looks down +z, so nearer (smaller) is on top
  std::uint64_t serial = 0;  // creation: later is on top
  DrawKind kind = DrawKind::Sprite;
};

/// Whether `a` is drawn over `b`: higher draw order, then nearer depth, then created later,
/// then by kind. A depth that is not a number (a parent scaled to nothing) counts as the
/// farthest, so the stack is always one order.
bool drawsOver(const DrawRank& a, const DrawRank& b);

/// The depth the stack uses for an object: its world z.
float drawDepth(const GameObject& o);

/// Where an object's touch area sits in the stack: at its first sprite renderer's draw order
/// (0 without one), whether that sprite shows or not.
DrawRank touchRank(const GameObject& o);

/// One thing to draw: an enabled, visible sprite, text or particle effect of an active object.
struct DrawItem {
  DrawRank rank;
  const Component* component;

  const SpriteRenderer& sprite() const { return static_cast<const SpriteRenderer&>(*component); }
  const TextMesh& text() const { return static_cast<const TextMesh&>(*component); }
  const ParticleEffect& particles() const { return static_cast<const ParticleEffect&>(*component); }
};

/// The frame's draw items in drawing order (bottom first), rebuilt each frame; the storage is
/// kept between frames.
class DrawList {
 public:
  DrawList() { items_.reserve(512); }

  /// Collects every live object's drawable components: sprites with art and some opacity,
  /// non-empty texts with some opacity, particle effects with live particles.
  void collect(const Frame& frame);

  const std::vector<DrawItem>& items() const { return items_; }
  bool empty() const { return items_.empty(); }

 private:
  std::vector<DrawItem> items_;
};

}  // namespace snack
