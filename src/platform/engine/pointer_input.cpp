// Pointer input and the back key: the camera's screen-to-world mapping, which object a press
// takes (by the draw list's stacking rule), and who hears the press, drag and release.
#include <algorithm>
#include <cmath>

#include "platform/engine/draw_list.hpp"
#include "platform/engine/engine.hpp"

namespace snack {

float Camera::pixelsPerUnitFor(int w, int h) {
  // A zero-sized target (a minimised window) is treated as one pixel, never a division by zero.
  return std::min(static_cast<float>(std::max(1, w)) / (2 * kDesignHalfWidth),
                  static_cast<float>(std::max(1, h)) / (2 * kDesignHalfHeight));
}

Camera::View Camera::viewFor(int w, int h) {
  w = std::max(1, w);
  h = std::max(1, h);
  const float ppu = pixelsPerUnitFor(w, h);
  // Whole pixels, so the renderer's view and the hit test's agree to the pixel; rounded down,
  // so the view never shows past the stage.
  const int vw = std::clamp(static_cast<int>(std::floor(2 * kStageHalfWidth * ppu + 1e-3f)), 1, w);
  const int vh = std::clamp(static_cast<int>(std::floor(2 * kStageHalfHeight * ppu + 1e-3f)), 1, h);
  return {{(w - vw) / 2, (h - vh) / 2, vw, vh}, ppu};
}

ViewExtents Camera::extentsFor(int w, int h) {
  const View v = viewFor(w, h);
  return {static_cast<float>(v.rect.w) / (2 * v.ppu), static_cast<float>(v.rect.h) / (2 * v.ppu)};
}

Vec3 Camera::screenToWorld(Vec3 s) const {
  const View v = view();
  return {position.x + (s.x - static_cast<float>(v.rect.x) - static_cast<float>(v.rect.w) * 0.5f) / v.ppu,
          position.y - (s.y - static_cast<float>(v.rect.y) - static_cast<float>(v.rect.h) * 0.5f) / v.ppu, s.z};
}

Vec3 Camera::worldToScreen(Vec3 w) const {
  const View v = view();
  return {(w.x - position.x) * v.ppu + static_cast<float>(v.rect.x) + static_cast<float>(v.rect.w) * 0.5f,
          -(w.y - position.y) * v.ppu + static_cast<float>(v.rect.y) + static_cast<float>(v.rect.h) * 0.5f, 0};
}

void Engine::dispatchInput() {
  backWasHeld_ = backHeld_;
  backKeyDown_ = input_.backDown;
  if (!backKeyDown_) backStaleHold_ = false;
  backHeld_ = backKeyDown_ && !backStaleHold_;
  const bool down = input_.pointerDown;
  const Vec3 world = pointerWorld();

  auto deliver = [&](void (Behaviour::*fn)()) {
    for (auto& w : pressBehaviours_) {
      auto b = w.lock();
      // A behaviour removed in an earlier frame, or whose object is gone, gets nothing.
      if (!b || b->removed() || !b->owner() || b->owner()->destroyed()) continue;
      if (!b->enabled()) continue;
      guard([&] { ((*b).*fn)(); });
    }
  };

  // Another finger took the press over: the old press ends as a lift (on nothing: it held
  // nothing), the new one starts as a press in this frame.
  if (down && wasDown_ && input_.touch != lastTouch_) {
    deliver(&Behaviour::release);
    endPress();
    wasDown_ = false;
  }
  lastTouch_ = input_.touch;
  if (down && !wasDown_) {
    endPress();
    // A press in the frame around the stage is no press at all: nothing takes it, so its
    // drag and release reach no one either.
    if (GameObject* hit = camera_.inFrame(input_.pointer) ? nullptr : hitTest(world)) {
      pressTarget_ = hit;
      for (const auto& c : hit->components())
        if (auto b = std::dynamic_pointer_cast<Behaviour>(c))
          if (!b->removed()) pressBehaviours_.push_back(b);
      deliver(&Behaviour::press);
    }
  } else if (down && wasDown_) {
    deliver(&Behaviour::drag);
  } else if (!down && wasDown_) {
    deliver(&Behaviour::release);
    if (GameObject* target = pressTarget_.get()) {
      // A button fires when the finger is lifted on it.
      if (auto* btn = target->tryGet<ToolkitButton>())
        if (btn->enabled() && target->activeInHierarchy()) {
          auto* col = target->tryGet<BoxCollider>();
          if (!col || col->contains(world)) {
            btn->playTap();
            call(btn->onTap);
          }
        }
    }
    endPress();
  }
  wasDown_ = down;
}

void Engine::endPress() {
  pressBehaviours_.clear();
  pressTarget_ = {};
  lifter_.reset();
}

void Engine::liftWhileHeld(const Behaviour& by, float height) {
  if (by.owner() != pressTarget_.get()) return;  // only what the press holds
  lifter_ = by.weak_from_this();
  liftHeight_ = height;
}

const GameObject* Engine::lifted(float& height) const {
  auto by = lifter_.lock();
  GameObject* held = pressTarget_.get();
  if (!by || by->removed() || !held || by->owner() != held || held->destroyed()) return nullptr;
  height = liftHeight_;
  return held;
}

void Engine::shake(const GameObject& o) {
  endShakes();
  for (const Shake& k : shakes_)
    if (k.object.get() == &o) return;
  shakes_.push_back({&o, time_});
}

void Engine::endShakes() {
  std::erase_if(shakes_, [&](const Shake& k) { return !k.object.get() || time_ - k.start >= kShakeSeconds; });
}

float Engine::shakeOffset(const GameObject& o) const {
  float x = 0;
  for (const Shake& k : shakes_) {
    const GameObject* s = k.object.get();
    const double t = time_ - k.start;
    if (!s || t >= kShakeSeconds || !o.isWithin(s)) continue;
    // Three swings side to side, each smaller than the one before.
    constexpr double kPi = 3.14159265358979323846;
    x += kShakeWidth * static_cast<float>(std::sin(2 * kPi * 3 * t / kShakeSeconds) * (1 - t / kShakeSeconds));
  }
  return x;
}

bool Engine::takesOver(Vec3 screen) const {
  if (!wasDown_ || pressTarget_.get() || camera_.inFrame(screen)) return false;
  return hitTest(camera_.screenToWorld({screen.x, screen.y, 0})) != nullptr;
}

GameObject* Engine::hitTest(Vec3 world) const {
  // The press takes what is drawn on top there: the draw list's own stacking rule. With a
  // modal panel up only it and its children can; else nothing of a held scene can.
  const GameObject* panel = modal();
  GameObject* best = nullptr;
  DrawRank bestRank;
  for (auto& o : objects_) {
    if (o->destroyed() || !o->activeInHierarchy()) continue;
    if (panel ? !o->isWithin(panel) : o->held()) continue;
    auto* col = o->tryGet<BoxCollider>();
    if (!col || col->removed() || !col->contains(world)) continue;
    const DrawRank rank = touchRank(*o);
    if (!best || drawsOver(rank, bestRank)) {
      best = o.get();
      bestRank = rank;
    }
  }
  return best;
}

}  // namespace snack
