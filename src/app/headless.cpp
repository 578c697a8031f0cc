#include "app/headless.hpp"

#include <cmath>
#include <memory>
#include <optional>
#include <unordered_set>

#include "app/script.hpp"
#include "app/setup.hpp"
#include "app/window.hpp"
#include "platform/engine.hpp"
#include "platform/logline.hpp"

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
  explicit PrintingBrowser(Engine*& engine) : engine_(engine) {}
  void open(const std::string& url) override {
    if (engine_) engine_->event("open " + url);
  }

 private:
  Engine*& engine_;
};

}  // namespace

int runHeadless(const Options& o, std::ostream& out, std::ostream& err) {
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

  Engine* engine = nullptr;  // the services below report through it once it exists
  StreamLog log(out);
  const std::filesystem::path dataDir = o.dataDir ? *o.dataDir : defaultDataDir();
  FileStoredInts prefs(dataDir / "prefs.txt", [&](const std::string& m) {
    if (engine) engine->warn(m);
  });
  PrintingBrowser browser(engine);
  SimulatedAdSdk ads(
      o.ads,
      [&](const std::string& e) {
        if (engine) engine->event("ad " + e);
      },
      [&](const std::string& e) {
        if (engine) engine->error(e);
      });

  Engine::Services services;
  services.log = &log;
  services.prefs = &prefs;
  services.browser = &browser;
  services.ads = &ads;
  auto eng = std::make_unique<Engine>(setup.registry, setup.assets, services, setup.settings);
  engine = eng.get();
  // Destroyed before the engine: whatever the engine's teardown reports goes nowhere.
  struct Unbind {
    Engine*& e;
    ~Unbind() { e = nullptr; }
  } unbind{engine};

  // Screenshots are drawn off screen with the software renderer: no display needed.
  std::optional<Screenshots> shots;
  try {
    if (!o.screenshots.empty()) shots.emplace(setup.assets, setup.settings, o.screenshots);
    startGame(o, setup, *engine);
  } catch (const SetupError& e) {
    return fail(e.status, e.what());
  } catch (const std::exception& e) {
    return fail(1, e.what());
  }

  const float dt = o.frameTime();
  auto frame = [&] {
    engine->step(dt);
    if (shots) shots->maybeCapture(*engine, &ads);
  };
  auto runFor = [&](double seconds) {
    const long frames = std::lround(seconds / static_cast<double>(dt));
    for (long i = 0; i < frames && !engine->quitRequested(); ++i) frame();
  };
  try {
    if (setup.script) {
      ScriptRunner runner(*engine, std::move(*setup.script), dt,
                          [&](const std::string& line) { out << line << '\n' << std::flush; });
      while (!engine->quitRequested() && runner.stepFrame())
        if (shots) shots->maybeCapture(*engine, &ads);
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
  out << std::flush;
  return 0;
}

}  // namespace snack
