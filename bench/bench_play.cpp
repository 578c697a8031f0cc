// A whole play headless, as `snackcart --headless --script PLAY` runs it: the real set-up, the
// real scenes and the play's input, frame by frame at 1/60 s, with a log that keeps nothing.
//
//   bench_play [benchmark options] [PLAY]
//
// PLAY defaults to assets/plays/whole.play, else assets/plays/flow.play.
// BM_WholePlay says how fast the game runs: game seconds per wall second (the goal is at least
// 1,000). BM_BusiestFrameOfEachScene clocks every frame: for each scene the costliest frame
// while it runs, and the frame that loads it (where its objects are made), in microseconds. The
// play is the same at every run, so each frame is clocked once per iteration and its fastest
// time kept: a frame slowed by the machine's other work does not count as busy.
//
// Instruction counts, steadier than wall times on a busy machine, per scene visit (one dump at
// each load; the last one also holds the run's end):
//   valgrind --tool=callgrind '--dump-before=snack::Engine::load(*' build/snackcart --headless
//     --data-dir "$(mktemp -d)" --script assets/plays/whole.play
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/options.hpp"
#include "app/script.hpp"
#include "app/setup.hpp"
#include "minigame/minigame.hpp"
#include "shell/game_manager.hpp"
#include "stations/station6.hpp"

namespace snack {
namespace {

using Clock = std::chrono::steady_clock;

std::filesystem::path gPlay;

std::filesystem::path defaultPlay() {
  const std::filesystem::path whole = SNACK_SOURCE_DIR "/assets/plays/whole.play";
  return std::filesystem::exists(whole) ? whole : SNACK_SOURCE_DIR "/assets/plays/flow.play";
}

/// Notes each scene load and counts error lines; keeps no text.
struct PlayLog : LogSink {
  std::vector<std::string> visits;  // scenes in load order
  bool loaded = false;              // a scene was loaded since the flag was cleared
  int errors = 0;
  void write(double, Kind kind, const std::string& text) override {
    if (kind == Kind::Error) ++errors;
    if (kind == Kind::Event && text.rfind("load ", 0) == 0) {
      visits.push_back(text.substr(5));
      loaded = true;
    }
  }
};

struct NoBrowser : Browser {
  void open(const std::string&) override {}
};

/// One play of the script, from a fresh process's state, as the headless runner sets it up.
class Play {
 public:
  Play() {
    // What outlives an engine in the process, put back as a fresh process has it.
    GameManager::Instance() = GameManager{};
    minigame::resetClassState();
    Tap_colider::n = 0;
    options_.headless = true;
    options_.script = gPlay;
    prepareGame(options_, setup_);
    Engine::Services s;
    s.log = &log_;
    s.prefs = &prefs_;
    s.browser = &browser_;
    engine_ = &run_.start(setup_, s);
    engine_->camera().viewportW = options_.screenWidth;
    engine_->camera().viewportH = options_.screenHeight;
  }
  ~Play() {
    runner_.reset();
    run_.stop();
  }

  /// Loads the first scene; the frames come from step().
  void start() {
    startGame(options_, setup_, *engine_);
    runner_.emplace(*engine_, std::move(*setup_.script), options_.frameTime(), [](const std::string&) {});
  }
  /// One frame of the play; false once it has ended (the script is done or the game quit).
  bool step() { return !engine_->quitRequested() && runner_->stepFrame(); }

  Engine& engine() { return *engine_; }
  PlayLog& log() { return log_; }

 private:
  Options options_;
  GameSetup setup_;
  RunEngine run_{options_};
  PlayLog log_;
  MemoryStoredInts prefs_;
  NoBrowser browser_;
  Engine* engine_ = nullptr;
  std::optional<ScriptRunner> runner_;
};

std::string summary(const std::vector<std::string>& visits, double gameSeconds) {
  char text[160];
  std::snprintf(text, sizeof text, "%s: %zu scene visits, %.1f game s, ends in %s",
                gPlay.filename().c_str(), visits.size(), gameSeconds,
                visits.empty() ? "nothing" : visits.back().c_str());
  return text;
}

void BM_WholePlay(benchmark::State& state) {
  double gameSeconds = 0, wallSeconds = 0;
  long frames = 0;
  int errors = 0;
  std::string label;
  for (auto _ : state) {
    state.PauseTiming();
    Play play;  // reading the scene files and the script is not the play
    state.ResumeTiming();
    const auto t0 = Clock::now();
    play.start();
    long n = 0;
    while (play.step()) ++n;
    wallSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
    state.PauseTiming();
    gameSeconds += play.engine().time();
    frames += n;
    errors = play.log().errors;
    label = summary(play.log().visits, play.engine().time());
    state.ResumeTiming();
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["game_s_per_wall_s"] = gameSeconds / wallSeconds;
  state.counters["game_s"] = gameSeconds / runs;
  state.counters["frames"] = static_cast<double>(frames) / runs;
  state.counters["us_per_frame"] = wallSeconds * 1e6 / static_cast<double>(frames);
  state.counters["error_lines"] = errors;  // station 2's promised griddle lines among them
  state.SetLabel(label);
}
BENCHMARK(BM_WholePlay)->Unit(benchmark::kMillisecond);

void BM_BusiestFrameOfEachScene(benchmark::State& state) {
  // Per frame of the play: its fastest time over the iterations, the scene it ran in, and
  // whether it loaded that scene.
  std::vector<double> best;
  std::vector<std::string> sceneOf;
  std::vector<bool> loads;
  std::vector<double> timeOf;
  std::string label;
  for (auto _ : state) {
    state.PauseTiming();
    Play play;
    state.ResumeTiming();
    // The frame that loads the first scene is startGame's.
    auto t0 = Clock::now();
    play.start();
    double cost = std::chrono::duration<double>(Clock::now() - t0).count();
    std::size_t i = 0;
    auto record = [&](bool loaded, double gameTime) {
      if (i == best.size()) {
        best.push_back(cost);
        sceneOf.push_back(play.engine().sceneName());
        loads.push_back(loaded);
        timeOf.push_back(gameTime);
      } else {
        best[i] = std::min(best[i], cost);
      }
      ++i;
    };
    record(true, 0);
    for (;;) {
      play.log().loaded = false;
      const double gameTime = play.engine().time();
      t0 = Clock::now();
      if (!play.step()) break;
      cost = std::chrono::duration<double>(Clock::now() - t0).count();
      record(play.log().loaded, gameTime);
    }
    state.PauseTiming();
    label = summary(play.log().visits, play.engine().time());
    state.ResumeTiming();
  }
  // A frame that loads a scene counts as that scene's load; the frames after it as the scene's.
  std::map<std::string, double> busiest, load;
  double top = 0, topAt = 0;
  std::string topScene;
  for (std::size_t i = 0; i < best.size(); ++i) {
    auto& slot = loads[i] ? load[sceneOf[i]] : busiest[sceneOf[i]];
    slot = std::max(slot, best[i] * 1e6);
    if (!loads[i] && best[i] > top) top = best[i], topAt = timeOf[i], topScene = sceneOf[i];
  }
  for (const auto& [scene, us] : busiest) state.counters[scene + "_us"] = us;
  for (const auto& [scene, us] : load) state.counters[scene + "_load_us"] = us;
  char where[96];
  std::snprintf(where, sizeof where, "; busiest: %s at %.3f s", topScene.c_str(), topAt);
  state.SetLabel(label + where);
}
BENCHMARK(BM_BusiestFrameOfEachScene)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace snack

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc > 2) {
    std::fprintf(stderr, "usage: %s [benchmark options] [PLAY]\n", argv[0]);
    return 2;
  }
  snack::gPlay = argc == 2 ? std::filesystem::path(argv[1]) : snack::defaultPlay();
  if (!std::filesystem::exists(snack::gPlay)) {
    std::fprintf(stderr, "%s: no play %s\n", argv[0], snack::gPlay.c_str());
    return 2;
  }
  try {
    // A play that cannot start or stops half-way says why once, before any benchmark runs.
    snack::Play check;
    check.start();
    while (check.step()) {
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
