// Frame cost of drawing a busy scene with the software renderer at a phone's 1080 x 1920:
// a full-screen background, 300 sprites 0.3 to 1.2 units wide, 20 texts and 200 live
// particles. The argument is how many of the sprites are turned about z: none, one in five
// (a station mid-animation) or all. The first frames (rasterising the art) are left out:
// that happens once per scene.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/options.hpp"
#include "app/registry.hpp"
#include "app/script.hpp"
#include "app/setup.hpp"
#include "platform/engine/engine.hpp"
#include "platform/scene/scene.hpp"
#include "platform/sdl/screenshot.hpp"
#include "real_game.hpp"

namespace snack {
namespace {

struct BusyScene {
  AssetCatalogue assets{SNACK_SOURCE_DIR "/assets"};
  BehaviourRegistry registry;
  Engine engine{registry, assets, {}};
  std::vector<GameObject*> spinning;

  explicit BusyScene(int rotatedEvery) {
    Random rnd(7);
    auto& bg = engine.create("bg");
    auto r = bg.add<SpriteRenderer>();
    r->setSprite("bg_demo");
    r->setOrder(-100);
    bg.transform().setLocalScale({1.05f, 1.05f, 1});
    const char* art[] = {"demo_bun", "demo_cart"};
    for (int i = 0; i < 300; ++i) {
      auto& o = engine.create("item" + std::to_string(i));
      auto s = o.add<SpriteRenderer>();
      s->setSprite(art[i % 2]);
      s->setOrder(rnd.range(0, 20));
      const float width = rnd.range(0.3f, 1.2f);
      const float scale = width / assets.spriteSize(art[i % 2])->first;
      const bool turned = rotatedEvery > 0 && i % rotatedEvery == 0;
      o.transform().setLocalPosition(
          {rnd.range(-2.6f, 2.6f), rnd.range(-4.6f, 4.6f), rnd.range(-1.0f, 1.0f)});
      // Every seventh spins about y like a coin: squashed, still upright.
      o.transform().setLocalEuler({0, i % 7 == 0 ? 40.0f : 0.0f, turned ? rnd.range(-180.0f, 180.0f) : 0.0f});
      o.transform().setLocalScale({scale, scale, 1});
      if (turned) spinning.push_back(&o);
    }
    for (int i = 0; i < 20; ++i) {
      auto& o = engine.create("text" + std::to_string(i));
      auto t = o.add<TextMesh>();
      t->setText("Coins " + std::to_string(i * 37));
      t->size = 0.3f;
      t->order = 30;
      o.transform().setLocalPosition({rnd.range(-2.0f, 2.0f), rnd.range(-4.5f, 4.5f), 0});
    }
    for (int i = 0; i < 4; ++i) {
      auto& o = engine.create("p_btn_" + std::to_string(i));
      o.transform().setLocalPosition({rnd.range(-2.0f, 2.0f), rnd.range(-3.0f, 3.0f), 0});
      auto p = o.add<ParticleEffect>();
      p->settings.burst = 50;
      p->settings.lifetime = 100;  // they stay alive for the whole run
      p->play();
      p->advance(0.2, 0.2f);
    }
  }
};

void BM_DrawBusyScene(benchmark::State& state) {
  BusyScene scene(static_cast<int>(state.range(0)));
  OffscreenRenderer target(scene.assets, Settings{}, 1080, 1920);
  for (int i = 0; i < 40; ++i) target.draw(scene.engine);  // the art is rasterised once
  float angle = 0;
  for (auto _ : state) {
    // Some turned things keep turning, as a tilting jug does: their textures stay.
    angle += 1;
    for (std::size_t i = 0; i < scene.spinning.size(); i += 10)
      scene.spinning[i]->transform().setLocalEuler({0, 0, angle + static_cast<float>(i)});
    target.draw(scene.engine);
    benchmark::DoNotOptimize(target.pixel(540, 960));
  }
  const auto& s = target.renderer().stats();
  state.counters["sprites"] = s.sprites;
  state.counters["texts"] = s.texts;
  state.counters["particles"] = s.particles;
  state.counters["rasterised"] = s.rasterised;
  state.counters["turned"] = s.turned;  // turned sprites copied upright rather than drawn turned
  state.counters["overdraw"] = s.spritePixels / (1080.0 * 1920.0);  // screens' worth of sprite pixels
}
BENCHMARK(BM_DrawBusyScene)->Arg(0)->Arg(5)->Arg(1)->Unit(benchmark::kMillisecond);

// Texts made anew every frame at a phone's size, outlined as the game's labels are: ten
// labels whose numbers change (a score, a countdown). The argument is the script: Latin,
// Devanagari, or a line of both.
void BM_DrawChangingTexts(benchmark::State& state) {
  const char* words[] = {"Reward in ", "इनाम ", "Snack Cart: इनाम "};
  const std::string word = words[state.range(0)];
  AssetCatalogue assets{SNACK_SOURCE_DIR "/assets"};
  BehaviourRegistry registry;
  Engine engine{registry, assets, {}};
  std::vector<TextMesh*> labels;
  for (int i = 0; i < 10; ++i) {
    auto& o = engine.create("label" + std::to_string(i));
    o.transform().setLocalPosition({0, -4.0f + 0.8f * static_cast<float>(i), 0});
    labels.push_back(o.add<TextMesh>().get());
    labels.back()->size = 0.3f;
  }
  OffscreenRenderer target(assets, Settings{}, 1080, 1920);
  int n = 0;
  for (auto _ : state) {
    for (TextMesh* t : labels) t->setText(word + std::to_string(++n));
    target.draw(engine);
    benchmark::DoNotOptimize(target.pixel(540, 960));
  }
  state.counters["rasterised"] = target.renderer().stats().rasterised;
}
BENCHMARK(BM_DrawChangingTexts)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The busiest scene of the game's own data (most objects once loaded), a second into its play.
void BM_DrawBusiestRealScene(benchmark::State& state) {
  AssetCatalogue assets{SNACK_SOURCE_DIR "/assets"};
  BehaviourRegistry registry;
  registerGameBehaviours(registry);
  SceneLoader loader(registry, assets);
  MemoryStoredInts prefs;
  SimulatedAdSdk ads(AdMode::Ready);
  Engine::Services services;
  services.prefs = &prefs;
  services.ads = &ads;
  Engine engine(registry, assets, services);
  engine.setCatalogue(SceneCatalogue::loadDir(SNACK_SOURCE_DIR "/assets/scenes", loader));
  std::string busiest;
  std::size_t most = 0;
  for (const auto& name : engine.catalogue().order()) {
    engine.loadSceneNow(name);
    if (engine.objectCount() > most) {
      most = engine.objectCount();
      busiest = name;
    }
  }
  engine.loadSceneNow(busiest);
  for (int i = 0; i < 60; ++i) engine.step(1.0f / 60.0f);
  OffscreenRenderer target(assets, Settings{}, 1080, 1920);
  for (int i = 0; i < 40; ++i) target.draw(engine);
  for (auto _ : state) {
    target.draw(engine);
    benchmark::DoNotOptimize(target.pixel(540, 960));
  }
  state.SetLabel(busiest);
  const auto& s = target.renderer().stats();
  state.counters["sprites"] = s.sprites;
  state.counters["texts"] = s.texts;
  state.counters["particles"] = s.particles;
  state.counters["overdraw"] = s.spritePixels / (1080.0 * 1920.0);
}
BENCHMARK(BM_DrawBusiestRealScene)->Unit(benchmark::kMillisecond);

// The first station played as a child plays it (its script), drawn at a moment of the play:
// 1.5 s, the water jug pouring at 60 degrees; 26 s, the blender working in the bowl.
struct PlayedScene1 {
  Options options;
  GameSetup setup;
  RunEngine run{options};
  MemoryStoredInts prefs;
  Engine* engine = nullptr;
  std::optional<ScriptRunner> runner;

  PlayedScene1() {
    options.headless = true;
    options.scene = "Scene1";
    options.script = SNACK_SOURCE_DIR "/assets/plays/Scene1.play";
    options.assets = SNACK_SOURCE_DIR "/assets";
    prepareGame(options, setup);
    Engine::Services services;
    services.prefs = &prefs;
    engine = &run.start(setup, services);
    startGame(options, setup, *engine);
    runner.emplace(*engine, std::move(*setup.script), options.frameTime(), [](const std::string&) {});
  }
  ~PlayedScene1() { run.stop(); }
  /// Plays on until game time t; false once the script has ended.
  bool playUntil(double t) {
    while (engine->time() < t)
      if (!runner->stepFrame()) return false;
    return true;
  }
};

void BM_DrawScene1Played(benchmark::State& state) {
  PlayedScene1 play;
  play.playUntil(static_cast<double>(state.range(0)) / 1000.0);
  OffscreenRenderer target(play.setup.assets, Settings{}, 1080, 1920);
  for (int i = 0; i < 40; ++i) target.draw(*play.engine);
  for (auto _ : state) {
    target.draw(*play.engine);
    benchmark::DoNotOptimize(target.pixel(540, 960));
  }
  const auto& s = target.renderer().stats();
  state.counters["sprites"] = s.sprites;
  state.counters["particles"] = s.particles;
  state.counters["overdraw"] = s.spritePixels / (1080.0 * 1920.0);
}
BENCHMARK(BM_DrawScene1Played)->Arg(1500)->Arg(26000)->Unit(benchmark::kMillisecond);

// The same moment (the jug pouring) on a landscape laptop screen and a tablet on its side:
// the stage in the middle, the frame of the backdrop around it.
void BM_DrawScene1Framed(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  PlayedScene1 play;
  play.playUntil(1.5);
  play.engine->camera().viewportW = w;
  play.engine->camera().viewportH = h;
  OffscreenRenderer target(play.setup.assets, Settings{}, w, h);
  for (int i = 0; i < 40; ++i) target.draw(*play.engine);
  for (auto _ : state) {
    target.draw(*play.engine);
    benchmark::DoNotOptimize(target.pixel(w / 2, h / 2));
  }
  state.counters["sprites"] = target.renderer().stats().sprites;
}
BENCHMARK(BM_DrawScene1Framed)->Args({1920, 1080})->Args({1024, 768})->Args({1080, 1920})->Unit(benchmark::kMillisecond);

// Every frame of the whole play drawn in turn, as the window would: tilting jugs, tweens and
// particles change from frame to frame, so this is what the caches buy in play. The time is
// the drawing only, per frame; the game's own frame is left out.
void BM_DrawScene1WholePlay(benchmark::State& state) {
  auto play = std::make_unique<PlayedScene1>();
  auto target = std::make_unique<OffscreenRenderer>(play->setup.assets, Settings{}, 1080, 1920);
  int rasterised = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!play->runner->stepFrame()) {
      target.reset();
      play = std::make_unique<PlayedScene1>();
      target = std::make_unique<OffscreenRenderer>(play->setup.assets, Settings{}, 1080, 1920);
      play->runner->stepFrame();
    }
    state.ResumeTiming();
    target->draw(*play->engine);
    rasterised += target->renderer().stats().rasterised;
    benchmark::DoNotOptimize(target->pixel(540, 960));
  }
  state.counters["rasterised"] = benchmark::Counter(rasterised, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DrawScene1WholePlay)->Iterations(2000)->Unit(benchmark::kMillisecond);

// The main menu's backdrop alone at the window's true size on a 1080 x 1920 phone (994 x
// 1766: fitted to 92% of the display) and at 1080 x 1920: the art is larger than the screen,
// so its part on screen is made and copied pixel for pixel; `resampled` counts the quads
// drawn scaled a frame (a screenful each, once the art sat a fraction of a pixel off its
// size). Every frame draws it whole: this is the backdrop's own cost.
void BM_DrawBackdropAwkwardSize(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  AssetCatalogue assets{SNACK_SOURCE_DIR "/assets"};
  BehaviourRegistry registry;
  Engine engine(registry, assets, {});
  engine.create("Background").add<SpriteRenderer>()->setSprite("bg_kitchen");
  OffscreenRenderer target(assets, Settings{}, w, h);
  target.renderer().setPartialRedraw(false);
  for (int i = 0; i < 10; ++i) target.draw(engine);
  int resampled = 0;
  for (auto _ : state) {
    target.draw(engine);
    resampled += target.renderer().stats().resampled;
    benchmark::DoNotOptimize(target.pixel(w / 2, h / 2));
  }
  state.counters["resampled"] = benchmark::Counter(resampled, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DrawBackdropAwkwardSize)->Args({994, 1766})->Args({1080, 1920})->Unit(benchmark::kMillisecond);

// The idle main menu at the window's true size (994 x 1766), frame after frame as the window
// draws it: the Play button pulses, the rest stands still. Argument 1: only the places that
// changed drawn again; 0: every item every frame.
void BM_DrawIdleMainMenu(benchmark::State& state) {
  constexpr int w = 994, h = 1766;
  bench::RealGame game;
  game.engine->camera().viewportW = w;
  game.engine->camera().viewportH = h;
  game.engine->loadSceneNow("MainMenu");
  game.frames(60);
  OffscreenRenderer target(game.assets, Settings{}, w, h);
  target.renderer().setPartialRedraw(state.range(0) != 0);
  for (int i = 0; i < 60; ++i) {
    game.frames(1);
    target.draw(*game.engine);
  }
  int rasterised = 0, turnedMade = 0;
  double redrawn = 0;
  for (auto _ : state) {
    game.frames(1);
    target.draw(*game.engine);
    const auto& s = target.renderer().stats();
    rasterised += s.rasterised;
    turnedMade += s.turnedMade;
    redrawn += s.redrawnPlaces > 0 ? s.redrawnPixels : static_cast<double>(w) * h;
    benchmark::DoNotOptimize(target.pixel(w / 2, h / 2));
  }
  state.counters["rasterised"] = benchmark::Counter(rasterised, benchmark::Counter::kAvgIterations);
  state.counters["turnedMade"] = benchmark::Counter(turnedMade, benchmark::Counter::kAvgIterations);
  state.counters["drawnShare"] =
      benchmark::Counter(redrawn / (static_cast<double>(w) * h), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DrawIdleMainMenu)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace snack

BENCHMARK_MAIN();
