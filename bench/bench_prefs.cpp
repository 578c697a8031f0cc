// What a frame that changes a stored integer costs the game's thread (a coin caught): the
// write itself (lock, read, temp file, fsync, rename) is the writer thread's.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "platform/engine/engine.hpp"

namespace {

using namespace snack;
namespace fs = std::filesystem;

void BM_FrameThatSetsAStoredInteger(benchmark::State& state) {
  // Beside the build, on the disk the game's data folder is on, not in memory.
  const fs::path dir = fs::current_path() / ("bench-prefs-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  {
    BehaviourRegistry reg;
    AssetCatalogue assets;
    FileStoredInts prefs(dir / "prefs.txt", {});
    Engine::Services services;
    services.prefs = &prefs;
    Engine engine(reg, assets, services);
    int coin = 0;
    for (auto _ : state) {
      engine.prefs().set("coin", ++coin);
      engine.step(1.0 / 60);
    }
    prefs.flush();
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_FrameThatSetsAStoredInteger)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
