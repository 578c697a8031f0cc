#include "platform/motion/tween.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/object.hpp"

namespace snack {

namespace {
constexpr double kEps = kTimeEps;
}  // namespace

// --- TweenHandle -------------------------------------------------------------------------

// Every option may change the play a frame is in: the next frame takes the full path.
TweenHandle& TweenHandle::delay(float seconds) {
  const std::size_t i = mgr_ ? mgr_->lookup(id_, hint_) : TweenManager::npos;
  if (i != TweenManager::npos) {
    mgr_->tweens_[i].delay = seconds > 0 ? seconds : 0;
    mgr_->tweens_[i].flags |= TweenManager::kStale;
    hint_ = i;
  }
  return *this;
}

TweenHandle& TweenHandle::ease(Ease e) {
  const std::size_t i = mgr_ ? mgr_->lookup(id_, hint_) : TweenManager::npos;
  if (i != TweenManager::npos) {
    mgr_->tweens_[i].ease = e;
    hint_ = i;
  }
  return *this;
}

TweenHandle& TweenHandle::loops(int count, LoopType type) {
  const std::size_t i = mgr_ ? mgr_->lookup(id_, hint_) : TweenManager::npos;
  if (i != TweenManager::npos) {
    mgr_->info_[i].loops = count < 0 ? -1 : std::max(count, 1);
    mgr_->info_[i].loopType = type;
    mgr_->tweens_[i].flags |= TweenManager::kStale;
    hint_ = i;
  }
  return *this;
}

TweenHandle& TweenHandle::onComplete(std::function<void()> fn) {
  const std::size_t i = mgr_ ? mgr_->lookup(id_, hint_) : TweenManager::npos;
  if (i == TweenManager::npos) return *this;  // already over: there is nothing left to complete
  hint_ = i;
  TweenManager::Info& c = mgr_->info_[i];
  if (!fn) {
    mgr_->releaseCallback(c);
    return *this;
  }
  if (c.callback != 0) {
    mgr_->callbacks_[c.callback - 1] = std::move(fn);
    return *this;
  }
  if (!mgr_->freeCallbacks_.empty()) {
    c.callback = mgr_->freeCallbacks_.back() + 1;
    mgr_->freeCallbacks_.pop_back();
    mgr_->callbacks_[c.callback - 1] = std::move(fn);
  } else {
    mgr_->callbacks_.push_back(std::move(fn));
    c.callback = static_cast<std::uint32_t>(mgr_->callbacks_.size());
  }
  return *this;
}

bool TweenHandle::active() const { return mgr_ && mgr_->lookup(id_, hint_) != TweenManager::npos; }

// --- TweenManager ------------------------------------------------------------------------

TweenHandle TweenManager::add(GameObject& target, TweenProp prop, Vec3 to, float duration) {
  Tween t{};
  Info c{};
  t.tr = &target.transform();
  c.target = &target;
  c.id = nextId_++;
  c.to = to;
  t.elapsed = 0;
  t.delay = 0;
  c.duration = duration > 0 ? duration : 0;  // also turns NaN into an instant tween
  t.perSecond = c.duration > 0 ? 1 / c.duration : 0.0f;
  c.loops = 1;
  c.played = 0;
  t.prop = prop;
  t.ease = Ease::OutQuad;
  c.loopType = LoopType::Restart;
  t.flags = kFresh | kUnstarted | kStale;
  c.callback = 0;
  c.createdFrame = static_cast<std::uint32_t>(frame_.frame());
  tweens_.push_back(t);
  info_.push_back(c);
  return TweenHandle(this, c.id, tweens_.size() - 1);
}

std::size_t TweenManager::lookup(std::uint64_t id, std::size_t hint) const {
  std::size_t i = npos;
  if (hint < info_.size() && info_[hint].id == id) {
    i = hint;
  } else {
    // Ids grow with creation order and compaction keeps that order.
    auto it = std::lower_bound(info_.begin(), info_.end(), id,
                               [](const Info& a, std::uint64_t v) { return a.id < v; });
    if (it != info_.end() && it->id == id) i = static_cast<std::size_t>(it - info_.begin());
  }
  return (i != npos && !(tweens_[i].flags & kDead)) ? i : npos;
}

Vec3 TweenManager::read(const Tween& t) const {
  const Transform& tr = *t.tr;
  switch (t.prop) {
    case TweenProp::Position: return tr.position();
    case TweenProp::LocalPosition: return tr.localPosition();
    case TweenProp::X: return {tr.position().x, 0, 0};
    case TweenProp::Y: return {tr.position().y, 0, 0};
    case TweenProp::LocalY: return {tr.localPosition().y, 0, 0};
    case TweenProp::Rotation: return tr.euler();  // the world's, as a position is
    case TweenProp::Scale: return tr.localScale();
    case TweenProp::XScale: return {tr.localScale().x, 0, 0};
    case TweenProp::YScale: return {tr.localScale().y, 0, 0};
  }
  return {};
}

// write() runs once per tween per frame: inlined into update(), it costs about half of
// what a call does.
[[gnu::always_inline]] inline void TweenManager::write(const Tween& t, Vec3 v) {
  Transform& tr = *t.tr;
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
    case TweenProp::Rotation: root ? tr.setLocalEuler(v) : tr.setEuler(v); break;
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

void TweenManager::begin(Tween& t, const Info& c) {
  t.flags &= static_cast<std::uint8_t>(~kUnstarted);
  t.from = read(t);
  if (t.prop == TweenProp::Rotation) {
    t.change = {shortestDegrees(t.from.x, c.to.x), shortestDegrees(t.from.y, c.to.y),
                shortestDegrees(t.from.z, c.to.z)};
  } else {
    t.change = c.to - t.from;
  }
}

// The full path: the first frame, each turn of a loop, the end, and after an option
// changed. It also caches the play for the frames until the next turn.
bool TweenManager::advance(Tween& t, Info& c, double local) {
  const double d = c.duration;
  const bool endless = c.loops < 0;
  const double endAt = d * c.loops - kEps;
  if (!endless && local >= endAt) {
    // The last play is over: its exact end, not what the formula rounds to.
    Vec3 end = c.to;
    if (c.loopType == LoopType::Yoyo && c.loops % 2 == 0) end = t.from;
    if (c.loopType == LoopType::Incremental && c.loops > 1)
      end = t.from + t.change * static_cast<float>(c.loops);
    write(t, end);
    c.played = c.loops;
    return true;
  }
  if (d <= 0) {
    // An endless instant tween has nothing to repeat: it lands and ends, with no callback.
    write(t, c.to);
    return true;
  }
  const double perSecond = t.perSecond;
  const double play = std::floor((local + kEps) * perSecond);
  // A frame within rounding of a loop's turn shows the turn itself: curves such as the
  // elastic one are not continuous at their end.
  const double into = local - play * d;
  const float frac = into < kEps ? 0.0f : static_cast<float>(std::min(into * perSecond, 1.0));
  const std::int64_t plays = static_cast<std::int64_t>(play);
  c.played = static_cast<int>(std::min<std::int64_t>(plays, 1'000'000'000));
  // The way back of a yoyo plays the curve backwards in time, so the turn is smooth.
  t.flip = c.loopType == LoopType::Yoyo && (plays & 1) != 0;
  t.base = c.loopType == LoopType::Incremental ? static_cast<float>(play) : 0.0f;
  t.playStart = play * d;
  // Up to a hair before the next turn the floor above gives this play again; the hair
  // (a billionth) is far wider than the rounding of the product.
  const double turnAt = (play + 1) * (1 - 1e-9) / perSecond - kEps;
  t.limit = endless ? turnAt : std::min(turnAt, endAt);
  t.flags &= static_cast<std::uint8_t>(~kStale);
  write(t, t.from + t.change * (t.base + snack::ease(t.ease, t.flip ? 1 - frac : frac)));
  return false;
}

void TweenManager::releaseCallback(Info& c) {
  if (c.callback == 0) return;
  const std::uint32_t slot = c.callback - 1;
  c.callback = 0;
  // Moved out first: the function may own the last reference to a behaviour.
  std::function<void()> gone = std::move(callbacks_[slot]);
  callbacks_[slot] = nullptr;
  freeCallbacks_.push_back(slot);
}

void TweenManager::compact() {
  std::size_t k = 0;
  for (std::size_t i = 0; i < tweens_.size(); ++i) {
    if (tweens_[i].flags & kDead) continue;
    if (k != i) {
      tweens_[k] = tweens_[i];
      info_[k] = info_[i];
    }
    ++k;
  }
  tweens_.resize(k);
  info_.resize(k);
}

void TweenManager::update(float dt) {
  const auto frame = static_cast<std::uint32_t>(frame_.frame());
  // Tweens that callbacks start below are past the end of this pass; they move next frame.
  const std::size_t n = tweens_.size();
  bool anyDead = false;
  Tween* const ts = tweens_.data();
  const double step = dt;
  for (std::size_t i = 0; i < n; ++i) {
    Tween& t = ts[i];
    // The transforms are scattered over the heap: ask for one a few tweens ahead.
    __builtin_prefetch(ts[i + 8 < n ? i + 8 : i].tr, 1);
    if (t.flags != 0) [[unlikely]] {
      if (t.flags & (kDead | kPaused | kHeld)) continue;
      if (t.flags & kFresh) {
        if (info_[i].createdFrame == frame) continue;
        t.flags &= static_cast<std::uint8_t>(~kFresh);
      }
    }
    t.elapsed += step;
    const double local = t.elapsed - t.delay;
    if (t.flags == 0 && local < t.limit) [[likely]] {
      // Inside the play the last full pass cached: the same sums as advance(), no floor.
      const double at = local < kEps ? 0.0 : local;
      const double into = at - t.playStart;
      const double perSecond = t.perSecond;
      const float frac = into < kEps ? 0.0f : static_cast<float>(std::min(into * perSecond, 1.0));
      const float a = t.flip ? 1 - frac : frac;
      // a is within [0, 1]: these three give exact ends without ease()'s clamps.
      float e;
      switch (t.ease) {
        case Ease::OutQuad: e = a * (2 - a); break;
        case Ease::Linear: e = a; break;
        case Ease::InQuad: e = a * a; break;
        default: e = snack::ease(t.ease, a); break;
      }
      write(t, t.from + t.change * (t.base + e));
      continue;
    }
    if (local < -kEps) continue;
    Info& c = info_[i];
    if (t.flags & kUnstarted) begin(t, c);
    // Within rounding of the delay's end it shows the start value, not a hair past it.
    if (!advance(t, c, local < kEps ? 0.0 : local)) continue;
    t.flags |= kDead;
    anyDead = true;
    // An endless tween ends only when it is dropped: its callback never runs.
    if (c.callback != 0 && c.loops >= 0) dueCallbacks_.push_back(std::move(callbacks_[c.callback - 1]));
    releaseCallback(c);
  }
  if (anyDead) compact();
  if (dueCallbacks_.empty()) return;
  // Every value of the frame is set; callbacks may start, pause or clear tweens freely now.
  for (std::size_t i = 0; i < dueCallbacks_.size(); ++i) frame_.guard([&] { dueCallbacks_[i](); });
  dueCallbacks_.clear();
}

void TweenManager::pauseAll() {
  for (Tween& t : tweens_) t.flags |= kPaused;
}

void TweenManager::playAllForward() {
  for (Tween& t : tweens_) t.flags &= static_cast<std::uint8_t>(~kPaused);
}

void TweenManager::hold() {
  // A dropped tween's target may be gone already: only live tweens are asked about theirs.
  for (std::size_t i = 0; i < tweens_.size(); ++i)
    if (!(tweens_[i].flags & kDead) && info_[i].target && info_[i].target->held()) tweens_[i].flags |= kHeld;
}

void TweenManager::releaseHold() {
  for (Tween& t : tweens_) t.flags &= static_cast<std::uint8_t>(~kHeld);
}

void TweenManager::pause(const GameObject& target) {
  for (std::size_t i = 0; i < tweens_.size(); ++i)
    if (info_[i].target == &target) tweens_[i].flags |= kPaused;
}

void TweenManager::dropTargets(const std::unordered_set<const GameObject*>& dying) {
  if (dying.empty()) return;
  bool any = false;
  for (std::size_t i = 0; i < tweens_.size(); ++i) {
    if ((tweens_[i].flags & kDead) || dying.count(info_[i].target) == 0) continue;
    tweens_[i].flags |= kDead;
    any = true;
    releaseCallback(info_[i]);
  }
  if (any) compact();
}

void TweenManager::clear() {
  // The callbacks go last: destroying one may release a behaviour.
  std::vector<std::function<void()>> gone = std::move(callbacks_);
  callbacks_.clear();
  freeCallbacks_.clear();
  tweens_.clear();
  info_.clear();
}

std::size_t TweenManager::count() const {
  return static_cast<std::size_t>(
      std::count_if(tweens_.begin(), tweens_.end(), [](const Tween& t) { return !(t.flags & kDead); }));
}

std::size_t TweenManager::countOf(const GameObject& target) const {
  std::size_t k = 0;
  for (std::size_t i = 0; i < tweens_.size(); ++i)
    if (!(tweens_[i].flags & kDead) && info_[i].target == &target) ++k;
  return k;
}

}  // namespace snack
