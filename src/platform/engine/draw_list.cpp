/*
 * Walks the frame's objects, gives each drawable component a rank and sorts the items so that
 * later ones paint over earlier ones. The sort and the touch ranks share one rank type, so
 * drawsOver can compare a touch area with a drawn item. Items only borrow their components, so a
 * list must not be read once those components are freed.
 */
#include "platform/engine/draw_list.hpp"

#include <algorithm>
#include <limits>

#include "platform/core/frame.hpp"

namespace snack {

namespace {

// Not-a-number compares false both ways, which would leave the sort without an order.
float farFirst(float z) { return z != z ? std::numeric_limits<float>::infinity() : z; }

}  // namespace

// A strict order, as std::sort needs: equal ranks give false both ways. Order 1 at depth 9 covers
// order 0 at depth 2, since depth counts only between equal orders.
bool drawsOver(const DrawRank& a, const DrawRank& b) {
  if (a.order != b.order) return a.order > b.order;
  const float za = farFirst(a.depth), zb = farFirst(b.depth);
  // Two not-a-number depths both become infinity, compare equal here and fall through to the
  // serial.
  if (za != zb) return za < zb;
  if (a.serial != b.serial) return a.serial > b.serial;
  return a.kind > b.kind;
}

float drawDepth(const GameObject& o) { return o.transform().worldMatrix().t.z; }

DrawRank touchRank(const GameObject& o) {
  const auto* sprite = o.tryGet<SpriteRenderer>();
  // Sprite is the lowest kind, so at equal order the object's own text or particles rank above its
  // touch area.
  return {sprite ? sprite->order() : 0, drawDepth(o), o.serial(), DrawKind::Sprite};
}

void DrawList::collect(const Frame& frame) {
  items_.clear();
  frame.forEachObject([this](const GameObject& o) {
    if (!o.activeInHierarchy()) return;
    bool haveDepth = false;
    float depth = 0;
    for (const auto& c : o.components()) {
      if (!c->enabled()) continue;
      DrawKind kind;
      int order;
      switch (c->type()) {
        case ComponentType::Sprite: {
          const auto& s = static_cast<const SpriteRenderer&>(*c);
          // The low byte of the colour is its opacity: 0xffffff00 is skipped, 0xffffff01 is kept.
          if (s.sprite().empty() || (s.color() & 0xffu) == 0) continue;
          kind = DrawKind::Sprite;
          order = s.order();
          break;
        }
        case ComponentType::Text: {
          const auto& t = static_cast<const TextMesh&>(*c);
          if (t.text().empty() || (t.color & 0xffu) == 0) continue;
          kind = DrawKind::Text;
          order = t.order;
          break;
        }
        case ComponentType::Particles: {
          const auto& p = static_cast<const ParticleEffect&>(*c);
          if (p.particles().empty()) continue;
          kind = DrawKind::Particles;
          order = p.settings.order;
          break;
        }
        default:
          continue;
      }
      if (!haveDepth) {  // the world matrix costs a walk up the parents: once per object
        depth = drawDepth(o);
        haveDepth = true;
      }
      items_.push_back({{order, depth, o.serial(), kind}, c.get()});
    }
  });
  // The arguments are swapped to put the bottom first: orders 2, 0, 1 come out as 0, 1, 2.
  std::sort(items_.begin(), items_.end(),
            [](const DrawItem& a, const DrawItem& b) { return drawsOver(b.rank, a.rank); });
}

}  // namespace snack
