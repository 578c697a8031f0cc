/*
 * Plays the game from setup to exit status without opening a window. The command line is turned
 * into a game setup, the engine is started with services that print or write to a file, and frames
 * are then stepped by a script, for a number of seconds, or until the engine asks to quit. Script
 * frames and plain frames pass through the same timing wrapper and screenshot check, and failures
 * caught on the way become a message and a status.
 */
#include "app/headless.hpp"

#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <unordered_set>

#include "app/script.hpp"
#include "app/setup.hpp"
#include "app/window.hpp"
#include "platform/engine/engine.hpp"
#include "platform/services/logline.hpp"

namespace snack {

namespace {

/// Every line is flushed as it is written, so a reader of a pipe sees it at once and
/// nothing is lost when the run ends early.
class StreamLog : public LogSink {
 public:
  explicit StreamLog(std::ostream& out) : out_(out) {}
  void write(double time, Kind kind, const std::string& text) override {
    out_ << formatLogLine(time, kind, text) << '\n' << std::flush;
  }

 private:
  std::ostream& out_;
};

/// Headless runs open nothing: the address is printed as an engine event.
class PrintingBrowser : public Browser {
 public:
  explicit PrintingBrowser(const RunEngine& run) : run_(run) {}
  void open(const std::string& url) override {
    if (Engine* e = run_.get()) e->event("open " + url);
  }

 private:
  const RunEngine& run_;
};

}  // namespace

int runHeadless(const Options& o, std::ostream& out, std::ostream& err) {
  // Flushes `out` before writing the message, so where both streams share a destination the game's
  // last lines come before the error.
  auto fail = [&](int status, const std::string& message) {
    out << std::flush;
    err << message << '\n' << std::flush;
    return status;
  };

  GameSetup setup;
  try {
    prepareGame(o, setup);
  } catch (const SetupError& e) {
    return fail(e.status, e.what());
  }

  RunEngine run(o);
  StreamLog log(out);
  const std::filesystem::path dataDir = o.dataDir ? *o.dataDir : defaultDataDir();
  FileStoredInts prefs(dataDir / "prefs.txt", [&](const std::string& m) { run.warn(m); });
  PrintingBrowser browser(run);
  Engine::Services services;
  services.log = &log;
  services.prefs = &prefs;
  services.browser = &browser;
  Engine* engine = &run.start(setup, services);
  // Declared after the log, prefs and browser, so every return from here on destroys it before
  // them, while the services handed to the engine still exist.
  StopRun stopFirst{run};
  SimulatedAdSdk& ads = run.ads();
  // The screen a headless run pretends to have: what scripts can press and screenshots show.
  engine->camera().viewportW = o.screenWidth;
  engine->camera().viewportH = o.screenHeight;

  // Screenshots are drawn off screen with the software renderer: no display needed.
  std::optional<Screenshots> shots;
  try {
    if (!o.screenshots.empty())
      shots.emplace(setup.assets, setup.settings, o.screenshots, o.screenWidth, o.screenHeight);
    startGame(o, setup, *engine);
  } catch (const SetupError& e) {
    return fail(e.status, e.what());
  } catch (const std::exception& e) {
    return fail(1, e.what());
  }

  const float dt = o.frameTime();
  RunStats stats;
  // Passes the body's result through, so it can wrap a loop condition as well as a plain step.
  // Screenshots are taken outside it and do not count as frame time.
  auto timed = [&](auto&& body) {
    const auto start = std::chrono::steady_clock::now();
    const auto r = body();
    if (o.stats)
      stats.add(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), engine->time(),
                engine->sceneName());
    return r;
  };
  auto frame = [&] {
    timed([&] {
      engine->step(dt);
      return true;
    });
    if (shots) shots->maybeCapture(*engine, &ads);
  };
  auto runFor = [&](double seconds) {
    // Rounds because dt is a float: 2 s at 60 fps divides to just under 120, and cutting the
    // fraction off would lose a frame.
    const long frames = std::lround(seconds / static_cast<double>(dt));
    for (long i = 0; i < frames && !engine->quitRequested(); ++i) frame();
  };
  try {
    if (setup.script) {
      ScriptRunner runner(*engine, std::move(*setup.script), dt,
                          [&](const std::string& line) { out << line << '\n' << std::flush; });
      while (!engine->quitRequested() && timed([&] { return runner.stepFrame(); }))
        if (shots) shots->maybeCapture(*engine, &ads);
      // Counted from the end of the script, not from the start of the game.
      if (o.seconds) runFor(*o.seconds);
    } else if (o.seconds) {
      runFor(*o.seconds);
    } else {
      while (!engine->quitRequested()) frame();
    }
  } catch (const ScriptError& e) {
    return fail(2, e.what());
  } catch (const std::exception& e) {
    return fail(1, std::string("error: ") + e.what());
  }
  if (o.stats) out << stats.report() << '\n';
  out << std::flush;
  return 0;
}

}  // namespace snack
