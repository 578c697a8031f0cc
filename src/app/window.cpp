#include "app/window.hpp"


#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <iostream>
#include <optional>
#include <unordered_set>

#include "app/script.hpp"
#include "app/setup.hpp"
#include "platform/core/process_clock.hpp"
#include "platform/services/logline.hpp"
#include "shell/rest.hpp"
#include "platform/sdl/adcard.hpp"
#include "platform/sdl/audio.hpp"
#include "platform/sdl/gl_probe.hpp"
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
  void update(Engine& engine) {
    // The router opens the scene named in the game state, the main menu when none is, or the
    // rest in its place once the play time is up; a next button's wait names the scene it
    // opens straight after (the final screen from station 6): its large art's first pictures
    // and its sounds are made meanwhile, no more, as its art would otherwise be held beside
    // this scene's.
    const bool loading = engine.sceneName() == kLoadingScene;
    const std::string next = loading ? RestScene::afterLoading(engine) : engine.expectedScene();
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
/// Rasterising time a page frame spends on the next scene's art and on sizes the frames asked
/// for: the page has no threads, so its frames do the worker's part, a slice each.
constexpr double kPageWorkSlice = 0.008;
#endif

/// The scene files besides the first, parsed and checked while the first scene shows (the
/// window opens sooner): a broken one is an error line naming its file and place as soon as
/// it is found, its load requests error lines too, and the game goes on in the scene it is
/// in. On a thread of its own in the window; in the page, which has none, a file a frame.
class LaterSceneChecks {
 public:
  void start(const SceneCatalogue& catalogue) {
    catalogue_ = &catalogue;
#ifndef __EMSCRIPTEN__
    found_ = std::async(std::launch::async, [&catalogue] { return catalogue.checkAll(); });
#endif
  }

  /// After each frame: what was found since.
  void report(Engine& engine) { take(engine, false); }

  /// At the end: the rest. A run that ended before the check did still says what it found.
  void finish(Engine& engine) {
    take(engine, true);
    catalogue_ = nullptr;
  }

 private:
  // What was found: so far (a file a frame in the page), or all of it (waiting for it).
  void take(Engine& engine, bool all) {
    if (!catalogue_) return;
#ifdef __EMSCRIPTEN__
    while (next_ < catalogue_->size()) {
      checkOne(engine, next_++);
      if (!all) break;
    }
#else
    if (found_.valid() && (all || found_.wait_for(std::chrono::seconds(0)) == std::future_status::ready))
      for (const std::string& problem : found_.get()) engine.error(problem);
#endif
  }
#ifdef __EMSCRIPTEN__
  void checkOne(Engine& engine, int index) {
    try {
      catalogue_->find(catalogue_->nameAt(index));
    } catch (const std::exception& e) {
      engine.error(e.what());
    }
  }
  int next_ = 0;
#else
  std::future<std::vector<std::string>> found_;
#endif
  const SceneCatalogue* catalogue_ = nullptr;
};

}  // namespace

// --- the game in a window or a page ------------------------------------------------------

struct WindowGame::Parts {
  explicit Parts(const Options& options) : o(options), run(o) {}
  Options o;
  GameSetup setup;
  std::unique_ptr<Window> window;
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<SdlAudio> audio;
  StdoutLog log;
  std::unique_ptr<StoredInts> prefs;
  std::unique_ptr<SdlBrowser> browser;
  RunEngine run;  // after the services: it stops before they go
  Engine* engine = nullptr;
  std::unique_ptr<NextScene> nextScene;
  std::optional<Screenshots> shots;
  LaterSceneChecks sceneChecks;  // after run: waited for before the engine goes
  std::optional<ScriptRunner> runner;
  std::optional<double> stopAt;
  AdCardClock cardClock;
  RunStats stats;
  long peakKiB = 0;
  std::function<void(const ShownFrame&)> shown;
  bool sceneStarted = false;
  bool firstFrame = true;
  bool over = false;
  bool quit = false;
  int status = 0;
  std::string ended;
};

WindowConfig windowConfigFor(const Options& o, const std::filesystem::path& dataDir) {
  WindowConfig config;
  config.width = o.screenWidth;
  config.height = o.screenHeight;
#ifndef __EMSCRIPTEN__
  config.fullscreen = o.fullscreen;
#endif
  config.glProbeCache = dataDir / kGlProbeFile;
  return config;
}

WindowGame::WindowGame(const Options& options) : p_(std::make_unique<Parts>(options)) {}

WindowGame::~WindowGame() = default;

void WindowGame::onShown(std::function<void(const ShownFrame&)> listener) { p_->shown = std::move(listener); }

const std::string& WindowGame::ended() const { return p_->ended; }

Engine& WindowGame::engine() { return *p_->engine; }

bool WindowGame::end(int status, const std::string& why, const std::string& message) {
  Parts& g = *p_;
  g.over = true;
  g.status = status;
  g.ended = why;
  if (status != 0) fail(status, message.empty() ? why : message);
  return false;
}

std::optional<int> WindowGame::init() {
  Parts& g = *p_;
  const Options& o = g.o;
  // The set-up is runHeadless's; only the services differ: the system browser (or the page's
  // new tab), sound, and the user's data folder (or the page's storage).
  try {
    prepareGame(o, g.setup, SceneChecks::FirstScene);
  } catch (const SetupError& e) {
    end(e.status, e.what());
    return e.status;
  }
  try {
    std::filesystem::path dataDir = o.dataDir ? *o.dataDir : prefsFolder();
    if (dataDir.empty()) dataDir = defaultDataDir();
    g.window = std::make_unique<Window>(windowConfigFor(o, dataDir));
    g.renderer = std::make_unique<Renderer>(g.window->renderer(), g.setup.assets, g.setup.settings);
    auto warn = [&g](const std::string& m) { g.run.warn(m); };
#ifdef __EMSCRIPTEN__
    g.prefs = std::make_unique<BrowserStoredInts>(warn);
#else
    g.prefs = std::make_unique<FileStoredInts>(dataDir / "prefs.txt", warn);
#endif
    g.audio = std::make_unique<SdlAudio>(g.setup.assets);
    g.browser = std::make_unique<SdlBrowser>(warn);
  } catch (const std::exception& e) {
    g.renderer.reset();
    g.window.reset();
    end(1, e.what());
    return 1;
  }
  g.window->setAudio(g.audio.get());
  g.window->setStoredInts(g.prefs.get());
  Engine::Services services;
  services.log = &g.log;
  services.prefs = g.prefs.get();
  services.browser = g.browser.get();
  services.audio = g.audio.get();
  g.engine = &g.run.start(g.setup, services);
#ifdef __EMSCRIPTEN__
  g.engine->setPreferredLanguages(browserLanguages());
#else
  g.engine->setPreferredLanguages(systemLanguages([](const char* name) { return std::getenv(name); }));
#endif
  g.audio->setWarn([&g](const std::string& m) { g.run.warn(m); });  // a missing audio device is reported now, once

  // A new scene drops the art only the old one drew; new sizes of sprites the frame can
  // already draw are made by the worker meanwhile; the loading screen rasterises the next
  // scene's art while it shows.
  g.renderer->setFrameBudget(kWindowRasterBudget);
  g.renderer->setAsync(true);
#ifdef __EMSCRIPTEN__
  g.renderer->setWorkSlice(kPageWorkSlice);
#endif
  // The loading screen comes back between every two scenes: its art stays rather than being
  // rasterised again each time (its full-screen background is the slowest art to make).
  g.engine->addSceneLoadedListener([&g](Engine& e) {
    g.renderer->sceneChanged(e.sceneName() == kLoadingScene, &e);
    g.sceneStarted = true;
  });
  g.nextScene = std::make_unique<NextScene>(*g.renderer, *g.audio);

  try {
#ifndef __EMSCRIPTEN__
    // A page's files would go where nobody finds them: shots are the desktop's.
    if (!o.screenshots.empty())
      g.shots.emplace(g.setup.assets, g.setup.settings, o.screenshots, o.screenWidth, o.screenHeight);
#endif
    startGame(o, g.setup, *g.engine);
  } catch (const SetupError& e) {
    end(e.status, e.what());
    return e.status;
  } catch (const std::exception& e) {
    end(1, e.what());
    return 1;
  }
  if (const SceneData* first = g.engine->catalogue().find(g.engine->sceneName())) {
#ifdef __EMSCRIPTEN__
    // The page has no worker to make first pictures sharp later: the first scene's art whole,
    // while the page still shows its cover, and drawn once under the cover: its textures made
    // and WebGL's first drawing done, the first frame costs what the others do.
    g.window->pump(*g.engine, false);  // the canvas takes the page's size: the art is made for that
    g.nextScene->prepare(*g.engine, *first, false);
    g.renderer->waitForWorker();
    drawFrame(*g.renderer, *g.engine, &g.run.ads(), g.cardClock);
    g.window->present();
#else
    // Its large art as small first pictures (on the screen sooner), made
    // sharp by the worker a few frames later.
    g.nextScene->prepare(*g.engine, *first, true, true);
    g.renderer->waitForWorker();
#endif
  }
  g.sceneChecks.start(g.engine->catalogue());
  // With a script the game runs at the fixed frame time the script is written for.
  if (g.setup.script)
    g.runner.emplace(*g.engine, std::move(*g.setup.script), o.frameTime(),
                     [](const std::string& line) { std::cout << line << '\n' << std::flush; });
  g.sceneStarted = true;  // the first frame opens the first scene
  return std::nullopt;
}

bool WindowGame::frame() {
  Parts& g = *p_;
  if (g.over) return false;
  try {
    const auto start = std::chrono::steady_clock::now();
    Engine& engine = *g.engine;
    if (engine.quitRequested()) return end();
    const bool scripted = g.runner && !g.runner->finished();
    if (!g.window->pump(engine, !scripted)) return end();
    if (g.window->inBackground()) return true;
    const float dt = g.window->frameTime();
    if (scripted) {
      if (!g.runner->stepFrame()) return true;  // it ended without a frame: the next one goes on
    } else {
      // A script run ends after the script, or --seconds after it, as headless does.
      if (g.runner && !g.o.seconds) return end();
      if (g.runner && g.o.seconds && !g.stopAt) g.stopAt = engine.time() + *g.o.seconds;
      if (!g.runner && g.o.seconds && !g.stopAt) g.stopAt = *g.o.seconds;
      if (g.stopAt && engine.time() + 1e-9 >= *g.stopAt) return end();
      engine.step(dt);
    }
    g.sceneChecks.report(engine);
    g.nextScene->update(engine);
    g.audio->preloadSome(kWindowPreloadBudget);
    g.window->setPointerBlocked(drawFrame(*g.renderer, engine, &g.run.ads(), g.cardClock));
    g.window->present();
    if (g.o.stats && g.stats.frames() == 0)
      if (const auto since = secondsSinceProcessStart()) g.stats.firstShown(*since, wallClockSeconds());
    // The old scene's art went with this frame, the new scene's first: the heap's pages it
    // freed go back to the system, which glibc would otherwise keep.
    const bool opened = g.sceneStarted;
    g.sceneStarted = false;
    if (opened) releaseFreedMemory();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (g.o.stats) {
      g.stats.add(seconds, engine.time(), engine.sceneName());
      if (const long peak = peakResidentKiB(); peak > g.peakKiB) {
        g.peakKiB = peak;
        g.stats.peakRose(engine.time(), engine.sceneName(), g.renderer->memoryReport());
      }
    }
    if (g.shown) g.shown({seconds * 1000, g.firstFrame, engine.time(), opened ? engine.sceneName() : std::string()});
    g.firstFrame = false;
    if (g.shots) g.shots->maybeCapture(engine, &g.run.ads());
    return true;
  } catch (const ScriptError& e) {
    return end(2, e.what());
  } catch (const std::exception& e) {
    return end(1, e.what(), std::string("error: ") + e.what());
  }
}

void WindowGame::pace() { p_->window->pace(); }

int WindowGame::quit() {
  Parts& g = *p_;
  if (g.quit) return g.status;
  g.quit = true;
  if (g.engine) g.sceneChecks.finish(*g.engine);
  if (g.o.stats && g.engine) std::cout << g.stats.report() << '\n';
  std::cout << std::flush;
  g.run.stop();
  g.engine = nullptr;
  return g.status;
}

#ifdef __EMSCRIPTEN__
// --- the page ----------------------------------------------------------------------------
// The browser calls us once per animation frame; the game lives on the heap between frames
// and for as long as the page (main has returned by then).

namespace {

void tellPageEnded(const std::string& why) {
  EM_ASM({ if (Module.snackEnded) Module.snackEnded(UTF8ToString($0)); }, why.c_str());
}

void pageFrame(void* arg) {
  WindowGame& game = *static_cast<WindowGame*>(arg);
  if (game.frame()) return;
  emscripten_cancel_main_loop();
  game.quit();
  tellPageEnded(game.ended());
}

}  // namespace
#endif

int runWindow(const Options& o) {
  auto game = std::make_unique<WindowGame>(o);
  if (const auto status = game->init()) {
#ifdef __EMSCRIPTEN__
    tellPageEnded(game->ended());
#endif
    return *status;
  }
#ifdef __EMSCRIPTEN__
  // The page keeps the figures: when the first frame came, each frame's cost, the game time,
  // and the scene this frame opened (empty when it went on with one).
  game->onShown([](const ShownFrame& f) {
    EM_ASM({ if (Module.snackFrame) Module.snackFrame($0, $1, $2, UTF8ToString($3)); }, f.ms, f.first ? 1 : 0,
           f.gameTime, f.opened.c_str());
  });
  // 0 frames a second: the browser's animation frame paces the game. main returns at once.
  emscripten_set_main_loop_arg(pageFrame, game.release(), 0, 0);
  return 0;
#else
  while (game->frame()) game->pace();
  return game->quit();
#endif
}

}  // namespace snack
