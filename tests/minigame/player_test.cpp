// A child can win: a simulated player that follows the lowest falling toy at 3 world units per
// second and keeps away from ghosts passes each stage for most seeds, and the stage scripts in
// assets/plays play their stage through the script runner and the headless binary.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/script.hpp"
#include "minigame/harness.hpp"
#include "support/game_run.hpp"

namespace snack {
namespace {

namespace fs = std::filesystem;
using test::MiniGameHarness;
using test::SimPlayer;

// How long a stage's play lasts at most, with the instruction panel before it.
double stageLimit(int stage) { return stage == 1 ? 45 : stage == 2 ? 75 : 135; }

struct Outcome {
  bool passed;
  std::vector<std::string> script;  // the play written down as an input script
};

// The player of one seed, from the scene's first frame to the end of the play.
Outcome playStage(int stage, std::uint64_t seed, int framesPerDecision = 1) {
  MiniGameHarness g;
  g.load(stage, seed);
  SimPlayer player(g.e, 3.0f, framesPerDecision);
  player.idle(30);
  player.begin();
  const bool passed = player.play(stageLimit(stage));
  return {passed, player.script()};
}

int seedsToTry() {
  // A longer survey on request: SNACK_PASS_RATE_SEEDS=200.
  if (const char* s = std::getenv("SNACK_PASS_RATE_SEEDS")) return std::max(1, std::atoi(s));
  return 12;
}

TEST(MiniGamePlayer, PassesEachStageForMostSeeds) {
  const int seeds = seedsToTry();
  for (int stage = 1; stage <= 3; ++stage) {
    SCOPED_TRACE(stage);
    int passed = 0;
    for (int seed = 1; seed <= seeds; ++seed)
      passed += playStage(stage, static_cast<std::uint64_t>(seed)).passed;
    std::cout << "stage " << stage << ": passed " << passed << " of " << seeds << " seeds\n";
    EXPECT_GT(passed * 2, seeds);
  }
}

// --- the stage scripts -------------------------------------------------------------------

fs::path playFile(int stage) {
  return fs::path(SNACK_SOURCE_DIR) / "assets" / "plays" / ("minigame" + std::to_string(stage) + ".play");
}

// The seed a script was written for, from its command line in the header.
std::uint64_t seedOf(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  std::smatch m;
  const std::string s = text.str();
  if (!std::regex_search(s, m, std::regex("--seed ([0-9]+)"))) return 0;
  return std::stoull(m[1]);
}

// SNACK_WRITE_PLAYS=1 writes the scripts anew from the simulated player (the first seed that
// passes); the player moves the finger every 0.1 s, which keeps the scripts short.
void writePlay(int stage) {
  for (std::uint64_t seed = 1; seed < 100; ++seed) {
    const Outcome o = playStage(stage, seed, 6);
    if (!o.passed) continue;
    fs::create_directories(playFile(stage).parent_path());
    std::ofstream out(playFile(stage));
    const std::string n = std::to_string(stage);
    out << "# Stage " << n << " of the catch game, played by the simulated player of tests/minigame:\n"
        << "# the basket follows the lowest falling toy at 3 units per second and keeps away from\n"
        << "# ghosts. Run it with\n"
        << "#   snackcart --headless --scene MiniGame --set Sceconds=" << n << " --seed " << seed
        << " --script assets/plays/minigame" << n << ".play\n"
        << "# Written by SNACK_WRITE_PLAYS=1 snack_tests --gtest_filter='MiniGamePlays.*'; the last line\n"
        << "# prints the scene with the pass panel up.\n";
    for (const auto& line : o.script) out << line << '\n';
    out << "dump\n";
    return;
  }
  FAIL() << "no seed passes stage " << stage;
}

TEST(MiniGamePlays, EachStageScriptPassesItsStage) {
  for (int stage = 1; stage <= 3; ++stage) {
    SCOPED_TRACE(stage);
    if (std::getenv("SNACK_WRITE_PLAYS")) writePlay(stage);
    const fs::path file = playFile(stage);
    ASSERT_TRUE(fs::exists(file)) << file;
    const std::uint64_t seed = seedOf(file);
    ASSERT_NE(seed, 0u) << "no --seed in the header of " << file;
    MiniGameHarness g;
    g.load(stage, seed);
    std::vector<std::string> dumps;
    ScriptRunner runner(g.e, loadScript(file), test::kBinaryFrame,
                        [&](const std::string& l) { dumps.push_back(l); });
    while (runner.stepFrame()) {
    }
    EXPECT_TRUE(g.shown("Replay2"));
    EXPECT_FALSE(g.shown("Adspanel1"));
    EXPECT_GE(std::stoi(g.text("text")), minigame::target(stage));
    EXPECT_EQ(dumps.size(), 1u);
  }
}

TEST(MiniGamePlays, TheHeadlessBinaryPlaysStageOne) {
  const test::ScratchDir dir("snack_minigame");
  const fs::path file = playFile(1);
  const std::string seed = std::to_string(seedOf(file));
  const test::GameRun run = test::runGame(
      {"--headless", "--scene", "MiniGame", "--set", "Sceconds=1", "--seed", seed, "--script", file.string()},
      dir.path());
  EXPECT_EQ(run.status, 0) << run.err;
  nlohmann::json dump;
  std::vector<std::string> catches;
  for (const std::string& line : run.lines()) {
    if (line.rfind("DUMP ", 0) == 0) dump = nlohmann::json::parse(line.substr(5));
    if (line.find("] collision") != std::string::npos) catches.push_back(line);
  }
  ASSERT_TRUE(dump.is_object());
  std::map<std::string, nlohmann::json> byName;
  for (const auto& o : dump["objects"]) byName.emplace(o["name"].get<std::string>(), o);
  EXPECT_TRUE(byName["Replay2"]["active"].get<bool>());
  EXPECT_FALSE(byName["Adspanel1"]["active"].get<bool>());
  EXPECT_GE(std::stoi(byName["text"]["text"].get<std::string>()), 15);
  EXPECT_GE(catches.size(), 15u);
}

}  // namespace
}  // namespace snack
