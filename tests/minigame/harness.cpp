#include "minigame/harness.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "minigame/catch.hpp"
#include "platform/scene/scene.hpp"
#include "shell/game_manager.hpp"

namespace snack::test {

namespace {

// The ad manager as the loading screen brings it: sequence 1 is the rewarded video.
constexpr const char* kAdsScene = R"({ "objects": [
  { "name": "AdManager", "behaviours": [ { "type": "AdManager", "fields": { "adSequences": [
      { "adSequence": ["NIMBOADS"], "failOver": "EMPTY", "skipFirst": true },
      { "adSequence": ["NIMBOADSREWARDEDVIDEO"], "failOver": "EMPTY", "skipFirst": false } ] } } ] } ] })";

SceneData stub(const std::string& name) {
  SceneData s;
  s.name = name;
  s.file = name + ".json";
  return s;
}

// Six significant digits hide float noise: -2.81f prints as -2.81.
std::string number(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", static_cast<double>(v));
  return buf;
}

}  // namespace

bool isItem(const GameObject& o) {
  if (!o.activeInHierarchy()) return false;
  if (o.tag() != "toy" && o.tag() != "ghose") return false;
  const std::string& n = o.name();
  static const std::string suffix = " (Clone)";
  // The size test must come first: for a shorter name the unsigned subtraction would wrap and
  // compare() would throw. It also rejects a name that is nothing but the suffix.
  return n.size() > suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Tries a short list of candidates instead of searching the strip: both ends, and the two points
// exactly keepAway from each threat, clamped to the strip. With want 0.25, one threat at 0.5 and
// keepAway 1.25, the points are -0.75 and 1.75; both keep the margin, and -0.75 is nearer, so it
// is returned.
float placeAwayFrom(float want, const std::vector<float>& threats, float keepAway) {
  auto clampX = [](float x) { return std::clamp(x, drage_basket::kMinX, drage_basket::kMaxX); };
  auto clearance = [&](float x) {
    // With no threats this large start value stands, so want is returned unchanged.
    float m = 1e9f;
    for (float g : threats) m = std::min(m, std::abs(x - g));
    return m;
  };
  if (clearance(want) >= keepAway) return want;
  // The nearest place to the toy that keeps the margin; where none does, the farthest away.
  std::vector<float> places{drage_basket::kMinX, drage_basket::kMaxX};
  for (float g : threats) {
    places.push_back(clampX(g - keepAway));
    places.push_back(clampX(g + keepAway));
  }
  std::optional<float> best;
  for (float c : places)
    if (clearance(c) >= keepAway && (!best || std::abs(c - want) < std::abs(*best - want))) best = c;
  if (best) return *best;
  // No candidate keeps the margin. The comparison is strict, so on a tie the earlier candidate
  // wins, beginning with the left end.
  float away = places.front();
  for (float c : places)
    if (clearance(c) > clearance(away)) away = c;
  return away;
}

// The engine reference is bound from h, so h has to stay declared before e in the class.
MiniGameHarness::MiniGameHarness(AdMode ads) : h({}, ads), e(h.engine()) {}

void MiniGameHarness::load(int stage, std::uint64_t seed) {
  GameManager::Instance().Sceconds = stage;
  SceneLoader loader(h.registry(), h.assets());
  SceneCatalogue cat;
  cat.add(loader.parseText(kAdsScene, "Ads", "Ads.json"));
  cat.add(loader.loadFile(SNACK_SOURCE_DIR "/assets/scenes/MiniGame.json"));
  for (const char* name : {"Loading1", "Scene1", "Scene2", "Scene3", "Scene4", "Scene5"}) cat.add(stub(name));
  e.setCatalogue(std::move(cat));
  e.random().seed(seed);
  // The ad manager keeps itself alive from the scene that brought it, where it also started.
  e.loadSceneNow("Ads");
  h.frame();
  e.loadSceneNow("MiniGame");
  h.clearLog();
}

void MiniGameHarness::startPlay(int stage, std::uint64_t seed) {
  load(stage, seed);
  h.frame();
  h.tap("Ok");
}

std::vector<GameObject*> MiniGameHarness::items() const {
  std::vector<GameObject*> out;
  for (GameObject* o : e.objects())
    if (isItem(*o)) out.push_back(o);
  return out;
}

GameObject& MiniGameHarness::dropIntoBasket(const std::string& name) {
  GameObject& item = e.clone(h.obj(name));
  const GameObject& catcher = e.find("colider");
  const Vec3 c = catcher.position();
  const float top = catcher.get<BoxCollider>().size().y * 0.5f;
  const float half = item.get<BoxCollider>().size().y * 0.5f;
  // Its bottom a little inside the catching body's top: they touch in the next step.
  item.transform().setLocalPosition({c.x, c.y + top + half - 0.05f, 0});
  // Activated last, once it is in place, so it does not become active at the template's position.
  item.setActive(true);
  return item;
}

// --- SimPlayer ---------------------------------------------------------------------------

void SimPlayer::step(Input in) {
  InputState& input = e_.input();
  input.pointer = e_.camera().worldToScreen(in.at);
  // The finger is down for TapOk, Press, Move and Hold; a new kind of input counts as down unless
  // it is excluded here.
  input.pointerDown = in.kind != Input::Idle && in.kind != Input::TapRelease;
  finger_ = in.at;
  inputs_.push_back(in);
  e_.step(kBinaryFrame);
}

void SimPlayer::idle(int frames) {
  for (int i = 0; i < frames; ++i) step({Input::Idle, finger_});
}

void SimPlayer::begin() {
  Vec3 ok = e_.find("Ok").position();
  ok.z = 0;
  step({Input::TapOk, ok});
  step({Input::TapRelease, ok});
  Vec3 b = e_.find("basket").position();
  // Pressing the exact centre leaves no offset between finger and basket, so a target x for the
  // basket is also the finger's x.
  b.z = 0;
  step({Input::Press, b});
}

// Aims at the lowest toy still catchable, or stays where the basket is when there is none, then
// lets the ghosts that arrive first push that aim aside. Ghosts level with or above the toy are
// left for a later decision.
float SimPlayer::decide() const {
  const GameObject& basket = e_.find("basket");
  const float bottom = e_.find("colider").position().y - 0.25f;
  constexpr float half = 0.35f;
  const GameObject* toy = nullptr;
  std::vector<const GameObject*> ghosts;
  for (GameObject* o : e_.objects()) {
    if (!isItem(*o) || o->position().y + half < bottom) continue;  // gone past
    if (o->tag() == "toy") {
      if (!toy || o->position().y < toy->position().y) toy = o;
    } else {
      ghosts.push_back(o);
    }
  }
  auto clampX = [](float x) { return std::clamp(x, drage_basket::kMinX, drage_basket::kMaxX); };
  const float want = clampX(toy ? toy->position().x : basket.position().x);
  // Ghosts that come before that toy (or soon, with no toy about) must miss the catcher.
  std::vector<float> threats;
  const float horizon = toy ? toy->position().y : bottom + 5;
  for (const GameObject* g : ghosts)
    if (g->position().y < horizon) threats.push_back(g->position().x);
  return placeAwayFrom(want, threats, kKeepAway);
}

void SimPlayer::frame() {
  // Decides on the first call and then once every every_ calls, resting in between.
  if (count_++ % every_ != 0) {
    step({Input::Hold, finger_});
    return;
  }
  const float want = decide();
  // The allowance covers the resting frames too: at speed 3 with a decision every 4 frames, one
  // move may go 0.2 units.
  const float most = speed_ * kBinaryFrame * static_cast<float>(every_);
  Vec3 to = finger_;
  to.x += std::clamp(want - finger_.x, -most, most);
  // On a grid of a thousandth, so a script written from the play says exactly where it went.
  to.x = std::round(to.x * 1000.0f) / 1000.0f;
  // A move that rounds to no change is logged as a hold, so the script folds it into a wait.
  step({to.x == finger_.x ? Input::Hold : Input::Move, to});
}

bool SimPlayer::play(double limit) {
  const int frames = static_cast<int>(std::lround(limit / static_cast<double>(kBinaryFrame)));
  auto shown = [&](const char* name) {
    const GameObject* o = e_.tryFindAny(name);
    return o && o->activeSelf();
  };
  // Stays -1 until a panel shows, then counts 90 frames down to 0, which ends the loop; the frame
  // limit can end it sooner.
  int after = -1;  // frames left once a panel is up: a coin still flying may pass the play
  for (int i = 0; i < frames && after != 0; ++i) {
    frame();
    if (after > 0) --after;
    if (after < 0 && (shown("Replay2") || shown("Adspanel1"))) after = 90;
  }
  return shown("Replay2");
}

// Merges runs of idle and held frames into one wait, written out just before the next action: 30
// such frames become "wait 0.5". Press and move frames add nothing to the wait.
std::vector<std::string> SimPlayer::script() const {
  std::vector<std::string> out;
  int waiting = 0;
  auto flush = [&] {
    if (waiting == 0) return;
    char buf[48];
    std::snprintf(buf, sizeof buf, "wait %.6g", waiting / 60.0);
    out.emplace_back(buf);
    waiting = 0;
  };
  for (std::size_t k = 0; k < inputs_.size(); ++k) {
    const Input& in = inputs_[k];
    switch (in.kind) {
      case Input::Idle:
      case Input::Hold:
        ++waiting;
        break;
      case Input::TapOk:
        flush();
        out.emplace_back("tap Ok");
        // Relies on a release being logged directly after each TapOk, as begin() does; any other
        // input there would be lost from the script.
        ++k;  // its release frame belongs to the tap
        break;
      case Input::TapRelease:
        ++waiting;
        break;
      case Input::Press:
        flush();
        out.push_back("press " + number(in.at.x) + " " + number(in.at.y));
        break;
      case Input::Move:
        flush();
        out.push_back("move " + number(in.at.x) + " " + number(in.at.y));
        break;
    }
  }
  // Writes the wait left over when the play ends on resting frames.
  flush();
  return out;
}

}  // namespace snack::test
