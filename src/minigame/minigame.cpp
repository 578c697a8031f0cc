#include "minigame/minigame.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "ads/ad_manager.hpp"
#include "minigame/catch.hpp"
#include "shell/game_manager.hpp"
#include "shell/play_order.hpp"
#include "shell/rest.hpp"

namespace snack {

std::weak_ptr<minigame> minigame::instance_;
float minigame::timer = 0;
int minigame::mints = 0;

namespace {

int stage() { return GameManager::Instance().Sceconds; }

// The minute text: "0", the minutes, ":" ("01:").
// Built by appending: `"0" + std::to_string(...)` trips a false -Wrestrict in GCC 12 at -O3.
std::string minuteText(int minutes) {
  std::string text = std::to_string(minutes);
  text.insert(text.begin(), '0');
  text += ':';
  return text;
}

TextMesh& text(Engine& e, const char* name) { return e.find(name).get<TextMesh>(); }

// An object of the scene by name, shown or hidden.
GameObject& anyNamed(Engine& e, const char* name) {
  GameObject* o = e.tryFindAny(name);
  if (!o) throw MissingObject(std::string("no object named \"") + name + "\" in the scene");
  return *o;
}

// A float as the debug log shows it: up to seven significant digits ("-0.01666665").
std::string floatText(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(v));
  return buf;
}

// Where the falling items appear: above the top of the screen, across the design area's width
// with the whole item inside it, so every item is seen and can be reached on any screen.
constexpr float kSpawnY = 10.08f;
constexpr float kSpawnMinX = -2.45f, kSpawnMaxX = 2.45f;

}  // namespace

// The way back is the play order's: to the station before this stage.
minigame::minigame() : BehaviourOf(NavTable{}) {}

void minigame::resetClassState() {
  timer = 0;
  mints = 0;
  coinmove::j = 0;
  instance_.reset();
}

minigame* minigame::instance() {
  auto m = instance_.lock();
  // A registration reads as empty once its object has been destroyed.
  if (!m || !m->owner() || m->owner()->destroyed()) return nullptr;
  return m.get();
}

void minigame::created() {
  if (!instance()) instance_ = std::static_pointer_cast<minigame>(shared_from_this());
}

std::string minigame::clockText(float seconds) {
  // The default rounding mode rounds a tie to the even neighbour (38.5 shows "38").
  return std::to_string(static_cast<long>(std::nearbyint(seconds)));
}

namespace {

// A clock of seconds runs out once: below the target then, the play fails. A clock with
// minutes fails only when its last minute is over.
constexpr minigame::Stage kStages[] = {
    {.number = 1, .seconds = 40, .minutes = 0, .target = 15, .note = &minigame::Note},
    {.number = 2, .seconds = 75, .minutes = 0, .target = 30, .note = &minigame::Note2},
    {.number = 3, .seconds = 70, .minutes = 1, .target = 45, .note = &minigame::Note3},
};

}  // namespace

std::span<const minigame::Stage> minigame::stages() { return kStages; }

const minigame::Stage* minigame::stageOf(int number) {
  for (const Stage& s : kStages)
    if (s.number == number) return &s;
  return nullptr;
}

int minigame::target(int s) {
  const Stage* st = stageOf(s);
  return st ? st->target : 0;
}

void minigame::start() {
  if (!instance()) instance_ = std::static_pointer_cast<minigame>(shared_from_this());
  Engine& e = engine();
  e.log(std::to_string(stage()));
  coinmove::j = 0;
  const Stage* st = stageOf(stage());
  if (!st) return;  // no such stage: nothing is set up
  timer = st->seconds;
  // A stage without minutes leaves the class-wide minute count as it was.
  if (st->minutes > 0) {
    mints = st->minutes;
    text(e, "mint").setText(minuteText(mints));
  }
  text(e, "tm").setText(clockText(timer));
  (this->*st->note)->setActive(true);
}

int minigame::readCounter() {
  const std::string& s = text(engine(), "text").text();
  // Read as a whole number; blanks around it are allowed, anything else is a broken counter.
  const auto first = s.find_first_not_of(" \t");
  const auto last = s.find_last_not_of(" \t");
  int v = 0;
  if (first != std::string::npos) {
    const char* b = s.data() + first;
    const char* end = s.data() + last + 1;
    if (*b == '+') ++b;
    auto [p, ec] = std::from_chars(b, end, v);
    if (ec == std::errc() && p == end) return v;
  }
  throw std::runtime_error("the coin counter \"text\" does not read as a whole number: \"" + s + "\"");
}

void minigame::update() {
  Engine& e = engine();
  dropFallen();
  // The way back does not stop the frame: its clock and coin check still run.
  e.guard([&] { checkBackKey(); });
  coin_value = readCounter();
  if (t) {
    timer -= e.deltaTime();
    const Stage* st = stageOf(stage());
    if (timer < 0 && st && st->minutes == 0 && coin_value < st->target) {
      e.log(floatText(timer));
      failSteps();
    }
    if (mints >= 1 && timer < 0) {
      mints -= 1;
      timer = 60;
      text(e, "mint").setText(minuteText(mints));
    } else if (st && st->minutes > 0 && mints <= 0 && timer < 0) {
      // The last minute is over: the clock stops at zero, and the play fails unless its
      // coins reached the target in this very frame (the coin check then passes it).
      mints = 0;
      timer = 0;
      text(e, "mint").setText("00");
      text(e, "tm").setText("0");
      if (coin_value < st->target) failSteps();
    }
    if (timer > 0) text(e, "tm").setText(clockText(timer));
  }
  coin_chacker();
}

void minigame::dropFallen() {
  // Items that fell past the basket are out of sight for good; a long play must not keep them.
  std::erase_if(falling_, [&](const ObjectRef& r) {
    GameObject* o = r.get();
    if (!o) return true;
    if (o->position().y >= kGoneBelow) return false;
    engine().destroy(*o);
    return true;
  });
}

Sequence minigame::coin_chacker() {
  co_await wait(0);
  const Stage* st = stageOf(stage());
  // Once per play: a second pass would cut off the panel's buttons, and a target reached
  // after the clock ran out (a coin landing late) does not turn a failed play into a pass.
  if (ended_) co_return;
  if (st && coin_value >= st->target) passSteps();
}

void minigame::endPlay(GameObject& panel) {
  Engine& e = engine();
  ended_ = true;
  panel.setActive(true);
  t = false;
  e.find("colider").get<BoxCollider>().setEnabled(false);
  e.find("basket").get<BoxCollider>().setEnabled(false);
}

// The panel comes up first: a missing sound or picture must not keep the play from ending.
void minigame::failSteps() {
  if (ended_) return;  // the first end decides
  stopAllSequences();
  endPlay(*Adspanel1);
  engine().find("timeup").get<SoundSource>().play();
}

void minigame::caughtGhost() {
  Engine& e = engine();
  if (ended_) return;
  stopAllSequences();
  endPlay(*Adspanel1);
  // The child sees what ended the play: the ghost on the panel, where the star would be.
  anyNamed(e, "show_star").setActive(false);
  anyNamed(e, "oops_ghost").setActive(true);
  e.find("wrong").get<SoundSource>().play();
}

void minigame::passSteps() {
  Engine& e = engine();
  if (ended_) return;
  stopAllSequences();
  endPlay(*Replay2);
  e.find("cheer").get<SoundSource>().play();
  e.find("cheer_burst").get<ParticleEffect>().play();
}

Sequence minigame::Ok() {
  const Stage* st = stageOf(stage());
  if (!st) co_return;
  (this->*st->note)->setActive(false);
  co_await wait(0.3);
  Toy();
  t = true;
}

Sequence minigame::Toy() {
  Engine& e = engine();
  if (Toyes.empty()) throw MissingObject("minigame has no items in Toyes");
  i = e.random().range(0, static_cast<int>(Toyes.size()));
  co_await wait(1);
  GameObject& item = e.clone(*Toyes.at(static_cast<std::size_t>(i)));
  item.transform().setParent(nullptr, false);
  item.transform().setLocalPosition({e.random().range(kSpawnMinX, kSpawnMaxX), kSpawnY, 0});
  item.transform().setLocalEuler({0, 0, 0});
  // The templates wait inactive in the scene; their copies fall.
  item.setActive(true);
  falling_.push_back(&item);
  co_await wait(0.9);
  Toy();
}

void minigame::Rewardad() {
  AdManager* ads = AdManager::Instance(engine());
  if (!ads) throw MissingObject("no ad manager to show the rewarded video");
  // The reply reaches this catch game only while it is still there.
  std::weak_ptr<minigame> self = std::static_pointer_cast<minigame>(shared_from_this());
  auto live = [self]() -> minigame* {
    auto m = self.lock();
    return m && m->owner() && !m->owner()->destroyed() ? m.get() : nullptr;
  };
  ads->ShowSequence(1, {.unavailable = [live] { if (minigame* m = live()) m->Error404(); },
                        .finished = [live] { if (minigame* m = live()) m->Adshow(); }});
}

void minigame::Error404() {
  // The controller of the scene that is running now, whichever one the call came through.
  minigame& m = engine().findBehaviour<minigame>("minigame");
  m.Adspanel1->setActive(false);
  m.Replay1->setActive(true);
}

void minigame::Adshow() {
  minigame& m = engine().findBehaviour<minigame>("minigame");
  m.Adspanel1->setActive(false);
  m.Replay2->setActive(true);
}

Sequence minigame::closeads() {
  Adspanel1->setActive(false);
  co_await wait(0.5);
  Replay1->setActive(true);
}

Sequence minigame::replay() {
  Engine& e = engine();
  t = false;
  text(e, "mint").setText("00");
  text(e, "tm").setText("0");
  co_await wait(0.5);
  loadOrRest(e, e.sceneName());
}

const char* minigame::nextStationOf(int stage) {
  const PlayStep* after = stepAfter(kCatchGame, stage);
  return after ? after->scene : nullptr;
}

Sequence minigame::watchad() {
  Engine& e = engine();
  GameManager& g = GameManager::Instance();
  e.log("rewardedad");
  e.find("NEXT").get<ToolkitButton>().setEnabled(false);
  e.find("Final").get<ParticleEffect>().play();
  if (const char* to = nextStationOf(g.Sceconds)) {
    g.Scene_name = to;
    e.log(std::to_string(g.Sceconds));
    e.loadScene("Loading1");
    co_await wait(1);
  }
}

Sequence minigame::next() {
  Engine& e = engine();
  GameManager& g = GameManager::Instance();
  e.find("NEXT").get<ToolkitButton>().setEnabled(false);
  e.find("Final").get<ParticleEffect>().play();
  const char* to = nextStationOf(g.Sceconds);
  // Any other stage number leaves the button off and the scene where it is.
  if (!to) co_return;
  g.Scene_name = to;
  e.log(std::to_string(g.Sceconds));
  e.loadScene("Loading1");
}

void registerMinigame(BehaviourRegistry& registry) {
  auto t = registry.add<minigame>("minigame");
  t.field("Toyes", &minigame::Toyes)
      .field("Note", &minigame::Note)
      .field("Note2", &minigame::Note2)
      .field("Note3", &minigame::Note3)
      .field("coin", &minigame::coin)
      .field("Replay1", &minigame::Replay1)
      .field("Replay2", &minigame::Replay2)
      .field("Adspanel1", &minigame::Adspanel1)
      .field("t", &minigame::t)
      .field("i", &minigame::i)
      .field("coin_value", &minigame::coin_value)
      .op("Ok", &minigame::Ok)
      .op("Rewardad", &minigame::Rewardad)
      .op("closeads", &minigame::closeads)
      .op("replay", &minigame::replay)
      .op("watchad", &minigame::watchad)
      .op("home", &SceneNavigation::home)
      // The catch game's own next: it leads on by stage at once, with no praise and no wait.
      .op("next", &minigame::next);
  registerCatch(registry);
}

}  // namespace snack
