#include "platform/sdl/sprite_choice.hpp"

namespace snack {

namespace {

using enum SpriteMove;

// Made at once (waiting for the size to hold would first make a texture of all of it); a part
// that moved again within a few frames (art panning) waits on the shared steps.
SpriteChoice forCrop(const SizeFacts& f) {
  if (f.have) return {Use};
  // With a worker: meanwhile the nearest whole texture, or a small one made now, never all of
  // it at size.
  if (f.async) return {f.nearest ? Nearest : RasteriseSmall, f.steady};
  if (f.steady && f.exactLeft) return {Rasterise};
  return {Next};
}

// A size of its own: a few a frame, and none past the frame's budget; with a worker it is made
// there while the frame draws the nearest (art with nothing to draw yet is made as a step).
SpriteChoice forExact(const SizeFacts& f) {
  if (f.have) return {Use};
  if (f.async) return {Next, f.nearest};
  if (f.exactLeft && !f.overBudget) return {Rasterise};
  return {Next};
}

SpriteChoice forStep(const SizeFacts& f) {
  if (f.have) return {Use};
  // The nearest size it has, scaled, until the worker (or a later frame) makes this one.
  if (f.nearest && (f.async || f.overBudget)) return {Nearest, f.async};
  if (!f.async) return {Rasterise};
  // Shown for the first time. In a frame that has made enough already the worker makes it,
  // and it shows a frame or two later.
  if (f.overBudget || f.asked) return {Nothing, true};
  // Large: a small picture at once, sharp a few frames later.
  if (f.large) return {RasteriseSmall, true};
  return {Rasterise};
}

}  // namespace

SpriteChoice chooseSprite(const SizeFacts& f) {
  switch (f.kind) {
    case SizeKind::Crop: return forCrop(f);
    case SizeKind::Exact: return forExact(f);
    case SizeKind::Step: break;
  }
  return forStep(f);
}

std::ostream& operator<<(std::ostream& out, const SpriteChoice& c) {
  static const char* const names[] = {"Use", "Nearest", "Rasterise", "RasteriseSmall", "Nothing", "Next"};
  return out << names[static_cast<int>(c.move)] << (c.ask ? " + ask" : "");
}

}  // namespace snack
