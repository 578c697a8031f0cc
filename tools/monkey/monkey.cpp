/*
 * Plays a headless game with seeded random taps, drags, holds, back presses and waits, and records
 * the first error line, exception or dead end as a finding. run() makes a Player, whose play()
 * starts a game, plays events until done() holds, and starts a new game when one quits.
 * playEvent() turns each choice into input state and calls of frame(), which steps the engine,
 * then checks and samples it. Log lines come back through line() while the engine works. The
 * finding list is the shared stop signal: once it is filled, frame() does nothing and the loops
 * end.
 */
#include "monkey/monkey.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <fstream>
#include <memory>
#include <random>
#include <tuple>
#include <unistd.h>

#include "app/options.hpp"
#include "app/setup.hpp"
#include "minigame/minigame.hpp"
#include "platform/engine/engine.hpp"
#include "platform/services/logline.hpp"
#include "shell/game_manager.hpp"
#include "stations/station6.hpp"

namespace snack::monkey {

namespace {

constexpr double kFrame = 1.0 / 60.0;
const std::string kLoadingScreen = "Loading1";

// The error lines the game promises for some input; any other is a finding.
const std::string kGriddleInStation2 = "no object named \"do2\"";  // each exit of station 2's pin
const std::string kNoPlate = "no object named \"plates\"";         // the final screen without a plate
// promised() matches this one as a prefix, so text may follow it; the two above must match the
// whole line.
const std::string kNoSceneBefore = "no scene at build index -1";   // the loading screen's back key at index 0

const char* kindName(EventKind k) {
  switch (k) {
    case EventKind::Tap: return "tap";
    case EventKind::Drag: return "drag";
    case EventKind::Hold: return "hold";
    case EventKind::Back: return "back";
    case EventKind::Wait: return "wait";
  }
  return "?";
}

std::string fmt(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.3f", v);
  return b;
}

std::string point(Vec3 p, const std::string& name) {
  std::string s = "(" + fmt(p.x) + ", " + fmt(p.y) + ")";
  if (!name.empty()) s += " \"" + name + "\"";
  return s;
}

// Random taps may hit a link in the game, and this keeps them from opening pages on the machine
// that runs the test.
class NullBrowser : public Browser {
 public:
  void open(const std::string&) override {}
};

/// Every line the game writes, checked as it comes against what the current input may cause.
class CheckingLog : public LogSink {
 public:
  std::function<void(Kind, const std::string&)> onLine;
  void write(double, Kind kind, const std::string& text) override {
    if (onLine) onLine(kind, text);
  }
};

void resetProcessState() {
  // What outlives an engine: each start begins as a fresh process would.
  GameManager::Instance() = GameManager{};
  minigame::resetClassState();
  Tap_colider::n = 0;
}

class Player {
 public:
  // The config and report are held by reference and must outlive the player. The generator is
  // seeded once, so a game started after a quit goes on with the same stream and does not repeat
  // the first game's events.
  Player(const Config& c, Report& r) : cfg_(c), report_(r), rng_(mixedSeed(c)) {}

  /// Each start plays its own events from one seed (the normal start and "Loading1" differ),
  /// and `--seed N --scene NAME` plays them again.
  static std::uint64_t mixedSeed(const Config& c) {
    // With no start scene the loop has nothing to mix in and the constant stands alone: seed 1
    // then gives 1469598103934665602, the constant with its lowest bit flipped.
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (char ch : c.startScene.value_or("")) h = (h ^ static_cast<unsigned char>(ch)) * 1099511628211ull;
    return c.seed ^ h;
  }

  void play() {
    const auto wall0 = std::chrono::steady_clock::now();
    nextSample_ = 0;
    while (!done()) {
      if (!startGame()) break;
      while (!done() && !engine_->quitRequested()) playEvent();
      if (!done() && engine_->quitRequested()) {
        // Counted before the next startGame(), which adds the number to the engine's seed: each
        // new game differs, yet a replay gives the same ones.
        ++report_.restarts;
        if (cfg_.echo) std::fprintf(stderr, "monkey: the game quit; it starts again\n");
      }
      if (done()) sample();  // the end, so a run always has its last figures
      stopGame();
    }
    report_.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  }

 private:
  // With a time goal the event budget is an extra limit, and 0 means there is none. Without a time
  // goal, 0 events is already done, so no game is started at all.
  bool done() const {
    if (!report_.findings.empty()) return true;
    if (cfg_.gameSeconds > 0) return totalTime() >= cfg_.gameSeconds || (cfg_.events > 0 && report_.events >= cfg_.events);
    return report_.events >= cfg_.events;
  }
  // Adds up the games across quits, so event times and samples keep rising through a restart.
  double totalTime() const { return timeBefore_ + (engine_ ? engine_->time() : 0); }

  bool startGame() {
    resetProcessState();
    setup_ = std::make_unique<GameSetup>();
    Options o;
    o.headless = true;
    o.seed = mixedSeed(cfg_) + static_cast<std::uint64_t>(report_.restarts);
    try {
      prepareGame(o, *setup_);
      if (cfg_.catalogue) setup_->catalogue = cfg_.catalogue(setup_->registry, setup_->assets);
      o.scene = cfg_.startScene;
      run_ = std::make_unique<RunEngine>(o);
      // engine_ is still null until start() returns, and line() takes no error as a finding before
      // then. Load events are noted even so, which lets noteScene() below count the first scene.
      log_.onLine = [this](LogSink::Kind k, const std::string& t) { line(k, t); };
      Engine::Services s;
      s.log = &log_;
      s.prefs = &prefs_;
      s.browser = &browser_;
      engine_ = &run_->start(*setup_, s);
      startGame_(o);
    } catch (const std::exception& e) {
      find(std::string("the game cannot start: ") + e.what());
      return false;
    }
    deadTime_ = 0;
    noteScene();
    return true;
  }
  // The qualified name is needed because the member startGame() hides the free function inside
  // this class.
  void startGame_(const Options& o) { snack::startGame(o, *setup_, *engine_); }

  // The time is saved while the engine still exists, and the run goes before the setup it was
  // started from. Stored values are emptied too, so the next game does not depend on what this one
  // saved.
  void stopGame() {
    if (!engine_) return;
    timeBefore_ += engine_->time();
    run_->stop();
    engine_ = nullptr;
    run_.reset();
    setup_.reset();
    prefs_ = MemoryStoredInts{};
  }

  // --- checks -----------------------------------------------------------------------

  void line(LogSink::Kind kind, const std::string& text) {
    if (cfg_.echo && engine_) std::fprintf(stderr, "%s\n", formatLogLine(totalTime(), kind, text).c_str());
    if (kind == LogSink::Kind::Event && text.rfind("load ", 0) == 0) loaded_ = true;
    if (kind != LogSink::Kind::Error || !engine_) return;
    if (promised(text)) {
      ++report_.promisedErrors[text];
      return;
    }
    find("error: " + text);
  }

  // Each promise holds in one situation only. The back key's error, for example, is excused just
  // while the key is down on the loading screen at build index 0; the same line at another time is
  // a finding.
  bool promised(const std::string& text) const {
    const std::string& scene = engine_->sceneName();
    if (scene == "Scene2" && text == kGriddleInStation2) return true;
    if (scene == "LastScene" && text == kNoPlate && visitWithoutPlate_) return true;
    if (scene == kLoadingScreen && engine_->buildIndex() == 0 && engine_->input().backDown &&
        text.rfind(kNoSceneBefore, 0) == 0)
      return true;
    return false;
  }

  void noteScene() {
    if (!loaded_) return;
    loaded_ = false;
    ++report_.loadsPerScene[engine_->sceneName()];
    // The final screen's start steps stop at the plate when none was carried in.
    visitWithoutPlate_ = engine_->tryFindAny("plates") == nullptr;
  }

  // Looks at the object's position alone, edges included. somethingToTouch() tests the whole touch
  // box instead.
  bool onScreen(Vec3 p) const {
    const Camera& cam = engine_->camera();
    const ViewExtents v = cam.extents();
    return std::fabs(p.x - cam.position.x) <= v.halfWidth && std::fabs(p.y - cam.position.y) <= v.halfHeight;
  }

  bool somethingToTouch() const {
    const Camera& cam = engine_->camera();
    const ViewExtents v = cam.extents();
    bool any = false;
    engine_->forEachObject([&](const GameObject& o) {
      if (any || !o.activeInHierarchy()) return;
      const auto* col = o.tryGet<BoxCollider>();
      if (!col || col->removed() || !col->enabled()) return;
      const Box b = col->bounds();
      if (b.extents.x <= 0 || b.extents.y <= 0) return;
      const Vec3 lo = b.min(), hi = b.max();
      // An overlap test: with the camera at x 0 and a half width of 5, a box from 4.5 to 6 counts,
      // although its centre at 5.25 is off the screen.
      if (hi.x < cam.position.x - v.halfWidth || lo.x > cam.position.x + v.halfWidth) return;
      if (hi.y < cam.position.y - v.halfHeight || lo.y > cam.position.y + v.halfHeight) return;
      any = true;
    });
    return any;
  }

  void sample() {
    MemorySample s;
    s.time = totalTime();
    if (engine_) {
      s.objects = engine_->objectCount();
      s.tweens = engine_->tweens().count();
      s.sequences = engine_->sequences().pending();
    }
    s.rssKb = residentKb();
    report_.samples.push_back(s);
  }

  void find(const std::string& what) {
    if (!report_.findings.empty()) return;  // the first one is the one to replay
    Finding f;
    f.what = what;
    f.scene = engine_ ? engine_->sceneName() : (cfg_.startScene ? *cfg_.startScene : "");
    f.time = totalTime();
    f.event = report_.events;
    // playEvent() adds an event to recent_ before playing it, so the last entry is the one under
    // way.
    f.lastEvents.assign(recent_.begin(), recent_.end());
    report_.findings.push_back(std::move(f));
  }

  // --- one frame ------------------------------------------------------------------------

  void frame() {
    if (!engine_ || !report_.findings.empty() || engine_->quitRequested()) return;
    try {
      engine_->step(kFrame);
    } catch (const std::exception& e) {
      find(std::string("a frame threw: ") + e.what());
      return;
    } catch (...) {
      find("a frame threw an unknown exception");
      return;
    }
    noteScene();
    // The loading screen is exempt, as it may have nothing to touch. Elsewhere the time must run
    // without a break: one frame with a touch area in view sets it back to 0.
    if (engine_->sceneName() == kLoadingScreen || somethingToTouch()) {
      deadTime_ = 0;
    } else {
      deadTime_ += kFrame;
      if (deadTime_ > cfg_.deadEndLimit)
        find("dead end: nothing to touch on the screen for " + fmt(cfg_.deadEndLimit) + " s");
    }
    if (totalTime() >= nextSample_) {
      sample();
      // Moves on by the interval, not from the current time, so a late sample does not shift the
      // ones after it.
      nextSample_ += cfg_.sampleEvery;
    }
  }
  bool live() const { return engine_ && report_.findings.empty() && !engine_->quitRequested(); }

  // Input is kept in screen units, so callers convert again for each step of a drag and the aim
  // stays right when the camera moves.
  void pointerAt(Vec3 world) { engine_->input().pointer = engine_->camera().worldToScreen(world); }

  // --- choosing -------------------------------------------------------------------------

  double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }
  bool chance(double p) { return uniform(0, 1) < p; }
  // At least one frame, so no event passes without a step: 0.05 s gives 3 frames and 1.5 s gives
  // 90.
  int frames(double s) { return std::max(1, static_cast<int>(std::lround(s / kFrame))); }

  Vec3 randomPoint() {
    const Camera& cam = engine_->camera();
    const ViewExtents v = cam.extents();
    // Braces evaluate their parts from left to right, so x is always drawn before y and a seed
    // gives the same point again.
    return {static_cast<float>(cam.position.x + uniform(-v.halfWidth, v.halfWidth)),
            static_cast<float>(cam.position.y + uniform(-v.halfHeight, v.halfHeight)), 0};
  }

  /// A point to aim at: a named object that is active and on the screen (one with an enabled
  /// touch area most of the time), else anywhere on the screen.
  std::pair<Vec3, std::string> aim(double objectShare, double touchShare) {
    if (chance(objectShare)) {
      std::vector<const GameObject*> touch, any;
      engine_->forEachObject([&](const GameObject& o) {
        if (!o.activeInHierarchy() || !onScreen(o.position())) return;
        any.push_back(&o);
        const auto* col = o.tryGet<BoxCollider>();
        if (col && !col->removed() && col->enabled()) touch.push_back(&o);
      });
      // When touch areas are in view, aim(0.7, 0.85) picks from them alone in 0.7 x 0.85 = 59.5%
      // of taps; other object picks use the full list, touchable ones included.
      const auto& from = (!touch.empty() && chance(touchShare)) ? touch : any;
      if (!from.empty()) {
        const GameObject* o = from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng_)];
        const Vec3 p = o->position();
        return {{p.x, p.y, 0}, o->name()};
      }
    }
    return {randomPoint(), ""};
  }

  Event choose() {
    Event e;
    e.time = totalTime();
    e.scene = engine_->sceneName();
    // One draw picks the kind by rising bounds: 37% taps, 24% drags, 10% holds, 2% back presses
    // and 27% waits.
    const double r = uniform(0, 1);
    // The back key is rare: each press leaves the scene, and the start scene is what a run is for.
    e.kind = r < 0.37 ? EventKind::Tap : r < 0.61 ? EventKind::Drag : r < 0.71 ? EventKind::Hold
             : r < 0.73 ? EventKind::Back : EventKind::Wait;
    switch (e.kind) {
      case EventKind::Tap:
        std::tie(e.from, e.fromName) = aim(0.7, 0.85);
        break;
      case EventKind::Drag:
      case EventKind::Hold:
        std::tie(e.from, e.fromName) = aim(0.75, 0.9);
        std::tie(e.to, e.toName) = aim(0.5, 0.3);
        e.seconds = uniform(0.05, 1.5);
        if (e.kind == EventKind::Hold) e.holdSeconds = uniform(0.3, 5);
        break;
      case EventKind::Back:
        e.seconds = chance(0.8) ? kFrame * uniform(1, 6) : uniform(0.1, 1.5);
        break;
      case EventKind::Wait:
        // 60% of waits are short, 0.4 x 0.9 = 36% last 1.5 to 5 s and the other 4% run up to 12 s,
        // long enough for slow routines to play out.
        e.seconds = chance(0.6) ? uniform(0.05, 1.5) : chance(0.9) ? uniform(1.5, 5) : uniform(5, 12);
        break;
    }
    return e;
  }

  // --- doing ----------------------------------------------------------------------------

  void playEvent() {
    const Event e = choose();
    const std::string text = describe(e);
    recent_.push_back(text);
    while (recent_.size() > cfg_.lastEvents) recent_.pop_front();
    if (cfg_.recordEvents) report_.eventLog.push_back(text);
    if (cfg_.echo) std::fprintf(stderr, "monkey %s\n", text.c_str());
    ++report_.eventsPerScene[e.scene];
    InputState& in = engine_->input();
    switch (e.kind) {
      case EventKind::Tap:
        pointerAt(e.from);
        in.pointerDown = true;
        frame();
        // The release needs a frame of its own for the game to see it, but not after a finding or
        // a quit.
        if (live()) {
          in.pointerDown = false;
          frame();
        }
        break;
      case EventKind::Drag:
      case EventKind::Hold: {
        pointerAt(e.from);
        in.pointerDown = true;
        frame();
        const int n = frames(e.seconds);
        for (int i = 1; i <= n && live(); ++i) {
          // Starts at i = 1 because the press frame was already at e.from, and ends exactly on
          // e.to: three steps land at 1/3, 2/3 and 1 of the way.
          pointerAt(e.from + (e.to - e.from) * (static_cast<float>(i) / static_cast<float>(n)));
          frame();
        }
        if (e.kind == EventKind::Hold)
          for (int i = frames(e.holdSeconds); i > 0 && live(); --i) frame();
        if (live()) {
          in.pointerDown = false;
          frame();
        }
        break;
      }
      case EventKind::Back: {
        in.backDown = true;
        for (int i = frames(e.seconds); i > 0 && live(); --i) frame();
        if (live()) {
          in.backDown = false;
          frame();
        }
        break;
      }
      case EventKind::Wait:
        for (int i = frames(e.seconds); i > 0 && live(); --i) frame();
        break;
    }
    // The loops above can stop with a button still down, so both are let go here and the next
    // event starts clean.
    if (engine_) {
      in.pointerDown = false;
      in.backDown = false;
    }
    ++report_.events;
  }

  const Config& cfg_;
  Report& report_;
  // The standard fixes this generator's numbers but not how the distributions use them, so a seed
  // may play differently with another standard library.
  std::mt19937_64 rng_;
  std::unique_ptr<GameSetup> setup_;
  std::unique_ptr<RunEngine> run_;
  // Owned by run_ and null between games; the checks that can run without a game test it first.
  Engine* engine_ = nullptr;
  CheckingLog log_;
  MemoryStoredInts prefs_;
  NullBrowser browser_;
  std::deque<std::string> recent_;
  bool loaded_ = false;  // a scene was loaded since the last look
  bool visitWithoutPlate_ = false;
  double deadTime_ = 0;
  double timeBefore_ = 0;  // game time of the games before a quit
  double nextSample_ = 0;
};

}  // namespace

std::string describe(const Event& e) {
  std::string s = "[" + fmt(e.time) + " " + e.scene + "] " + kindName(e.kind);
  switch (e.kind) {
    case EventKind::Tap: s += " " + point(e.from, e.fromName); break;
    case EventKind::Drag: s += " " + point(e.from, e.fromName) + " -> " + point(e.to, e.toName) + " " + fmt(e.seconds) + " s"; break;
    case EventKind::Hold:
      s += " " + point(e.from, e.fromName) + " -> " + point(e.to, e.toName) + " " + fmt(e.seconds) + " s, held " +
           fmt(e.holdSeconds) + " s";
      break;
    case EventKind::Back:
    case EventKind::Wait: s += " " + fmt(e.seconds) + " s"; break;
  }
  return s;
}

Report run(const Config& config) {
  Report r;
  Player(config, r).play();
  // play() takes a sample at the end, so the last one holds the full game time. There is none if
  // the game never started.
  r.gameSeconds = r.samples.empty() ? 0 : r.samples.back().time;
  return r;
}

std::string memoryGrowth(const std::vector<MemorySample>& s, long rssSlackKb) {
  if (s.size() < 5) return {};
  // The first sample is the start-up, before any scene has run: it says nothing of growth. The
  // halves are compared by their medians: a leak lifts the whole second half, while a busy
  // moment (the masher's tweens, a screen full of bites) is one sample and moves no median.
  const std::size_t mid = 1 + (s.size() - 1) / 2;
  auto median = [&](std::size_t from, std::size_t to, auto field) {
    std::vector<long> v;
    for (std::size_t i = from; i < to; ++i) v.push_back(static_cast<long>(field(s[i])));
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    // For an even count this is the upper of the two middle values: 10, 20, 30 and 40 give 30.
    return v[v.size() / 2];
  };
  std::string out;
  auto check = [&](const char* what, auto field, long margin, const char* unit) {
    const long a = median(1, mid, field), b = median(mid, s.size(), field);
    // Growth must pass half of the first median plus a margin: 200 objects may become 350, and 351
    // is reported. The margin keeps small counts from reporting on a few extra objects.
    if (b > a + a / 2 + margin)
      out += std::string(out.empty() ? "" : "; ") + what + " grew from a median of " + std::to_string(a) + unit +
             " to " + std::to_string(b) + unit;
  };
  check("objects", [](const MemorySample& m) { return m.objects; }, 50, "");
  check("tweens", [](const MemorySample& m) { return m.tweens; }, 100, "");
  check("sequences", [](const MemorySample& m) { return m.sequences; }, 20, "");
  // The resident size may move by the slack only: it is the whole process, not a count.
  const long ra = median(1, mid, [](const MemorySample& m) { return m.rssKb; });
  const long rb = median(mid, s.size(), [](const MemorySample& m) { return m.rssKb; });
  // residentKb() gives 0 when it cannot read the size, and a first median of 0 is nothing to
  // compare with.
  if (ra > 0 && rb > ra + rssSlackKb)
    out += std::string(out.empty() ? "" : "; ") + "resident size grew from a median of " + std::to_string(ra) +
           " KiB to " + std::to_string(rb) + " KiB";
  return out;
}

long residentKb() {
  std::ifstream f("/proc/self/statm");
  long pages = 0, resident = 0;
  if (!(f >> pages >> resident)) return 0;
  // The kernel counts in pages: with 4096-byte pages, 2500 resident pages are 2500 x 4 = 10000
  // KiB.
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace snack::monkey
