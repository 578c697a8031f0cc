// The shell's cost per frame: the main menu with its rocking and pulsing controls, the loading
// screen filling its bar, a whole routed play in game seconds per wall second, and one advert
// request of the ad manager.
#include <benchmark/benchmark.h>

#include <chrono>

#include "ads/ad_manager.hpp"
#include "real_game.hpp"
#include "shell/game_manager.hpp"

namespace snack {
namespace {

using Game = bench::RealGame;

void BM_FrameOfTheMainMenu(benchmark::State& state) {
  Game g;
  g.engine->loadSceneNow("MainMenu");
  g.frames(2);
  for (auto _ : state) g.engine->step(1.0 / 60.0);
  state.SetLabel("rocking bun, pulsing play button, kept-alive music");
}
BENCHMARK(BM_FrameOfTheMainMenu)->Unit(benchmark::kMicrosecond);

void BM_FrameOfTheLoadingScreen(benchmark::State& state) {
  Game g;
  // A target the router does not open: the screen stays, its bar tween and sequences run on.
  GameManager::Instance() = GameManager{};
  GameManager::Instance().Scene_name = "Nowhere";
  g.engine->loadSceneNow("Loading1");
  g.frames(2);
  for (auto _ : state) g.engine->step(1.0 / 60.0);
}
BENCHMARK(BM_FrameOfTheLoadingScreen)->Unit(benchmark::kMicrosecond);

void BM_AdvertRequest(benchmark::State& state) {
  Game g;
  g.engine->loadSceneNow("Loading1");
  g.frames(1);
  AdManager* m = AdManager::Instance(*g.engine);
  for (auto _ : state) {
    m->ShowSequence(0);
    g.ads.deliver();  // the advert leaves the screen, as in the frame after it
  }
  state.SetLabel("sequence 0: one interstitial of the simulated SDK");
}
BENCHMARK(BM_AdvertRequest)->Unit(benchmark::kNanosecond);

void BM_RoutedPlayGameSecondsPerWallSecond(benchmark::State& state) {
  // Main menu -> loading screen -> station 1 -> ... by each controller's next, without input.
  double gameSeconds = 0, wallSeconds = 0;
  for (auto _ : state) {
    Game g;
    GameManager::Instance() = GameManager{};
    g.engine->loadSceneNow("Loading1");
    const auto t0 = std::chrono::steady_clock::now();
    const double start = g.engine->time();
    for (const char* scene : {"Scene2", "Scene3", "Scene5", "Scene6"}) {
      GameManager::Instance().Scene_name = scene;
      g.engine->loadSceneNow("Loading1");
      while (g.engine->sceneName() != scene) g.engine->step(1.0 / 60.0);
    }
    wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    gameSeconds += g.engine->time() - start;
  }
  state.counters["game_s_per_wall_s"] = gameSeconds / wallSeconds;
}
BENCHMARK(BM_RoutedPlayGameSecondsPerWallSecond)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace snack

BENCHMARK_MAIN();
