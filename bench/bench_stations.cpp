// What a station's busiest moments cost per frame: station 2 while the pin rolls the dough (one
// more growth tween every frame, some 270 running by the end) and station 4 while the masher
// blends (every frame restarts the blend's tweens).
#include <benchmark/benchmark.h>

#include "real_game.hpp"

namespace snack {
namespace {

constexpr int kRollFrames = 270;   // 4.5 s: the first growth tween ends at 4.6 s
constexpr int kBlendFrames = 180;  // 3 s of the 4 s clip

void BM_FrameOfStation2WhileThePinRolls(benchmark::State& state) {
  bench::RealGame g;
  double tweens = 0;
  for (auto _ : state) {
    state.PauseTiming();
    g.engine->loadSceneNow("Scene2");
    g.frames(2);
    g.pointer({0.07f, -1.45f, 0}, true);
    g.frames(1);
    g.pointer({0.07f, -2.4f, 0}, true);
    state.ResumeTiming();
    g.frames(kRollFrames);
    state.PauseTiming();
    tweens = static_cast<double>(g.engine->tweens().count());
    g.pointer({0.07f, -2.4f, 0}, false);
    g.frames(1);
    state.ResumeTiming();
  }
  state.counters["per_frame"] = benchmark::Counter(
      kRollFrames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["tweens_at_end"] = tweens;
  state.SetLabel("per_frame in seconds, the pin held over the dough");
}
BENCHMARK(BM_FrameOfStation2WhileThePinRolls)->Unit(benchmark::kMillisecond);

void BM_FrameOfStation4WhileTheMasherBlends(benchmark::State& state) {
  bench::RealGame g;
  const Vec3 masher{0.3f, 0.1f, 0};
  for (auto _ : state) {
    state.PauseTiming();
    g.engine->loadSceneNow("Scene4");
    g.frames(2);
    g.engine->find("Blender").setPosition(masher);  // as if the four bowls were in
    g.pointer(masher, true);
    g.frames(1);
    state.ResumeTiming();
    for (int i = 0; i < kBlendFrames; ++i) {
      g.pointer(masher + Vec3{static_cast<float>(i % 40) * 0.05f, 0, 0}, true);
      g.frames(1);
    }
    state.PauseTiming();
    g.pointer(masher, false);
    g.frames(1);
    state.ResumeTiming();
  }
  state.counters["per_frame"] = benchmark::Counter(
      kBlendFrames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetLabel("per_frame in seconds, the masher worked side to side");
}
BENCHMARK(BM_FrameOfStation4WhileTheMasherBlends)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace snack

BENCHMARK_MAIN();
