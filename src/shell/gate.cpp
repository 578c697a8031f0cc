#include "shell/gate.hpp"

#include <cmath>
#include <cstdio>
#include <map>
#include <vector>
#include <utility>

namespace snack {

namespace {
// Products of two digits only: a one-digit answer would be a one-in-ten guess.
constexpr int kSmallestProduct = 10;
}  // namespace

std::string Gate::question(const Texts& texts, int a, int b) {
  const std::string wa = texts.say("number." + std::to_string(a)), wb = texts.say("number." + std::to_string(b));
  return texts.say("gate.question", {{"a", wa}, {"b", wb}});
}

void Gate::ask(Engine& e, std::function<void()> then) {
  if (!e.settings().grownUpsGate) {
    then();
    return;
  }
  Gate& gate = e.findBehaviour<Gate>("Gate");
  if (gate.grownUpHere_) {
    then();
    return;
  }
  gate.open(std::move(then));
}

void Gate::trustGrownUp(Engine& e, bool here) {
  // The corner closing in a scene that lost its gate has nothing to undo.
  try {
    e.findBehaviour<Gate>("Gate").grownUpHere_ = here;
  } catch (const MissingObject&) {
  }
}

void Gate::openPage(Engine& e, std::string url, std::function<void()> after) {
  ask(e, [&e, url = std::move(url), after = std::move(after)] {
    e.browser().open(url);
    if (after) after();
  });
}

// The panel waits inactive, so its look-ups include inactive objects.
GameObject& Gate::part(const char* name) const {
  GameObject* o = engine().tryFindAny(name);
  if (!o) throw MissingObject("no object named \"" + std::string(name) + "\" (the grown-ups' gate)");
  return *o;
}

bool Gate::isOpen() const {
  const GameObject* p = engine().tryFindAny(kPanel);
  return p && p->activeSelf();
}

bool Gate::resting() const { return restUntil_ >= 0; }

TextMesh& Gate::text(const char* name) const { return part(name).get<TextMesh>(); }

void Gate::open(std::function<void()> then) {
  Engine& e = engine();
  GameObject& gate = part(kPanel);
  // Every part is found before anything changes: a gate missing one stays closed.
  text(kQuestion);
  text(kEntry);
  for (const char* k : kKeys) text(k);
  part(kClear);
  part(kRest);
  for (const char* d : kRestDots) part(d);
  if (!placesRead_) {
    for (std::size_t d = 0; d < kKeys.size(); ++d) places_[d] = part(kKeys[d]).transform().localPosition();
    placesRead_ = true;
  }

  then_ = std::move(then);
  if (resting())
    showRest(true);
  else
    ask();
  gate.setActive(true);
  e.pushModal(gate);  // up, it alone answers: over a dialog or a pause panel too
}

// A new question, the digits in new places, nothing typed.
void Gate::ask() {
  // Each product as often as any other (12 and 24 have four ways, 49 one), so no number
  // typed blindly is right more often than another.
  static const auto kWays = [] {
    std::map<int, std::vector<std::pair<int, int>>> ways;
    for (int a = 2; a <= 9; ++a)
      for (int b = 2; b <= 9; ++b)
        if (a * b >= kSmallestProduct) ways[a * b].emplace_back(a, b);
    return std::vector<std::pair<int, std::vector<std::pair<int, int>>>>(ways.begin(), ways.end());
  }();
  Random& r = engine().random();
  const auto& [product, pairs] = kWays[static_cast<std::size_t>(r.range(0, static_cast<int>(kWays.size())))];
  const auto [a, b] = pairs[static_cast<std::size_t>(r.range(0, static_cast<int>(pairs.size())))];
  product_ = product;
  text(kQuestion).setText(question(engine().texts(), a, b));
  layOutKeys();
  clear();
  showRest(false);
  if (engine().tracing("gate")) traceQuestion();
}

// With --trace gate: the question and where each key now sits (world units), so a script or a
// page's test can read it as a grown-up would and answer on the keypad.
void Gate::traceQuestion() const {
  std::string line = "gate " + text(kQuestion).text() + " | keys";
  for (std::size_t d = 0; d < kKeys.size(); ++d) {
    const Vec3 p = part(kKeys[d]).position();
    char place[48];
    std::snprintf(place, sizeof place, " %zu@%.2f,%.2f", d, static_cast<double>(p.x), static_cast<double>(p.y));
    line += place;
  }
  engine().trace("gate", line);
}

void Gate::layOutKeys() {
  std::array<std::size_t, 10> place{};
  for (std::size_t i = 0; i < place.size(); ++i) place[i] = i;
  Random& r = engine().random();
  for (std::size_t i = place.size() - 1; i > 0; --i)
    std::swap(place[i], place[static_cast<std::size_t>(r.range(0, static_cast<int>(i) + 1))]);
  for (std::size_t d = 0; d < kKeys.size(); ++d) {
    GameObject& k = part(kKeys[d]);
    k.transform().setLocalPosition(places_[place[d]]);
    k.get<TextMesh>().setText(std::to_string(d));
  }
}

// Resting, the keys, the question and the typed digits give way to the timer.
void Gate::showRest(bool on) {
  for (const char* k : kKeys) part(k).setActive(!on);
  part(kClear).setActive(!on);
  part(kEntry).setActive(!on);
  part(kQuestion).setActive(!on);
  part(kRest).setActive(on);
  if (on) update();
}

void Gate::key(int digit) {
  if (!isOpen() || resting() || digit < 0 || digit > 9) return;
  typed_ += static_cast<char>('0' + digit);
  text(kEntry).setText(typed_);
  if (typed_.size() < std::to_string(product_).size()) return;
  if (typed_ != std::to_string(product_)) {
    wrong();
    return;
  }
  wrongInARow_ = 0;
  std::function<void()> then = std::exchange(then_, nullptr);
  close();
  if (then) then();
}

void Gate::wrong() {
  clear();
  // The sound waits beside the panel, not in it: found and played whether the panel shows.
  if (GameObject* sound = engine().tryFindAny(kWrongSound))
    if (SoundSource* s = sound->tryGet<SoundSource>()) s->play();
  if (++wrongInARow_ >= kWrongBeforeRest) {
    wrongInARow_ = 0;
    restUntil_ = engine().time() + kRestSeconds;
    showRest(true);
    return;
  }
  ask();
}

void Gate::clear() {
  typed_.clear();
  text(kEntry).setText("");
}

void Gate::close() {
  then_ = nullptr;
  typed_.clear();
  GameObject& panel = part(kPanel);
  panel.setActive(false);
  engine().popModal(panel);
}

// The rest counts down on game time whether the panel shows: closing and opening again does
// not cut it short. Its dots go out one a second, clockwise from the top.
void Gate::update() {
  if (!resting()) return;
  // As a timed wait: over in the frame at the rest's start + 10 s.
  const double left = restUntil_ - engine().time();
  if (left <= 1e-6) {
    restUntil_ = -1;
    if (isOpen()) ask();
    return;
  }
  if (!isOpen()) return;
  const auto lit = static_cast<std::size_t>(std::ceil(left * kRestDots.size() / kRestSeconds - 1e-9));
  for (std::size_t i = 0; i < kRestDots.size(); ++i) part(kRestDots[i]).setActive(i + lit >= kRestDots.size());
}

void registerGate(BehaviourRegistry& registry) {
  registry.add<Gate>("Gate").op("key", &Gate::key).op("clear", &Gate::clear).op("close", &Gate::close);
}

}  // namespace snack
