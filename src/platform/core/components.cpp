#include "platform/core/components.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/frame.hpp"

namespace snack {

namespace {

// Centre and half size of the upright box around a transformed rectangle. The bits of `i` pick the
// corners (1 is hi.x with lo.y, 2 is lo.x with hi.y), and their z is taken as 0. A 2 by 2 square
// turned by 45 degrees gives half sizes of about 1.41.
Box boxOfCorners(const Affine& m, Vec3 lo, Vec3 hi) {
  Vec3 mn{1e30f, 1e30f, 1e30f}, mx{-1e30f, -1e30f, -1e30f};
  for (int i = 0; i < 4; ++i) {
    const Vec3 c = m.apply({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, 0});
    for (int k = 0; k < 3; ++k) {
      mn[k] = std::min(mn[k], c[k]);
      mx[k] = std::max(mx[k], c[k]);
    }
  }
  return {(mn + mx) * 0.5f, (mx - mn) * 0.5f};
}

}  // namespace

// --- SpriteRenderer ----------------------------------------------------------------------

void SpriteRenderer::setSprite(const std::string& name) {
  sprite_ = name;
  if (fixedSize_ || !host_) return;
  // A name with no known size leaves the previous size in place.
  if (auto s = host_->assetFacts().spriteSize(name)) size_ = {s->first, s->second, 0};
}

Box SpriteRenderer::bounds() const {
  if (!owner_) return {};
  // The pivot is a fraction of the size: with width 2, a pivot of 0.5 spans -1 to 1 and a pivot of
  // 0 spans 0 to 2.
  const Vec3 lo{-pivot_.x * size_.x, -pivot_.y * size_.y, 0};
  const Vec3 hi{(1 - pivot_.x) * size_.x, (1 - pivot_.y) * size_.y, 0};
  return boxOfCorners(owner_->transform().worldMatrix(), lo, hi);
}

// --- BoxCollider -------------------------------------------------------------------------

void BoxCollider::setEnabled(bool on) { Component::setEnabled(on); }

Box BoxCollider::bounds() const {
  if (!enabled() || !owner_ || !owner_->activeInHierarchy()) return {};
  const Vec3 half = size_ * 0.5f;
  return boxOfCorners(owner_->transform().worldMatrix(), center_ - half, center_ + half);
}

bool BoxCollider::contains(Vec3 p) const {
  if (!enabled() || !owner_ || !owner_->activeInHierarchy()) return false;
  const Affine world = owner_->transform().worldMatrix();
  // Shrunk to nothing across the screen (a panel at scale 0), it covers no point at all.
  if (world.m[0][0] * world.m[1][1] - world.m[0][1] * world.m[1][0] == 0.0f) return false;
  // Testing in the collider's own space keeps a rotated box exact, where bounds() would also take
  // in the empty corners. The point's z is ignored, and a point on the edge counts as inside.
  const Vec3 local = world.inverse().apply({p.x, p.y, 0});
  const Vec3 d = local - center_;
  const float hx = std::abs(size_.x) * 0.5f, hy = std::abs(size_.y) * 0.5f;
  return std::abs(d.x) <= hx && std::abs(d.y) <= hy;
}

// --- ParticleEffect ----------------------------------------------------------------------

void ParticleEffect::play() {
  Frame& e = host();
  // Playing an effect that is already playing lets it go on (a blender plays its bubbles
  // every frame it works).
  if (playing_) return;
  playing_ = true;
  startedAt_ = e.time();
  emitCarry_ = 0;
  // The seed starts at 1 because the xorshift in emit() would stay at zero for ever.
  rng_ = static_cast<std::uint32_t>(e.randomInt(1, 0x7fffffff));
  emit(settings.burst);
  if (owner_) e.trace("particles", "particles " + owner_->name());
}

// Only emission ends; particles already out keep moving in advance() until their life is over.
void ParticleEffect::stop() { playing_ = false; }

bool ParticleEffect::isPlaying() const { return playing_; }

void ParticleEffect::emit(int n) {
  if (!owner_ || n <= 0) return;
  const Vec3 origin = owner_->position();
  // One xorshift step; its low 24 bits are scaled to 0 to 1, both ends included.
  auto next = [this] {
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    return static_cast<float>(rng_ & 0xffffff) / static_cast<float>(0xffffff);
  };
  // Keep memory bounded even for a long stream with a long lifetime.
  for (int i = 0; i < n && particles_.size() < kMaxParticles; ++i) {
    // The spread is centred on the direction: direction 90 with spread 60 gives angles from 60 to
    // 120 degrees.
    const float angle = (settings.direction + (next() - 0.5f) * settings.spread) * kDegToRad;
    const float speed = settings.speed * (0.6f + 0.4f * next());
    particles_.push_back({origin, {std::cos(angle) * speed, std::sin(angle) * speed, 0}, 0,
                          settings.lifetime * (0.7f + 0.3f * next())});
  }
}

void ParticleEffect::advance(double now, float dt) {
  if (playing_) {
    if (settings.rate > 0) {
      // The fraction carries over, so slow rates still emit: 1.6 due emits 1 and keeps 0.6, and
      // another 1.6 makes 2.2, which emits 2 and keeps 0.2.
      emitCarry_ += settings.rate * dt;
      // More than the cap in one frame would be dropped anyway; a huge carry must not reach
      // the cast to int.
      if (!(emitCarry_ <= static_cast<float>(kMaxParticles))) emitCarry_ = static_cast<float>(kMaxParticles);
      const int n = static_cast<int>(emitCarry_);
      emitCarry_ -= static_cast<float>(n);
      emit(n);
    }
    // Checked after emitting, so the frame that reaches the duration still adds its particles.
    if (!settings.loop && now - startedAt_ >= settings.duration - 1e-6) playing_ = false;
  }
  for (auto& p : particles_) {
    p.vel.y -= settings.gravity * dt;
    p.pos += p.vel * dt;
    p.age += dt;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
}

// --- SoundSource -------------------------------------------------------------------------

void SoundSource::setClip(const std::string& clip) {
  clip_ = clip;
  if (host_) {
    if (auto l = host_->assetFacts().clipLength(clip)) length_ = *l;
  }
}

void SoundSource::play() { startNow(host().time()); }

void SoundSource::playDelayed(double seconds) {
  Frame& e = host();
  if (seconds <= 0) {
    startNow(e.time());
    return;
  }
  // stop() clears the pending flag and the start time, so it must run before the new ones are set.
  stop();
  pending_ = true;
  startAt_ = e.time() + seconds;
}

void SoundSource::startNow(double now) {
  Frame& e = host();
  if (length_ <= 0) {
    if (auto l = e.assetFacts().clipLength(clip_)) length_ = *l;
  }
  if (startAt_ >= 0) e.mixer().stop(reinterpret_cast<std::uintptr_t>(this));
  pending_ = false;
  startAt_ = now;
  ++playId_;
  e.mixer().play(reinterpret_cast<std::uintptr_t>(this), clip_, volume, loop, music ? SoundBus::Music : SoundBus::Effects);
  if (owner_) e.trace("sound", "sound " + owner_->name());
}

void SoundSource::stop() {
  if (startAt_ >= 0 && host_) host_->mixer().stop(reinterpret_cast<std::uintptr_t>(this));
  pending_ = false;
  startAt_ = -1;
}

bool SoundSource::isPlaying() const {
  // A delayed sound counts as playing while it still waits.
  if (pending_) return true;
  if (startAt_ < 0 || !host_) return false;
  if (loop) return true;
  return host_->time() < startAt_ + length_ - 1e-9;
}

void SoundSource::advance(double now) {
  // Happens once per source, so a later stop() is not undone by the next frame.
  if (playOnStart && !autoStarted_) {
    autoStarted_ = true;
    startNow(now);
    return;
  }
  if (pending_ && now >= startAt_ - 1e-6) startNow(now);
}

// --- SpriteAnimator ----------------------------------------------------------------------

void SpriteAnimator::play() { play(defaultClip.empty() && !clips.empty() ? clips.front().name : defaultClip); }

// The first clip of that name wins. A finished clip starts again from frame 0, and an unknown name
// throws.
void SpriteAnimator::play(const std::string& name) {
  for (std::size_t i = 0; i < clips.size(); ++i) {
    if (clips[i].name != name) continue;
    // Already playing or paused: keep the frame (and a pause); only resume() un-pauses.
    if (current_ == static_cast<int>(i) && !finished_) return;
    current_ = static_cast<int>(i);
    frame_ = 0;
    pingStep_ = 0;
    clock_ = 0;
    paused_ = false;
    finished_ = false;
    show();
    return;
  }
  throw MissingObject("sprite animator of \"" + (owner_ ? owner_->name() : std::string("?")) +
                      "\" has no clip \"" + name + "\"");
}

void SpriteAnimator::pause() {
  if (current_ >= 0) paused_ = true;
}

void SpriteAnimator::resume() { paused_ = false; }

// The renderer is not touched, so the last sprite shown stays on screen.
void SpriteAnimator::stop() {
  current_ = -1;
  paused_ = false;
  finished_ = false;
  frame_ = 0;
  clock_ = 0;
}

void SpriteAnimator::show() {
  const AnimationClip* c = currentClip();
  if (!c || c->frames.empty() || !owner_) return;
  if (auto* r = owner_->tryGet<SpriteRenderer>()) r->setSprite(c->frames[static_cast<std::size_t>(frame_)]);
}

void SpriteAnimator::advance(float dt) {
  if (playOnStart && !autoStarted_) {
    autoStarted_ = true;
    play();
    return;
  }
  if (!isPlaying()) return;
  const AnimationClip& c = clips[static_cast<std::size_t>(current_)];
  if (c.frames.empty() || !(c.fps > 0) || !std::isfinite(c.fps)) return;
  const int n = static_cast<int>(c.frames.size());
  clock_ += dt;
  const float frameTime = 1.0f / c.fps;
  if (!(frameTime > 0) || clock_ < frameTime - 1e-6f) return;
  // The frames that are due, counted rather than stepped one by one: a clip with a huge frame
  // rate, or a long frame, costs the same as any other.
  double steps = 1;
  if (clock_ >= 2 * frameTime - 1e-6f) {
    // At 10 fps a clock of 0.35 s gives 3 steps and leaves 0.05 s for the next frame.
    steps = std::max(1.0, std::floor((static_cast<double>(clock_) + 1e-6) / frameTime));
    clock_ = static_cast<float>(std::max(0.0, static_cast<double>(clock_) - steps * frameTime));
  } else {
    clock_ -= frameTime;
  }
  switch (c.wrap) {
    case WrapMode::Once:
      // The last frame stays up for its full time before the clip finishes: with 4 frames, one
      // step from frame 2 shows frame 3, and one more finishes. Comparing as doubles keeps a huge
      // step count away from the cast.
      if (steps >= static_cast<double>(n - frame_)) {
        frame_ = n - 1;
        finished_ = true;
        clock_ = 0;
      } else {
        frame_ += static_cast<int>(steps);
      }
      break;
    case WrapMode::Loop:
      // fmod brings the count below n before the cast; with 4 frames, 2 steps from frame 3 land on
      // frame 1.
      frame_ = static_cast<int>((frame_ + static_cast<long long>(std::fmod(steps, n))) % n);
      break;
    case WrapMode::PingPong: {
      // Frames 0, 1 .. n-1 .. 1 repeat.
      const int period = std::max(1, 2 * n - 2);
      // With 4 frames the period is 6, and steps 4 and 5 fold back to frames 2 and 1. A single
      // frame has period 1 and stays at 0.
      pingStep_ = static_cast<int>((pingStep_ + static_cast<long long>(std::fmod(steps, period))) % period);
      frame_ = pingStep_ < n ? pingStep_ : period - pingStep_;
      break;
    }
  }
  show();
}

// --- ToolkitButton -----------------------------------------------------------------------

void ToolkitButton::playTap() {
  Frame& e = host();
  if (tapSound.empty() || !e.assetFacts().clipLength(tapSound)) return;
  // One voice per button: a quick second tap restarts its sound rather than stacking it. The
  // sound is not the object's: it plays out when the tap loads another scene.
  e.mixer().play(reinterpret_cast<std::uintptr_t>(this), tapSound, tapVolume, false);
  e.trace("sound", "sound " + tapSound);
}

}  // namespace snack
