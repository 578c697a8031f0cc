// What the window's start costs before its first frame, headless parts of it: the sprites'
// sizes read from their files' heads, and the set-up with every scene file checked (a headless
// run) or only the first (the window, which checks the rest beside its first scene):
//   cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release && cmake --build build-rel --target bench_start
//   build-rel/bench_start
// The whole start, exec to the first frame shown, is scripts/start-time's.
#include <benchmark/benchmark.h>

#include "app/setup.hpp"
#include "platform/services/assets.hpp"

namespace {

using namespace snack;

void BM_SpriteSizes(benchmark::State& state) {
  for (auto _ : state) {
    AssetCatalogue assets(SNACK_SOURCE_DIR "/assets");
    benchmark::DoNotOptimize(assets.spriteSize("bg"));
  }
}
BENCHMARK(BM_SpriteSizes)->Unit(benchmark::kMillisecond);

void BM_PrepareGame(benchmark::State& state) {
  Options o;
  o.assets = SNACK_SOURCE_DIR "/assets";
  const auto checks = state.range(0) ? SceneChecks::All : SceneChecks::FirstScene;
  state.SetLabel(state.range(0) ? "every scene checked" : "the first scene checked");
  for (auto _ : state) {
    GameSetup setup;
    prepareGame(o, setup, checks);
    benchmark::DoNotOptimize(setup.catalogue.size());
  }
}
BENCHMARK(BM_PrepareGame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
