// The whole game on its shipped scenes, for benchmarks: every behaviour registered, the real
// assets and scene files, a log that keeps nothing.
#pragma once
#include <memory>

#include "app/registry.hpp"
#include "platform/engine/engine.hpp"
#include "platform/scene/scene.hpp"

namespace snack::bench {

struct NullLog : LogSink {
  void write(double, Kind, const std::string&) override {}
};

struct RealGame {
  BehaviourRegistry registry;
  AssetCatalogue assets{SNACK_SOURCE_DIR "/assets"};
  NullLog log;
  MemoryStoredInts prefs;
  SimulatedAdSdk ads{AdMode::Ready};
  std::unique_ptr<Engine> engine;

  RealGame() {
    registerGameBehaviours(registry);
    Engine::Services s;
    s.log = &log;
    s.prefs = &prefs;
    s.ads = &ads;
    engine = std::make_unique<Engine>(registry, assets, s);
    SceneLoader loader(registry, assets);
    engine->setCatalogue(SceneCatalogue::loadDir(SNACK_SOURCE_DIR "/assets/scenes", loader));
    engine->catalogue().checkAll();  // parsed here, not in a timed scene load
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine->step(1.0 / 60.0);
  }
  /// The finger at `world`, down or up, for the next frame.
  void pointer(Vec3 world, bool down) {
    engine->input().pointer = engine->camera().worldToScreen(world);
    engine->input().pointerDown = down;
  }
};

}  // namespace snack::bench
