#include "platform/core/components.hpp"
#include "platform/core/frame_io.hpp"

namespace snack {

// Scene files build their components before any engine exists, so the sizes and lengths
// come from the catalogue directly; a clone of the prototype then carries them along.

void SpriteRenderer::setSprite(const std::string& name, const AssetFacts& assets) {
  sprite_ = name;
  if (fixedSize_) return;
  if (auto s = assets.spriteSize(name)) size_ = {s->first, s->second, 0};
}

void SoundSource::setClip(const std::string& clip, const AssetFacts& assets) {
  clip_ = clip;
  if (auto l = assets.clipLength(clip)) length_ = *l;
}

}  // namespace snack
