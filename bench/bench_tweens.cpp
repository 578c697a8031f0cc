// Cost of one frame of tweens per running tween, and heap allocations per frame in steady
// state, beside the same number of float tweens stepped with a header-only tween library.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <tweeny/tweeny.h>

#include "platform/engine/engine.hpp"

// --- allocation counter (this program only) ------------------------------------------------

namespace {
std::atomic<std::uint64_t> gAllocations{0};
}

[[gnu::noinline]] void* operator new(std::size_t n) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t n) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Not inlined: the compiler would otherwise pair malloc and free across them and warn.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace snack;

constexpr float kFrame = 1.0f / 60.0f;

struct Scene {
  BehaviourRegistry reg;
  AssetCatalogue assets;
  std::unique_ptr<Engine> engine = std::make_unique<Engine>(reg, assets, Engine::Services{});

  explicit Scene(int n) {
    TweenManager& tw = engine->tweens();
    for (int i = 0; i < n; ++i) {
      GameObject& o = engine->create("toy " + std::to_string(i));
      // Endless back and forth, so every tween stays active however long the benchmark runs;
      // a callback that never runs still sits in the side table, as the game's do.
      tw.moveX(o, 10, 1).loops(-1, LoopType::Yoyo).onComplete([] {});
    }
    engine->step(kFrame);  // past the frame they were created in
  }
};

void BM_TweenUpdate(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Scene scene(n);
  TweenManager& tw = scene.engine->tweens();
  tw.update(kFrame);  // warm: every tween has begun
  const std::uint64_t before = gAllocations.load();
  for (auto _ : state) {
    tw.update(kFrame);
    benchmark::ClobberMemory();
  }
  const std::uint64_t allocs = gAllocations.load() - before;
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["tweens"] = n;
  state.counters["per_tween"] =
      benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TweenUpdate)->Arg(1000)->Arg(10000)->Arg(64000)->Unit(benchmark::kMicrosecond);

void BM_TweenyStep(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  // The same work with the library: a float from 0 to 10 over one second, OutQuad, turned
  // round at each end; the value goes into an array as ours goes into a transform.
  std::vector<tweeny::tween<float>> tweens;
  tweens.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    tweens.push_back(tweeny::from(0.0f).to(10.0f).during(1000).via(tweeny::easing::quadraticOut));
  std::vector<float> values(static_cast<std::size_t>(n));
  const float dp = kFrame;  // progress per frame of a one-second tween
  const std::uint64_t before = gAllocations.load();
  for (auto _ : state) {
    for (std::size_t i = 0; i < tweens.size(); ++i) {
      auto& t = tweens[i];
      values[i] = t.step(dp * static_cast<float>(t.direction()), true);
      if (t.progress() >= 1.0f)
        t.backward();
      else if (t.progress() <= 0.0f)
        t.forward();
    }
    benchmark::ClobberMemory();
  }
  const std::uint64_t allocs = gAllocations.load() - before;
  benchmark::DoNotOptimize(values.data());
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["tweens"] = n;
  state.counters["per_tween"] =
      benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TweenyStep)->Arg(1000)->Arg(10000)->Arg(64000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
