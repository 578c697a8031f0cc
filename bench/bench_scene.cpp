// What a scene costs from its file to its first frame (read, checked, instantiated, names
// resolved, behaviours started) against the length of one of its lists, 1k to 64k entries,
// with the complexity Google Benchmark fits to each kind (the "_BigO" line):
//   cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release && cmake --build build-rel --target bench_scene
//   build-rel/bench_scene
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "real_game.hpp"

namespace {

using namespace snack;
namespace fs = std::filesystem;

// One scene of `n` entries in one list. Names are "o0", "o1", ...
using SceneText = std::function<std::string(int n)>;

std::string list(int n, const std::function<std::string(int)>& entry) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    if (i) out += ',';
    out += entry(i);
  }
  return out;
}
std::string name(int i) { return "\"o" + std::to_string(i) + "\""; }

// Behaviours on one object; each watches the object itself and waits for a scale it never reaches.
std::string behaviours(int n) {
  return R"({"objects": [{"name": "o0", "behaviours": [)" + list(n, [](int i) {
           return R"({"type": "ScaleTrigger", "fields": {"watch": ["o0"], "group": "g", "reaches": )" +
                  std::to_string(i + 10) + "}}";
         }) + R"(]}], "groups": {"g": []}})";
}
std::string objects(int n) {
  return R"({"objects": [)" + list(n, [](int i) { return R"({"name": )" + name(i) + R"(, "sprite": {"sprite": "bowl"}})"; }) +
         "]}";
}
std::string children(int n) {
  return R"({"objects": [{"name": "root", "children": [)" + list(n, [](int i) { return R"({"name": )" + name(i) + "}"; }) +
         "]}]}";
}
// One field listing every object of the scene.
std::string namesInOneField(int n) {
  return R"({"objects": [)" + list(n, [](int i) { return R"({"name": )" + name(i) + "}"; }) +
         R"(, {"name": "hint", "behaviours": [{"type": "ScaleTrigger", "fields": {"group": "g", "reaches": 10, "watch": [)" +
         list(n, name) + R"(]}}]}], "groups": {"g": []}})";
}
// Every object names the next one.
std::string objectsNamingObjects(int n) {
  return R"({"objects": [)" + list(n, [n](int i) {
           return R"({"name": )" + name(i) +
                  R"(, "behaviours": [{"type": "ScaleTrigger", "fields": {"group": "g", "reaches": 10, "watch": [)" +
                  name((i + 1) % n) + "]}}]}";
         }) + R"(], "groups": {"g": []}})";
}
std::string animatorClips(int n) {
  return R"({"objects": [{"name": "o0", "sprite": {"sprite": "bowl"}, "animator": {"clips": [)" +
         list(n, [](int i) { return R"({"name": "c)" + std::to_string(i) + R"(", "frames": ["bowl"]})"; }) + "]}}]}";
}
std::string groupTweens(int n) {
  return R"({"objects": [{"name": "o0"}], "groups": {"g": [)" + list(n, [](int i) {
           return R"({"target": "o0", "property": "x", "to": )" + std::to_string(i % 1000) + "}";
         }) + "]}}";
}
std::string keptAliveChildren(int n) {
  return R"({"objects": [{"name": "root", "children": [)" +
         list(n, [](int i) { return R"({"name": )" + name(i) + R"(, "keepAlive": true})"; }) + "]}]}";
}

void BM_SceneLoad(benchmark::State& state, SceneText text) {
  const int n = static_cast<int>(state.range(0));
  const fs::path dir = fs::temp_directory_path() / ("bench-scene-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "Long.json";
  std::ofstream(file, std::ios::binary) << text(n);
  {
    bench::RealGame game;
    const SceneLoader loader(game.registry, game.assets);
    SceneData empty;
    empty.name = "Empty";
    for (auto _ : state) {
      game.engine->loadSceneNow(loader.loadFile(file));
      game.frames(1);
      // The next load's clearing of this scene is not what is measured.
      state.PauseTiming();
      if (GameObject* kept = game.engine->tryFindAny("root"); kept && kept->keptAlive()) {
        game.engine->destroy(*kept);
        game.frames(1);
      }
      game.engine->loadSceneNow(empty);
      game.frames(1);
      state.ResumeTiming();
    }
  }
  fs::remove_all(dir);
  state.SetComplexityN(n);
}

#define SCENE_LOAD(kind)                                                                 \
  BENCHMARK_CAPTURE(BM_SceneLoad, kind, SceneText(kind))                                 \
      ->RangeMultiplier(2)                                                               \
      ->Range(1 << 10, 1 << 16)                                                          \
      ->Complexity()                                                                     \
      ->Unit(benchmark::kMillisecond)

SCENE_LOAD(behaviours);
SCENE_LOAD(objects);
SCENE_LOAD(children);
SCENE_LOAD(namesInOneField);
SCENE_LOAD(objectsNamingObjects);
SCENE_LOAD(animatorClips);
SCENE_LOAD(groupTweens);
SCENE_LOAD(keptAliveChildren);

}  // namespace

BENCHMARK_MAIN();
