#pragma once
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/options.hpp"
#include "app/script.hpp"
#include "platform/engine.hpp"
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
  GameStateBinding gameState;
};

/// Loads the script, the assets, every scene of the build order and the settings; checks
/// --scene. Throws SetupError.
void prepareGame(const Options& options, GameSetup& setup);
/// Hands the catalogue to the engine, applies --trace, --seed and --set and loads the first
/// scene. Throws SetupError.
void startGame(const Options& options, GameSetup& setup, Engine& engine);

}  // namespace snack
