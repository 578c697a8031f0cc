#include "shell/idle_hint.hpp"

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "platform/core/ease.hpp"

namespace snack {

namespace {
// Frame times add up in floating point: a moment due "now" may read a hair later.
constexpr double kSlack = 1e-6;

// Not shrunk away: a drink not yet drunk, a finger not scaled out of sight.
bool hasSize(const GameObject& o) {
  const Vec3 s = o.transform().lossyScale();
  return s.x != 0 && s.y != 0;
}

Vec3 lerp(Vec3 a, Vec3 b, float k) { return a + (b - a) * k; }
float glide(float t) { return ease(Ease::InOutSine, std::min(1.0f, t / IdleHint::kGlide)); }
}  // namespace

Vec3 IdleHint::tipAt(float t, Vec3 from, Vec3 to, bool hold) {
  if (t < kRest) return from;
  t -= kRest;
  if (t < kGlide) return lerp(from, to, glide(t));
  t -= kGlide;
  if (hold) {
    // A hold shows "keep it here": the finger stays on the target and rocks side to side.
    const float phase = 2 * std::numbers::pi_v<float> * t / kWigglePeriod;
    return to + Vec3{kWiggleWidth * std::sin(phase), 0, 0};
  }
  if (t < kPause) return to;
  return lerp(to, from, glide(t - kPause));
}

void IdleHint::start() {
  nextAt_ = engine().time() + firstDelay;
  if (items.size() != targets.size()) {
    setEnabled(false);
    throw std::runtime_error("idle hint on \"" + gameObject().name() + "\": " + std::to_string(items.size()) +
                             " items but " + std::to_string(targets.size()) + " targets");
  }
  gameObject().get<SpriteRenderer>().setVisible(false);
}

int IdleHint::nextStep() const {
  for (std::size_t i = 0; i < items.size(); ++i) {
    const GameObject* item = items[i].get();
    // A step whose target went too has nowhere to point; one whose target's touch area is off
    // cannot be done now (a disc already lifted, a strip already cut, one not offered yet).
    const GameObject* target = targets[i].get();
    if (!item || !target) continue;
    if (const auto* area = target->tryGet<BoxCollider>(); area && !area->enabled()) continue;
    // A step with something to empty (a glass's drink) is done once that has shrunk away.
    if (i < empties.size()) {
      const GameObject* content = empties[i].get();
      if (content && hasSize(*content)) return static_cast<int>(i);
      continue;
    }
    for (const auto& c : item->components()) {
      if (c->type() != ComponentType::Behaviour || c->removed()) continue;
      if (static_cast<const Behaviour&>(*c).typeName() == doneWhenGone) return static_cast<int>(i);
    }
  }
  return -1;
}

bool IdleHint::onScreen(Vec3 world) const {
  // On the stage: what waits in the frame around it, or beyond the screen, is not shown yet.
  const Camera& cam = engine().camera();
  return cam.inView(cam.worldToScreen(world));
}

bool IdleHint::otherFingerShows() const {
  for (const ObjectField& f : quietWhile) {
    const GameObject* o = f.get();
    if (!o || !o->activeInHierarchy()) continue;
    const auto* sprite = o->tryGet<SpriteRenderer>();
    if (sprite && sprite->enabled() && sprite->visible() && hasSize(*o)) return true;
  }
  return false;
}

void IdleHint::hide() {
  if (step_ < 0) return;
  step_ = -1;
  gameObject().get<SpriteRenderer>().setVisible(false);
}

void IdleHint::update() {
  Engine& e = engine();
  const double now = e.time();
  if (e.input().pointerDown) {
    // A touch is the child at work: no hint now, and the wait starts over from the lift.
    hide();
    touched_ = true;
    return;
  }
  if (touched_) {
    touched_ = false;
    nextAt_ = now + firstDelay;
  }
  if (step_ >= 0) {
    const auto t = static_cast<float>(now - shownAt_);
    if (t < kShowing - kSlack && nextStep() == step_) {
      const std::size_t s = static_cast<std::size_t>(step_);
      bool hold = false;
      for (const auto& h : holds) hold = hold || (h.get() && h.get() == items[s].get());
      gameObject().setPosition(tipAt(t, items[s]->position(), targets[s]->position(), hold) - tip);
      return;
    }
    hide();
  }
  if (now + kSlack < nextAt_) return;
  if (otherFingerShows()) return;  // shown as soon as that finger has gone
  const int s = nextStep();
  if (s < 0 || !onScreen(items[static_cast<std::size_t>(s)]->position())) return;
  step_ = s;
  shownAt_ = now;
  nextAt_ = now + every;
  gameObject().setPosition(items[static_cast<std::size_t>(s)]->position() - tip);
  gameObject().get<SpriteRenderer>().setVisible(true);
}

void registerIdleHint(BehaviourRegistry& registry) {
  registry.add<IdleHint>("IdleHint")
      .field("items", &IdleHint::items)
      .field("targets", &IdleHint::targets)
      .field("holds", &IdleHint::holds)
      .field("quietWhile", &IdleHint::quietWhile)
      .field("empties", &IdleHint::empties)
      .field("doneWhenGone", &IdleHint::doneWhenGone)
      .field("firstDelay", &IdleHint::firstDelay)
      .field("every", &IdleHint::every)
      .field("tip", &IdleHint::tip);
}

}  // namespace snack
