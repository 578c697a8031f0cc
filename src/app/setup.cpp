#include "app/setup.hpp"

#include <unordered_set>
#include <utility>

#include "app/registry.hpp"
#include "platform/core/printable.hpp"
#include "platform/scene/scene.hpp"
#include "shell/language.hpp"
#include "shell/volumes.hpp"

namespace snack {

namespace {

std::string sceneList(const SceneCatalogue& cat) {
  std::string s;
  for (const auto& n : cat.order()) s += (s.empty() ? "" : ", ") + n;
  return s;
}

}  // namespace

void prepareGame(const Options& o, GameSetup& s, SceneChecks checks) {
  // A script with a mistake stops the run before anything happens.
  if (o.script) {
    try {
      s.script = loadScript(*o.script);
    } catch (const ScriptError& e) {
      throw SetupError(2, e.what());
    }
  }
  s.assetDir = o.assets ? *o.assets : resolveAssetDir(o, "");
  s.assets = AssetCatalogue(s.assetDir);
  try {
    registerGameBehaviours(s.registry);
  } catch (const std::logic_error& e) {
    // Two stations claiming one scene, controller or Drag name: the game does not start.
    throw SetupError(1, std::string("the game cannot start: ") + e.what());
  }
  SceneLoader loader(s.registry, s.assets);
  try {
    s.catalogue = SceneCatalogue::loadDir(s.assetDir / "scenes", loader);
  } catch (const std::exception& e) {
    // The game does not start on a broken build order.
    throw SetupError(1, e.what());
  }
  if (o.scene && !s.catalogue.has(*o.scene))
    throw SetupError(2, "--scene: no scene named " + inQuotes(*o.scene) + " (scenes: " + sceneList(s.catalogue) + ")");
  // Nor on a broken first scene; with every scene checked, on any broken scene file.
  if (checks == SceneChecks::All) {
    if (const auto problems = s.catalogue.checkAll(); !problems.empty()) throw SetupError(1, problems.front());
  } else {
    try {
      s.catalogue.find(o.scene ? *o.scene : s.catalogue.nameAt(0));
    } catch (const std::exception& e) {
      throw SetupError(1, e.what());
    }
  }
  try {
    for (const auto& [name, value] : o.settings)
      if (!s.settings.set(name, value)) throw SetupError(2, "--setting: unknown setting " + inQuotes(name));
  } catch (const SetupError&) {
    throw;
  } catch (const std::exception& e) {
    throw SetupError(2, std::string("--setting: ") + e.what());
  }
  // The words grown-ups read: a missing or broken table stops the game like a broken scene.
  try {
    s.texts = Texts::load(s.assetDir / "texts");
  } catch (const std::exception& e) {
    throw SetupError(1, e.what());
  }
}

// The callbacks read engine_ when they are called, not now, so the SDK can be built before there
// is an engine.
RunEngine::RunEngine(const Options& o)
    : ads_(
          o.ads,
          [this](const std::string& e) {
            if (engine_) engine_->event("ad " + e);
          },
          [this](const std::string& e) {
            if (engine_) engine_->error(e);
          }) {}

RunEngine::~RunEngine() { stop(); }

void RunEngine::stop() {
  // The last write waited for here, so a failure is said while there is a log to say it.
  if (engine_) engine_->prefs().flush();
  // Whatever the engine's teardown reports goes nowhere.
  engine_ = nullptr;
  stopped_ = true;
  owned_.reset();
}

void RunEngine::warn(const std::string& text) {
  if (engine_)
    engine_->warn(text);
  else if (!stopped_)
    early_.push_back(text);
}

Engine& RunEngine::start(GameSetup& setup, Engine::Services services) {
  services.ads = &ads_;
  owned_ = std::make_unique<Engine>(setup.registry, setup.assets, services, setup.settings);
  engine_ = owned_.get();
  for (const std::string& w : early_) engine_->warn(w);
  early_.clear();
  return *engine_;
}

void startGame(const Options& o, GameSetup& s, Engine& engine) {
  engine.setCatalogue(s.catalogue);
  installSceneChecks(engine);
  engine.setTraceChannels(std::unordered_set<std::string>(o.trace.begin(), o.trace.end()));
  engine.random().seed(o.seed ? *o.seed : Random::entropy());
  engine.setStateBinding(&s.gameState);
  engine.setTexts(std::move(s.texts));
  speakChosenLanguage(engine);
  // Before the first scene, so its first sound already plays at the grown-ups' volume.
  applyVolumes(engine);
  for (const auto& [field, value] : o.set) {
    const std::string problem = s.gameState.set(field, value);
    if (!problem.empty()) throw SetupError(2, "--set: " + problem);
  }
  try {
    engine.loadSceneNow(o.scene ? *o.scene : engine.catalogue().nameAt(0));
  } catch (const std::exception& e) {
    throw SetupError(1, e.what());
  }
}

}  // namespace snack
