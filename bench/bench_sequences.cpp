// Timed sequences at scale: destroying N objects that each hold a waiting sequence, and
// one frame's resume pass with N sequences waiting and none due.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.hpp"

namespace snack {
namespace {

constexpr double kFrame = 1.0 / 60.0;

class Sleeper : public BehaviourOf<Sleeper> {
 public:
  Sequence nap() {
    for (;;) co_await wait(1000);
  }
};

struct Crowd {
  BehaviourRegistry registry;
  AssetCatalogue assets;
  std::unique_ptr<Engine> engine;
  std::vector<GameObject*> objects;

  explicit Crowd(int n) {
    registry.add<Sleeper>("Sleeper");
    engine = std::make_unique<Engine>(registry, assets, Engine::Services{});
    for (int i = 0; i < n; ++i) {
      GameObject& o = engine->create("sleeper " + std::to_string(i));
      engine->attach<Sleeper>(o, "Sleeper")->nap();
      objects.push_back(&o);
    }
    engine->step(kFrame);  // every one is waiting now
  }
};

// The frame in which all N are destroyed: their sequences end with them.
void BM_DestroyObjectsWithWaitingSequences(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto crowd = std::make_unique<Crowd>(n);
    state.ResumeTiming();
    for (GameObject* o : crowd->objects) crowd->engine->destroy(*o);
    crowd->engine->step(kFrame);
    state.PauseTiming();
    if (crowd->engine->sequences().pending() != 0) state.SkipWithError("sequences outlived their objects");
    crowd.reset();
    state.ResumeTiming();
  }
  state.counters["objects"] = n;
}
BENCHMARK(BM_DestroyObjectsWithWaitingSequences)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A frame's resume pass when N sequences wait for later: the cost of waiting itself.
void BM_ResumePassWhileAllWait(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Crowd crowd(n);
  SequenceScheduler& seq = crowd.engine->sequences();
  for (auto _ : state) seq.resumeDue();
  state.counters["waiting"] = n;
}
BENCHMARK(BM_ResumePassWhileAllWait)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace snack

BENCHMARK_MAIN();
