#include "platform/motion/tween.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/object.hpp"

namespace snack {

namespace {
constexpr double kEps = kTimeEps;
}  // namespace

// --- TweenHandle -------------------------------------------------------------------------

TweenHandle& TweenHandle::delay(float seconds) {
  if (auto* t = mgr_ ? mgr_->lookup(id_, hint_) : nullptr) {
    t->delay = seconds > 0 ? seconds : 0;
    hint_ = static_cast<std::size_t>(t - mgr_->tweens_.data());
  }
  return *this;
}

TweenHandle& TweenHandle::ease(Ease e) {
  if (auto* t = mgr_ ? mgr_->lookup(id_, hint_) : nullptr) {
    t->ease = e;
    hint_ = static_cast<std::size_t>(t - mgr_->tweens_.data());
  }
  return *this;
}

TweenHandle& TweenHandle::loops(int count, LoopType type) {
  if (auto* t = mgr_ ? mgr_->lookup(id_, hint_) : nullptr) {
    t->loops = count < 0 ? -1 : std::max(count, 1);
    t->loopType = type;
    hint_ = static_cast<std::size_t>(t - mgr_->tweens_.data());
  }
  return *this;
}

TweenHandle& TweenHandle::onComplete(std::function<void()> fn) {
  auto* t = mgr_ ? mgr_->lookup(id_, hint_) : nullptr;
  if (!t) return *this;  // already over: there is nothing left to complete
  hint_ = static_cast<std::size_t>(t - mgr_->tweens_.data());
  if (!fn) {
    mgr_->releaseCallback(*t);
    return *this;
  }
  if (t->callback != 0) {
    mgr_->callbacks_[t->callback - 1] = std::move(fn);
    return *this;
  }
  if (!mgr_->freeCallbacks_.empty()) {
    t->callback = mgr_->freeCallbacks_.back() + 1;
    mgr_->freeCallbacks_.pop_back();
    mgr_->callbacks_[t->callback - 1] = std::move(fn);
  } else {
    mgr_->callbacks_.push_back(std::move(fn));
    t->callback = static_cast<std::uint32_t>(mgr_->callbacks_.size());
  }
  return *this;
}

bool TweenHandle::active() const { return mgr_ && mgr_->lookup(id_, hint_) != nullptr; }

// --- TweenManager ------------------------------------------------------------------------

TweenHandle TweenManager::add(GameObject& target, TweenProp prop, Vec3 to, float duration) {
  Tween t{};
  t.target = &target;
  t.id = nextId_++;
  t.to = to;
  t.elapsed = 0;
  t.delay = 0;
  t.duration = duration > 0 ? duration : 0;  // also turns NaN into an instant tween
  t.perSecond = t.duration > 0 ? 1 / t.duration : 0;
  t.loops = 1;
  t.played = 0;
  t.prop = prop;
  t.ease = Ease::OutQuad;
  t.loopType = LoopType::Restart;
  t.started = t.paused = t.dead = false;
  t.fresh = true;
  t.callback = 0;
  t.createdFrame = static_cast<std::uint32_t>(frame_.frame());
  tweens_.push_back(t);
  return TweenHandle(this, t.id, tweens_.size() - 1);
}

TweenManager::Tween* TweenManager::lookup(std::uint64_t id, std::size_t hint) {
  Tween* t = nullptr;
  if (hint < tweens_.size() && tweens_[hint].id == id) {
    t = &tweens_[hint];
  } else {
    // Ids grow with creation order and compaction keeps that order.
    auto it = std::lower_bound(tweens_.begin(), tweens_.end(), id,
                               [](const Tween& a, std::uint64_t v) { return a.id < v; });
    if (it != tweens_.end() && it->id == id) t = &*it;
  }
  return (t && !t->dead) ? t : nullptr;
}

Vec3 TweenManager::read(const Tween& t) const {
  const Transform& tr = t.target->transform();
  switch (t.prop) {
    case TweenProp::Position: return tr.position();
    case TweenProp::LocalPosition: return tr.localPosition();
    case TweenProp::X: return {tr.position().x, 0, 0};
    case TweenProp::Y: return {tr.position().y, 0, 0};
    case TweenProp::LocalY: return {tr.localPosition().y, 0, 0};
    case TweenProp::Rotation: return tr.localEuler();
    case TweenProp::Scale: return tr.localScale();
    case TweenProp::XScale: return {tr.localScale().x, 0, 0};
    case TweenProp::YScale: return {tr.localScale().y, 0, 0};
  }
  return {};
}

// write() and advance() run once per tween per frame: inlined into update(), they cost
// about half of what two calls do.
[[gnu::always_inline]] inline void TweenManager::write(const Tween& t, Vec3 v) {
  Transform& tr = t.target->transform();
  // Without a parent, world and local are the same: the common case skips the matrices.
  const bool root = tr.parent() == nullptr;
  switch (t.prop) {
    case TweenProp::Position: root ? tr.setLocalPosition(v) : tr.setPosition(v); break;
    case TweenProp::LocalPosition: tr.setLocalPosition(v); break;
    case TweenProp::X: {
      Vec3 p = root ? tr.localPosition() : tr.position();
      p.x = v.x;
      root ? tr.setLocalPosition(p) : tr.setPosition(p);
      break;
    }
    case TweenProp::Y: {
      Vec3 p = root ? tr.localPosition() : tr.position();
      p.y = v.x;
      root ? tr.setLocalPosition(p) : tr.setPosition(p);
      break;
    }
    case TweenProp::LocalY: {
      Vec3 p = tr.localPosition();
      p.y = v.x;
      tr.setLocalPosition(p);
      break;
    }
    case TweenProp::Rotation: tr.setLocalEuler(v); break;
    case TweenProp::Scale: tr.setLocalScale(v); break;
    case TweenProp::XScale: {
      Vec3 s = tr.localScale();
      s.x = v.x;
      tr.setLocalScale(s);
      break;
    }
    case TweenProp::YScale: {
      Vec3 s = tr.localScale();
      s.y = v.x;
      tr.setLocalScale(s);
      break;
    }
  }
}

void TweenManager::begin(Tween& t) {
  t.started = true;
  t.from = read(t);
  if (t.prop == TweenProp::Rotation) {
    t.change = {shortestDegrees(t.from.x, t.to.x), shortestDegrees(t.from.y, t.to.y),
                shortestDegrees(t.from.z, t.to.z)};
  } else {
    t.change = t.to - t.from;
  }
}

[[gnu::always_inline]] inline bool TweenManager::advance(Tween& t, double local) {
  const double d = t.duration;
  const bool endless = t.loops < 0;
  if (!endless && local >= d * t.loops - kEps) {
    // The last play is over: its exact end, not what the formula rounds to.
    Vec3 end = t.to;
    if (t.loopType == LoopType::Yoyo && t.loops % 2 == 0) end = t.from;
    if (t.loopType == LoopType::Incremental && t.loops > 1)
      end = t.from + t.change * static_cast<float>(t.loops);
    write(t, end);
    t.played = t.loops;
    return true;
  }
  if (d <= 0) {
    // An endless instant tween has nothing to repeat: it lands and ends, with no callback.
    write(t, t.to);
    return true;
  }
  const double perSecond = t.perSecond;
  const double play = std::floor((local + kEps) * perSecond);
  // A frame within rounding of a loop's turn shows the turn itself: curves such as the
  // elastic one are not continuous at their end.
  const double into = local - play * d;
  const float frac = into < kEps ? 0.0f : static_cast<float>(std::min(into * perSecond, 1.0));
  const std::int64_t plays = static_cast<std::int64_t>(play);
  t.played = static_cast<int>(std::min<std::int64_t>(plays, 1'000'000'000));
  Vec3 v;
  switch (t.loopType) {
    case LoopType::Restart: v = t.from + t.change * snack::ease(t.ease, frac); break;
    case LoopType::Yoyo: {
      // The way back plays the curve backwards in time, so the turn is smooth.
      const bool back = (plays & 1) != 0;
      v = t.from + t.change * snack::ease(t.ease, back ? 1 - frac : frac);
      break;
    }
    case LoopType::Incremental:
      v = t.from + t.change * (static_cast<float>(play) + snack::ease(t.ease, frac));
      break;
  }
  write(t, v);
  return false;
}

void TweenManager::releaseCallback(Tween& t) {
  if (t.callback == 0) return;
  const std::uint32_t slot = t.callback - 1;
  t.callback = 0;
  // Moved out first: the function may own the last reference to a behaviour.
  std::function<void()> gone = std::move(callbacks_[slot]);
  callbacks_[slot] = nullptr;
  freeCallbacks_.push_back(slot);
}

void TweenManager::update(float dt) {
  const auto frame = static_cast<std::uint32_t>(frame_.frame());
  // Tweens that callbacks start below are past the end of this pass; they move next frame.
  const std::size_t n = tweens_.size();
  bool anyDead = false;
  for (std::size_t i = 0; i < n; ++i) {
    Tween& t = tweens_[i];
    if (t.dead || t.paused) continue;
    if (t.fresh) {
      if (t.createdFrame == frame) continue;
      t.fresh = false;
    }
    t.elapsed += dt;
    const double local = t.elapsed - t.delay;
    if (local < -kEps) continue;
    if (!t.started) begin(t);
    // Within rounding of the delay's end it shows the start value, not a hair past it.
    if (!advance(t, local < kEps ? 0.0 : local)) continue;
    t.dead = true;
    anyDead = true;
    // An endless tween ends only when it is dropped: its callback never runs.
    if (t.callback != 0 && t.loops >= 0) dueCallbacks_.push_back(std::move(callbacks_[t.callback - 1]));
    releaseCallback(t);
  }
  if (anyDead) std::erase_if(tweens_, [](const Tween& t) { return t.dead; });
  if (dueCallbacks_.empty()) return;
  // Every value of the frame is set; callbacks may start, pause or clear tweens freely now.
  for (std::size_t i = 0; i < dueCallbacks_.size(); ++i) frame_.guard([&] { dueCallbacks_[i](); });
  dueCallbacks_.clear();
}

void TweenManager::pauseAll() {
  for (Tween& t : tweens_) t.paused = true;
}

void TweenManager::playAllForward() {
  for (Tween& t : tweens_) t.paused = false;
}

void TweenManager::pause(const GameObject& target) {
  for (Tween& t : tweens_)
    if (t.target == &target) t.paused = true;
}

void TweenManager::dropTargets(const std::unordered_set<const GameObject*>& dying) {
  if (dying.empty()) return;
  bool any = false;
  for (std::size_t i = 0; i < tweens_.size(); ++i) {
    if (tweens_[i].dead || dying.count(tweens_[i].target) == 0) continue;
    tweens_[i].dead = true;
    any = true;
    releaseCallback(tweens_[i]);
  }
  if (any) std::erase_if(tweens_, [](const Tween& t) { return t.dead; });
}

void TweenManager::clear() {
  // The callbacks go last: destroying one may release a behaviour.
  std::vector<std::function<void()>> gone = std::move(callbacks_);
  callbacks_.clear();
  freeCallbacks_.clear();
  tweens_.clear();
}

std::size_t TweenManager::count() const {
  return static_cast<std::size_t>(
      std::count_if(tweens_.begin(), tweens_.end(), [](const Tween& t) { return !t.dead; }));
}

std::size_t TweenManager::countOf(const GameObject& target) const {
  return static_cast<std::size_t>(std::count_if(
      tweens_.begin(), tweens_.end(), [&](const Tween& t) { return !t.dead && t.target == &target; }));
}

}  // namespace snack
