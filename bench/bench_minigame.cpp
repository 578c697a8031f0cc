// A frame of the catch game mid-play, as a child plays stage 3: items falling, the basket
// swinging under them, coins flying to the counter, the clock and the coin check every frame.
// And a whole stage-3 play as fast as the headless runner can go.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>

#include "app/registry.hpp"
#include "minigame/catch.hpp"
#include "minigame/minigame.hpp"
#include "platform/engine/engine.hpp"
#include "platform/scene/scene.hpp"
#include "shell/game_manager.hpp"

namespace snack {
namespace {

struct Play {
  AssetCatalogue assets{SNACK_SOURCE_DIR "/assets"};
  BehaviourRegistry registry;
  std::unique_ptr<Engine> engine;
  int frame = 0;

  Play() {
    registerGameBehaviours(registry);
    engine = std::make_unique<Engine>(registry, assets, Engine::Services{});
    SceneLoader loader(registry, assets);
    SceneCatalogue cat;
    cat.add(loader.loadFile(SNACK_SOURCE_DIR "/assets/scenes/MiniGame.json"));
    engine->setCatalogue(std::move(cat));
    start();
  }
  void start() {
    GameManager::Instance().Sceconds = 3;
    engine->random().seed(11);
    engine->loadSceneNow("MiniGame");
    engine->step(1.0 / 60.0);
    engine->call({"Controller", "minigame", "Ok"});
    frame = 0;
  }
  // The basket sweeps across its strip and back every 4 s, so it catches some of what falls.
  void step() {
    GameObject& basket = engine->find("basket");
    const float x = 0.05f + 1.48f * std::sin(static_cast<float>(frame++) * 0.026f);
    basket.setPosition({x, drage_basket::kY, 0});
    engine->step(1.0 / 60.0);
  }
  bool over() const {
    return engine->tryFind("Replay2") != nullptr || engine->tryFind("Adspanel1") != nullptr;
  }
};

void BM_MiniGameFrameMidPlay(benchmark::State& state) {
  Play p;
  for (int i = 0; i < 600; ++i) p.step();  // items falling, coins on their way
  double objects = 0, bodies = 0, frames = 0;
  for (auto _ : state) {
    p.step();
    objects += static_cast<double>(p.engine->objectCount());
    bodies += static_cast<double>(p.engine->physics().bodyCount());
    ++frames;
    if (p.over()) {
      state.PauseTiming();
      p.start();
      for (int i = 0; i < 600; ++i) p.step();
      state.ResumeTiming();
    }
  }
  state.counters["objects"] = objects / frames;
  state.counters["bodies"] = bodies / frames;
}
BENCHMARK(BM_MiniGameFrameMidPlay)->Unit(benchmark::kMicrosecond);

void BM_MiniGameStageThreeGameSecondsPerWallSecond(benchmark::State& state) {
  Play p;
  double gameSeconds = 0, wall = 0;
  for (auto _ : state) {
    state.PauseTiming();
    p.start();
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    int frames = 0;
    while (!p.over() && frames < 140 * 60) {
      p.step();
      ++frames;
    }
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    gameSeconds += frames / 60.0;
  }
  state.counters["game_s_per_wall_s"] = gameSeconds / wall;
}
BENCHMARK(BM_MiniGameStageThreeGameSecondsPerWallSecond)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace snack

BENCHMARK_MAIN();
