#include "app/window.hpp"


#include <algorithm>
#include <chrono>
#include <future>
#include <iostream>
#include <optional>
#include <unordered_set>

#include "app/script.hpp"
#include "app/setup.hpp"
#include "platform/core/process_clock.hpp"
#include "platform/services/logline.hpp"
#include "shell/game_manager.hpp"
#include "platform/sdl/adcard.hpp"
#include "platform/sdl/audio.hpp"
#include "platform/sdl/renderer.hpp"
#include "platform/sdl/screenshot.hpp"
#include "platform/sdl/system.hpp"
#include "platform/sdl/window.hpp"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "platform/sdl/web_page.hpp"
#endif

namespace snack {

// --- screenshots -------------------------------------------------------------------------

Screenshots::Screenshots(const AssetCatalogue& assets, const Settings& settings,
                         std::vector<Screenshot> shots, int width, int height)
    : shots_(std::move(shots)) {
  std::stable_sort(shots_.begin(), shots_.end(),
                   [](const Screenshot& a, const Screenshot& b) { return a.time < b.time; });
  if (!shots_.empty()) target_ = std::make_unique<OffscreenRenderer>(assets, settings, width, height);
}

Screenshots::~Screenshots() = default;

void Screenshots::maybeCapture(Engine& engine, const SimulatedAdSdk* ads) {
  // Half a microsecond of slack: 1/60 s steps never add up to a round time exactly.
  if (done() || engine.time() + 5e-7 < shots_[next_].time) return;
  target_->draw(engine, ads);
  while (!done() && engine.time() + 5e-7 >= shots_[next_].time) target_->savePng(shots_[next_++].file);
}

// --- the window's game loop --------------------------------------------------------------

namespace {

class StdoutLog : public LogSink {
 public:
  void write(double time, Kind kind, const std::string& text) override {
    std::cout << formatLogLine(time, kind, text) << '\n' << std::flush;
  }
};

/// Every clip the scene's objects name, hidden ones too: what its sounds will need.
std::vector<std::string> clipsOf(const SceneData& scene) {
  std::vector<std::string> clips;
  auto walk = [&](auto&& self, const ObjectSpec& o) -> void {
    for (const auto& c : o.components) {
      if (const auto* s = dynamic_cast<const SoundSource*>(c.get()); s && !s->clip().empty()) clips.push_back(s->clip());
      if (const auto* b = dynamic_cast<const ToolkitButton*>(c.get()); b && !b->tapSound.empty()) clips.push_back(b->tapSound);
    }
    for (const ObjectSpec& child : o.children) self(self, child);
  };
  for (const ObjectSpec& o : scene.objects) walk(walk, o);
  return clips;
}

/// The loading screen: the next scene's art and sounds are made ready while it shows.
constexpr const char* kLoadingScene = "Loading1";

/// Loading time a window frame may spend on the next scene's sounds.
constexpr double kWindowPreloadBudget = 0.003;

/// Rasterising time a window frame may spend on art shown for the first time before the
/// worker makes the rest (new sizes of art it has are the worker's already): a scene opened
/// by the back key, with nothing prepared, then costs its first frame little more than its
/// drawing, which at a phone's size takes most of a 60 Hz frame by itself.
constexpr double kWindowRasterBudget = 0.001;

/// Makes a start on the scene that comes next (the worker, or the page's slices), so it opens on art
/// made ready. Shared by the window and the page.
class NextScene {
 public:
  NextScene(Renderer& renderer, SdlAudio& audio) : renderer_(renderer), audio_(audio) {}

  /// A scene's art (or only its large art's first pictures, with `smallArtToo` its small art
  /// whole beside them) and sounds, made ready before it shows.
  void prepare(const Engine& engine, const SceneData& scene, bool firstPictures, bool smallArtToo = false) {
    renderer_.prepare(scene, engine, firstPictures, smallArtToo);
    audio_.preload(clipsOf(scene));
  }

  /// After each frame's step.
  void update(const Engine& engine) {
    // The router opens the scene named in the game state, the main menu when none is; a next
    // button's wait names the scene it opens straight after (the final screen from station 6):
    // its large art's first pictures and its sounds are made meanwhile, no more, as its art
    // would otherwise be held beside this scene's.
    const bool loading = engine.sceneName() == kLoadingScene;
    const std::string next =
        loading ? GameManager::Instance().Scene_name.value_or("MainMenu") : engine.expectedScene();
    if (next.empty() || (!loading && next == kLoadingScene)) {  // the loading screen's art stays
      preparedFor_.clear();
      return;
    }
    if (next == preparedFor_) return;
    preparedFor_ = next;
    const SceneData* scene = nullptr;
    try {
      scene = engine.catalogue().find(next);
    } catch (const std::exception&) {
      return;  // a broken scene file: said when it was checked, and again by its load request
    }
    if (scene) prepare(engine, *scene, !loading);
  }

 private:
  Renderer& renderer_;
  SdlAudio& audio_;
  std::string preparedFor_;
};

int fail(int status, const std::string& message) {
  std::cout << std::flush;
  std::cerr << "snackcart: " << message << '\n' << std::flush;
  return status;
}

#ifdef __EMSCRIPTEN__
// --- the game in a browser page ----------------------------------------------------------
// The browser calls us once per animation frame; the game lives on the heap between frames
// and for as long as the page (main has returned by then). No timed stop and no screenshots
// here; an input script (the page's arguments, a file the page put there) plays at the fixed
// frame time and ends the game when it is done.

/// Rasterising time a page frame spends on the next scene's art and on sizes the frames asked
/// for: the page has no threads, so its frames do the worker's part, a slice each.
constexpr double kPageWorkSlice = 0.008;

struct PageGame {
  explicit PageGame(const Options& options) : o(options), run(o) {}
  Options o;
  GameSetup setup;
  std::unique_ptr<Window> window;
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<SdlAudio> audio;
  StdoutLog log;
  std::unique_ptr<BrowserStoredInts> prefs;
  std::unique_ptr<SdlBrowser> browser;
  RunEngine run;  // last, so it stops before the services above go
  Engine* engine = nullptr;
  AdCardClock cardClock;
  std::unique_ptr<NextScene> nextScene;
  std::optional<ScriptRunner> runner;
  RunStats stats;
  bool firstFrame = true;
  bool sceneStarted = false;
};

void endPage(PageGame& g, const char* why) {
  emscripten_cancel_main_loop();
  if (g.o.stats) std::cout << g.stats.report() << '\n' << std::flush;
  g.run.stop();
  EM_ASM({ if (Module.snackEnded) Module.snackEnded(UTF8ToString($0)); }, why);
}

void pageFrame(void* arg) {
  PageGame& g = *static_cast<PageGame*>(arg);
  try {
    const double start = emscripten_get_now();
    const bool scripted = g.runner.has_value();
    if (g.engine->quitRequested() || !g.window->pump(*g.engine, !scripted)) return endPage(g, "");
    // Hidden, the page's game stands still where it was (the browser may still call us).
    if (g.window->inBackground()) return;
    if (!scripted) {
      g.engine->step(g.window->frameTime());
    } else if (g.runner->finished() || !g.runner->stepFrame()) {
      return endPage(g, "");  // the script is done
    }
    g.nextScene->update(*g.engine);
    g.audio->preloadSome(kWindowPreloadBudget);
    g.window->setPointerBlocked(drawFrame(*g.renderer, *g.engine, &g.run.ads(), g.cardClock));
    g.window->present();
    const double ms = emscripten_get_now() - start;
    if (g.o.stats) g.stats.add(ms / 1000, g.engine->time(), g.engine->sceneName());
    // The page keeps the figures: when the first frame came, each frame's cost, the game time,
    // and the scene this frame opened (empty when it went on with one).
    EM_ASM({ if (Module.snackFrame) Module.snackFrame($0, $1, $2, UTF8ToString($3)); }, ms, g.firstFrame ? 1 : 0,
           g.engine->time(), g.sceneStarted ? g.engine->sceneName().c_str() : "");
    g.firstFrame = false;
    g.sceneStarted = false;
  } catch (const std::exception& e) {
    fail(1, std::string("error: ") + e.what());
    endPage(g, e.what());
  }
}

int failInPage(int status, const std::string& message) {
  fail(status, message);
  EM_ASM({ if (Module.snackEnded) Module.snackEnded(UTF8ToString($0)); }, message.c_str());
  return status;
}

int runInPage(const Options& o) {
  auto* g = new PageGame(o);  // lives as long as the page
  try {
    prepareGame(g->o, g->setup);
  } catch (const SetupError& e) {
    return failInPage(e.status, e.what());
  }
  try {
    WindowConfig config;
    config.width = o.screenWidth;
    config.height = o.screenHeight;
    g->window = std::make_unique<Window>(config);
    g->renderer = std::make_unique<Renderer>(g->window->renderer(), g->setup.assets, g->setup.settings);
  } catch (const std::exception& e) {
    return failInPage(1, e.what());
  }
  g->audio = std::make_unique<SdlAudio>(g->setup.assets);
  g->window->setAudio(g->audio.get());
  auto warn = [g](const std::string& m) { g->run.warn(m); };
  g->prefs = std::make_unique<BrowserStoredInts>(warn);
  g->browser = std::make_unique<SdlBrowser>(warn);
  Engine::Services services;
  services.log = &g->log;
  services.prefs = g->prefs.get();
  services.browser = g->browser.get();
  services.audio = g->audio.get();
  g->engine = &g->run.start(g->setup, services);
  g->audio->setWarn(warn);
  // As in the window, the frames rasterise in the frame only what they must; the rest,
  // the next scene's art above all, comes a slice a frame.
  g->renderer->setFrameBudget(kWindowRasterBudget);
  g->renderer->setAsync(true);
  g->renderer->setWorkSlice(kPageWorkSlice);
  g->nextScene = std::make_unique<NextScene>(*g->renderer, *g->audio);
  g->engine->addSceneLoadedListener([g](Engine& e) {
    g->renderer->sceneChanged(e.sceneName() == kLoadingScene, &e);
    g->sceneStarted = true;
  });
  try {
    startGame(g->o, g->setup, *g->engine);
  } catch (const SetupError& e) {
    return failInPage(e.status, e.what());
  } catch (const std::exception& e) {
    return failInPage(1, e.what());
  }
  // The first scene's art before the first frame, while the page still shows its cover, and
  // drawn once under the cover: its textures made and WebGL's first drawing done, the first
  // frame costs what the others do.
  if (const SceneData* first = g->engine->catalogue().find(g->engine->sceneName())) {
    g->window->pump(*g->engine, false);  // the canvas takes the page's size: the art is made for that
    g->nextScene->prepare(*g->engine, *first, false);
    g->renderer->waitForWorker();
    drawFrame(*g->renderer, *g->engine, &g->run.ads(), g->cardClock);
    g->window->present();
  }
  if (g->setup.script)
    g->runner.emplace(*g->engine, std::move(*g->setup.script), o.frameTime(),
                      [](const std::string& line) { std::cout << line << '\n' << std::flush; });
  g->sceneStarted = true;
  // 0 frames a second: the browser's animation frame paces the game. main returns at once.
  emscripten_set_main_loop_arg(pageFrame, g, 0, 0);
  return 0;
}
#endif

}  // namespace

int runWindow(const Options& o) {
#ifdef __EMSCRIPTEN__
  return runInPage(o);
#endif
  // The set-up is runHeadless's; only the services differ: the system browser, sound, and the
  // user's data folder.
  // Only the first scene's file is checked before the window opens; the rest are checked
  // beside it (below).
  GameSetup setup;
  try {
    prepareGame(o, setup, SceneChecks::FirstScene);
  } catch (const SetupError& e) {
    return fail(e.status, e.what());
  }
  const AssetCatalogue& assets = setup.assets;
  const Settings& settings = setup.settings;
  std::filesystem::path dataDir = o.dataDir ? *o.dataDir : prefsFolder();
  if (dataDir.empty()) dataDir = defaultDataDir();

  std::unique_ptr<Window> window;
  std::unique_ptr<Renderer> renderer;
  try {
    WindowConfig config;
    config.fullscreen = o.fullscreen;
    config.width = o.screenWidth;
    config.height = o.screenHeight;
    config.glProbeCache = dataDir / "gl-probe.txt";
    window = std::make_unique<Window>(config);
    renderer = std::make_unique<Renderer>(window->renderer(), assets, settings);
  } catch (const std::exception& e) {
    renderer.reset();
    window.reset();
    return fail(1, e.what());
  }
  SdlAudio audio(assets);
  window->setAudio(&audio);

  RunEngine run(o);
  auto warn = [&](const std::string& m) { run.warn(m); };
  StdoutLog log;
  FileStoredInts prefs(dataDir / "prefs.txt", warn);
  window->setStoredInts(&prefs);
  SdlBrowser browser(warn);
  Engine::Services services;
  services.log = &log;
  services.prefs = &prefs;
  services.browser = &browser;
  services.audio = &audio;
  Engine* engine = &run.start(setup, services);
  StopRun stopFirst{run};
  SimulatedAdSdk& ads = run.ads();
  audio.setWarn(warn);  // a missing audio device is reported now, once

  // A new scene drops the art only the old one drew; new sizes of sprites the frame can
  // already draw are made by the worker meanwhile; the loading screen rasterises the next
  // scene's art while it shows.
  renderer->setFrameBudget(kWindowRasterBudget);
  renderer->setAsync(true);
  // The loading screen comes back between every two scenes: its art stays rather than being
  // rasterised again each time (its full-screen background is among the costliest art to make).
  bool sceneStarted = false;
  engine->addSceneLoadedListener([&](Engine& e) {
    renderer->sceneChanged(e.sceneName() == kLoadingScene, &e);
    sceneStarted = true;
  });
  NextScene nextScene(*renderer, audio);

  std::optional<Screenshots> shots;
  try {
    if (!o.screenshots.empty()) shots.emplace(assets, settings, o.screenshots, o.screenWidth, o.screenHeight);
    startGame(o, setup, *engine);
  } catch (const SetupError& e) {
    return fail(e.status, e.what());
  } catch (const std::exception& e) {
    return fail(1, e.what());
  }
  // The first scene's art before its first frame, its large art as small first pictures (a
  // tenth of a second sooner on the screen), made sharp by the worker a few frames later.
  if (const SceneData* first = engine->catalogue().find(engine->sceneName())) {
    nextScene.prepare(*engine, *first, true, true);
    renderer->waitForWorker();
  }
  // The other scene files are parsed and checked while the first scene shows; a broken one
  // is an error line naming its file and place as soon as it is found, its load requests
  // error lines too, and the game goes on in the scene it is in.
  std::future<std::vector<std::string>> sceneProblems =
      std::async(std::launch::async, [&catalogue = engine->catalogue()] { return catalogue.checkAll(); });

  std::optional<ScriptRunner> runner;
  if (setup.script)
    runner.emplace(*engine, std::move(*setup.script), o.frameTime(), [](const std::string& line) {
      std::cout << line << '\n' << std::flush;
    });
  // With a script the game runs at the fixed frame time the script is written for.
  std::optional<double> stopAt;
  AdCardClock cardClock;
  RunStats stats;
  long peakKiB = 0;
  try {
    while (!engine->quitRequested()) {
      const auto frameStart = std::chrono::steady_clock::now();
      const bool scripted = runner && !runner->finished();
      if (!window->pump(*engine, !scripted)) break;
      const float dt = window->frameTime();
      if (scripted) {
        if (!runner->stepFrame()) continue;
      } else {
        // A script run ends after the script, or --seconds after it, as headless does.
        if (runner && !o.seconds) break;
        if (runner && o.seconds && !stopAt) stopAt = engine->time() + *o.seconds;
        if (!runner && o.seconds && !stopAt) stopAt = *o.seconds;
        if (stopAt && engine->time() + 1e-9 >= *stopAt) break;
        engine->step(dt);
      }
      if (sceneProblems.valid() && sceneProblems.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        for (const std::string& problem : sceneProblems.get()) engine->error(problem);
      nextScene.update(*engine);
      audio.preloadSome(kWindowPreloadBudget);
      window->setPointerBlocked(drawFrame(*renderer, *engine, &ads, cardClock));
      window->present();
      if (o.stats && stats.frames() == 0)
        stats.firstShown(secondsSinceProcessStart().value_or(0), wallClockSeconds());
      // The old scene's art went with this frame, the new scene's first: the heap's pages it
      // freed go back to the system, which glibc would otherwise keep.
      if (sceneStarted) {
        sceneStarted = false;
        releaseFreedMemory();
      }
      if (o.stats) {
        stats.add(std::chrono::duration<double>(std::chrono::steady_clock::now() - frameStart).count(),
                  engine->time(), engine->sceneName());
        if (const long peak = peakResidentKiB(); peak > peakKiB) {
          peakKiB = peak;
          stats.peakRose(engine->time(), engine->sceneName(), renderer->memoryReport());
        }
      }
      window->pace();
      if (shots) shots->maybeCapture(*engine, &ads);
    }
  } catch (const ScriptError& e) {
    return fail(2, e.what());
  } catch (const std::exception& e) {
    return fail(1, std::string("error: ") + e.what());
  }
  // A run that ended before the check did still says what it found.
  if (sceneProblems.valid())
    for (const std::string& problem : sceneProblems.get()) engine->error(problem);
  if (o.stats) std::cout << stats.report() << '\n';
  std::cout << std::flush;
  return 0;
}

}  // namespace snack
