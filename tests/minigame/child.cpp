#include "minigame/child.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "minigame/catch.hpp"

namespace snack::test {

namespace {

float halfHeight(const GameObject& o) {
  const BoxCollider* c = o.tryGet<BoxCollider>();
  return c ? c->size().y * 0.5f : 0.35f;
}

bool shown(const Engine& e, const char* name) {
  const GameObject* o = e.tryFindAny(name);
  return o && o->activeSelf();
}

}  // namespace

SimChild::SimChild(Engine& e, std::uint64_t seed, ChildProfile profile)
    : e_(e),
      profile_(profile),
      delayFrames_(static_cast<int>(profile.reaction / kBinaryFrame + 0.5f)),
      rng_(seed * 0x9E3779B97F4A7C15ull + 1) {}

float SimChild::uniform(float lo, float hi) {
  // The top 53 bits fill a double's mantissa, giving a value from 0 up to but not including 1.
  const double u = static_cast<double>(rng_() >> 11) * 0x1.0p-53;
  return lo + static_cast<float>(u) * (hi - lo);
}

void SimChild::step(bool down, Vec3 at) {
  InputState& input = e_.input();
  input.pointer = e_.camera().worldToScreen(at);
  input.pointerDown = down;
  finger_ = at;
  e_.step(kBinaryFrame);
  look();
}

void SimChild::look() {
  std::vector<Seen> now;
  for (GameObject* o : e_.objects()) {
    if (!isItem(*o)) continue;
    const Vec3 p = o->position();
    now.push_back({o->serial(), p.x, p.y, halfHeight(*o), o->tag() == "ghose"});
  }
  seen_.push_back(std::move(now));
  while (seen_.size() > static_cast<std::size_t>(delayFrames_) + 1) seen_.pop_front();
}

void SimChild::idle(int frames) {
  for (int i = 0; i < frames; ++i) step(false, finger_);
}

void SimChild::begin() {
  Vec3 ok = e_.find("Ok").position();
  ok.z = 0;
  step(true, ok);
  step(false, ok);
  Vec3 b = e_.find("basket").position();
  b.z = 0;
  step(true, b);
}

float SimChild::decide() {
  const GameObject& basket = e_.find("basket");
  const GameObject& catcher = e_.find("colider");
  const float catcherHalf = catcher.get<BoxCollider>().size().x * 0.5f;
  const float bottom = catcher.position().y - catcher.get<BoxCollider>().size().y * 0.5f;
  auto clampX = [](float x) { return std::clamp(x, drage_basket::kMinX, drage_basket::kMaxX); };
  // What the eyes took in a reaction time ago.
  if (seen_.size() <= static_cast<std::size_t>(delayFrames_)) return basket.position().x;
  const std::vector<Seen>& view = seen_.front();

  const Seen* toy = nullptr;
  std::vector<const Seen*> ghosts;
  for (const Seen& s : view) {
    if (s.y - s.half > kTop || s.y + s.half < bottom) continue;  // not in sight yet, or gone past
    if (!s.ghost) {
      if (!toy || s.y < toy->y) toy = &s;
      continue;
    }
    auto [it, fresh] = dodges_.try_emplace(s.serial, false);
    if (fresh) it->second = uniform(0, 1) < static_cast<float>(profile_.dodgeChance);
    if (it->second) ghosts.push_back(&s);
  }
  float want = basket.position().x;
  if (toy) {
    auto [it, fresh] = misjudge_.try_emplace(toy->serial, 0.0f);
    if (fresh) it->second = uniform(-profile_.misjudge, profile_.misjudge);
    want = clampX(toy->x + it->second);
  }
  // The ghosts it means to avoid that come before that toy must miss the catcher.
  const float horizon = toy ? toy->y : bottom + 5;
  std::vector<float> threats;
  for (const Seen* g : ghosts)
    if (g->y < horizon) threats.push_back(g->x);
  if (threats.empty()) return want;
  return placeAwayFrom(want, threats, catcherHalf + ghosts.front()->half + 0.1f);
}

SimChild::Outcome SimChild::play(double limit) {
  const int frames = static_cast<int>(std::lround(limit / static_cast<double>(kBinaryFrame)));
  int after = -1;  // frames left once a panel is up: a coin still flying may pass the play
  bool ghost = false;
  int lifted = 0;  // frames the finger stays off the screen
  const double liftChance = profile_.liftsPerSecond * kBinaryFrame;
  const int liftFrames = static_cast<int>(profile_.liftSeconds / kBinaryFrame + 0.5f);
  for (int i = 0; i < frames && after != 0; ++i) {
    if (lifted > 0) {
      // Off the screen; coming back, the finger lands on the basket where it now stands.
      if (--lifted == 0) {
        Vec3 b = e_.find("basket").position();
        b.z = 0;
        step(true, b);
      } else {
        step(false, finger_);
      }
      continue;
    }
    if (after < 0 && liftChance > 0 && uniform(0, 1) < static_cast<float>(liftChance)) {
      lifted = std::max(1, liftFrames);
      step(false, finger_);
      continue;
    }
    const float most = profile_.speed * kBinaryFrame;
    Vec3 to = finger_;
    to.x += std::clamp(decide() - finger_.x, -most, most);
    step(true, to);
    if (after > 0) --after;
    if (after < 0 && (shown(e_, "Replay2") || shown(e_, "Adspanel1"))) {
      after = 90;
      // The clock had time left: the play ended on a ghost, not on the clock.
      ghost = shown(e_, "Adspanel1") && (minigame::timer > 0 || minigame::mints > 0);
    }
  }
  Outcome out;
  out.passed = shown(e_, "Replay2");
  out.coins = std::atoi(e_.find("text").get<TextMesh>().text().c_str());
  out.caughtGhost = ghost && !out.passed;
  return out;
}

SimChild::Outcome childPlays(int stage, std::uint64_t seed, ChildProfile profile) {
  MiniGameHarness g;
  g.load(stage, seed);
  SimChild child(g.e, seed, profile);
  child.idle(30);
  child.begin();
  return child.play(stageLimit(stage));
}

}  // namespace snack::test
