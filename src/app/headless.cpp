#include "app/headless.hpp"

#include <cmath>
#include <memory>
#include <optional>
#include <unordered_set>

#include "app/registry.hpp"
#include "app/script.hpp"
#include "platform/engine.hpp"
#include "platform/logline.hpp"
#include "platform/scene.hpp"
#include "shell/game_manager.hpp"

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

std::string sceneList(const SceneCatalogue& cat) {
  std::string s;
  for (const auto& n : cat.order()) s += (s.empty() ? "" : ", ") + n;
  return s;
}

}  // namespace

int runHeadless(const Options& o, std::ostream& out, std::ostream& err) {
  auto fail = [&](int status, const std::string& message) {
    out << std::flush;
    err << message << '\n' << std::flush;
    return status;
  };

  // A script with a mistake stops the run before anything happens.
  std::optional<Script> script;
  if (o.script) {
    try {
      script = loadScript(*o.script);
    } catch (const ScriptError& e) {
      return fail(2, e.what());
    }
  }
  if (!o.screenshots.empty()) err << "note: headless runs draw nothing; --screenshot is ignored\n" << std::flush;

  const std::filesystem::path assetDir = o.assets ? *o.assets : resolveAssetDir(o, "");
  AssetCatalogue assets(assetDir);
  BehaviourRegistry registry;
  registerGameBehaviours(registry);
  SceneLoader loader(registry, assets);
  SceneCatalogue catalogue;
  try {
    catalogue = SceneCatalogue::loadDir(assetDir / "scenes", loader);
  } catch (const std::exception& e) {
    // The game does not start on a broken scene file.
    return fail(1, e.what());
  }
  if (o.scene && !catalogue.find(*o.scene))
    return fail(2, "--scene: no scene named \"" + *o.scene + "\" (scenes: " + sceneList(catalogue) + ")");

  Settings settings;
  try {
    for (const auto& [name, value] : o.settings)
      if (!settings.set(name, value)) return fail(2, "--setting: unknown setting \"" + name + "\"");
  } catch (const std::exception& e) {
    return fail(2, std::string("--setting: ") + e.what());
  }

  GameStateBinding gameState;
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
  auto eng = std::make_unique<Engine>(registry, assets, services, settings);
  engine = eng.get();
  // Destroyed before the engine: whatever the engine's teardown reports goes nowhere.
  struct Unbind {
    Engine*& e;
    ~Unbind() { e = nullptr; }
  } unbind{engine};
  engine->setCatalogue(std::move(catalogue));
  engine->setTraceChannels(std::unordered_set<std::string>(o.trace.begin(), o.trace.end()));
  if (o.seed) engine->random().seed(*o.seed);
  engine->setStateBinding(&gameState);

  for (const auto& [field, value] : o.set) {
    const std::string problem = gameState.set(field, value);
    if (!problem.empty()) return fail(2, "--set: " + problem);
  }

  const float dt = o.frameTime();
  try {
    engine->loadSceneNow(o.scene ? *o.scene : engine->catalogue().nameAt(0));
  } catch (const std::exception& e) {
    return fail(1, e.what());
  }

  auto runFor = [&](double seconds) {
    const long frames = std::lround(seconds / static_cast<double>(dt));
    for (long i = 0; i < frames && !engine->quitRequested(); ++i) engine->step(dt);
  };
  try {
    if (script) {
      ScriptRunner runner(*engine, std::move(*script), dt,
                          [&](const std::string& line) { out << line << '\n' << std::flush; });
      while (!engine->quitRequested() && runner.stepFrame()) {
      }
      if (o.seconds) runFor(*o.seconds);
    } else if (o.seconds) {
      runFor(*o.seconds);
    } else {
      while (!engine->quitRequested()) engine->step(dt);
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
