// One frame of game logic: a 300-object scene with 50 waiting sequences and 500 running
// tweens, and a headless run of an idle scene.
#include <benchmark/benchmark.h>

#include <chrono>

#include "platform/engine/engine.hpp"

namespace snack {
namespace {

// Builds a scene in an engine with no services supplied, then times the engine's fixed 1/60 s
// steps over it. World's constructor makes the objects first, hangs sequences and tweens on them
// in turn, and runs one step itself. Both benchmarks build their World before the timed loop, so
// set-up stays out of the figures.
class Waiter : public BehaviourOf<Waiter> {
 public:
  int updates = 0;
  void update() override { ++updates; }
  Sequence idle() {
    // The endless loop keeps the sequence from ever finishing, so it stays pending for the whole
    // run.
    for (;;) co_await wait(1000);
  }
};

struct World {
  // Members are destroyed in reverse order, so the engine goes before the registry and catalogue
  // it was built with.
  BehaviourRegistry registry;
  AssetCatalogue assets;
  std::unique_ptr<Engine> engine;

  explicit World(int objects, int sequences, int tweens) {
    registry.add<Waiter>("Waiter");
    engine = std::make_unique<Engine>(registry, assets, Engine::Services{});
    Engine& e = *engine;
    std::vector<GameObject*> objs;
    for (int i = 0; i < objects; ++i) {
      GameObject& o = e.create("obj" + std::to_string(i));
      // Rows of 20: object 299 is in column 19, row 14, at (1.8, 3).
      o.setPosition({static_cast<float>(i % 20) * 0.2f - 2, static_cast<float>(i / 20) * 0.5f - 4, 0});
      auto sr = o.add<SpriteRenderer>();
      sr->setSize({0.5f, 0.5f, 0});
      sr->setOrder(i % 7);
      if (i % 3 == 0) o.add<BoxCollider>();
      objs.push_back(&o);
    }
    for (int i = 0; i < sequences; ++i) {
      // The index wraps round the objects, so objects must be above zero whenever sequences or
      // tweens are.
      auto w = e.attach<Waiter>(*objs[static_cast<std::size_t>(i) % objs.size()], "Waiter");
      w->idle();
    }
    for (int i = 0; i < tweens; ++i) {
      GameObject& o = *objs[static_cast<std::size_t>(i) % objs.size()];
      // With 500 tweens on 300 objects, the first 200 objects carry two each.
      e.tweens().moveY(o, o.position().y + 0.5f, 1.0f + static_cast<float>(i % 5) * 0.1f).loops(-1, LoopType::Yoyo);
    }
    e.step(1.0 / 60.0);  // starts
  }
};

void BM_FrameOfBusyScene(benchmark::State& state) {
  World w(300, 50, 500);
  for (auto _ : state) w.engine->step(1.0 / 60.0);
  state.SetLabel("300 objects, 50 waiting sequences, 500 tweens");
}
BENCHMARK(BM_FrameOfBusyScene)->Unit(benchmark::kMicrosecond);

void BM_HeadlessIdleGameSecondsPerWallSecond(benchmark::State& state) {
  World w(40, 2, 10);  // an idle scene: a background, a few items, a pulsing control
  double gameSeconds = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // Sixty steps make one game second, so the reported time is per game second, not per frame.
    for (int i = 0; i < 60; ++i) w.engine->step(1.0 / 60.0);
    gameSeconds += 1.0;
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  state.counters["game_s_per_wall_s"] = gameSeconds / wall;
}
BENCHMARK(BM_HeadlessIdleGameSecondsPerWallSecond)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace snack

BENCHMARK_MAIN();
