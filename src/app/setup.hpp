#pragma once
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/options.hpp"
#include "app/script.hpp"
#include "platform/engine/engine.hpp"
#include "shell/game_manager.hpp"

namespace snack {

/// A run that cannot start: the exit status (1 the game cannot start, 2 a bad command line
/// or script) and the message for stderr.
struct SetupError : std::runtime_error {
  SetupError(int s, const std::string& m) : std::runtime_error(m), status(s) {}
  int status;
};

/// Everything a run needs before its engine exists, shared by the headless and the window
/// runs; only their services differ. Stays where it is made: the engine refers into it.
struct GameSetup {
  std::optional<Script> script;
  std::filesystem::path assetDir;
  AssetCatalogue assets;
  BehaviourRegistry registry;
  SceneCatalogue catalogue;
  Settings settings;
  Texts texts;
  GameStateBinding gameState;
};

/// The engine of a run and the services that report through it. Services are made before the
/// engine, so they reach it through get(), which is empty before the engine exists and again
/// while it is torn down. Call stop() (or let a StopRun made after the services go out of
/// scope) before the services go.
class RunEngine {
 public:
  explicit RunEngine(const Options& options);
  ~RunEngine();
  /// The simulated ad SDK: its shows and results become "# ad ..." events, a failing result
  /// callback an error line.
  SimulatedAdSdk& ads() { return ads_; }
  /// A warning through the engine (stored integers, browser, audio). One made before the
  /// engine exists (what the stored integers found at start) is printed when it starts.
  void warn(const std::string& text);
  Engine& start(GameSetup& setup, Engine::Services services);
  Engine* get() const { return engine_; }
  /// Ends the engine while the services it uses still exist, once the stored integers are
  /// written (what went wrong with that is still printed).
  void stop();

 private:
  Engine* engine_ = nullptr;
  std::vector<std::string> early_;  // warnings before the engine started
  bool stopped_ = false;
  SimulatedAdSdk ads_;
  std::unique_ptr<Engine> owned_;
};

/// Stops a run's engine when it goes out of scope: made after the services, it goes before them.
struct StopRun {
  RunEngine& run;
  ~StopRun() { run.stop(); }
};

/// Which scene files a run parses and checks before it starts: every one (headless: the same
/// run prints the same lines), or only the first scene's, the rest left to
/// `SceneCatalogue::checkAll` beside the first scene (the window, whose start they would slow).
enum class SceneChecks { All, FirstScene };

/// Loads the script, the assets, the build order, the scenes `checks` names and the settings;
/// checks --scene. Throws SetupError.
void prepareGame(const Options& options, GameSetup& setup, SceneChecks checks = SceneChecks::All);
/// Hands the catalogue to the engine, applies --trace, --seed and --set and loads the first
/// scene. Throws SetupError.
void startGame(const Options& options, GameSetup& setup, Engine& engine);

}  // namespace snack
