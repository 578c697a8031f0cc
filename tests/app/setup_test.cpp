// What a run's stored integers say, and when: the real binary on a data folder in each state it
// may find, several games counting on one folder at once, and the volumes a run starts with.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/script.hpp"
#include "app/setup.hpp"
#include "support/game_run.hpp"
#include "support/headless.hpp"

namespace snack {
namespace {

namespace fs = std::filesystem;

// The final screen opened on its own counts its visit in "ratecount" at 3 s; its last frame
// is that one, so the write it hands over is the exit's to wait for.
const std::vector<std::string> kOneVisit = {"--headless", "--scene", "LastScene", "--seconds", "3.017"};

// The warning lines of a run. What the writer thread reports is printed in the frame that
// hears of it: the visit's own (3.000) when the write is quick, else at exit (3.017); both
// print as "[3.017]" here.
std::vector<std::string> warningsOf(const test::GameRun& run) {
  std::vector<std::string> out;
  for (std::string line : run.lines()) {
    if (line.find("] warning: ") == std::string::npos) continue;
    if (line.rfind("[3.000] ", 0) == 0) line.replace(0, 7, "[3.017]");
    out.push_back(line);
  }
  return out;
}

std::string utf16(std::string_view ascii, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : ascii) out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
  return out;
}

TEST(StoredIntsOfARun, WhatTheDataFolderHoldsIsPrintedAtStartAndAFailedWriteBeforeExit) {
  struct Case {
    const char* what;
    // Puts the data folder (`data` in the scratch folder) in the state of the case.
    std::function<void(const test::ScratchDir&)> make;
    std::vector<std::string> printed;  // "{D}" stands for the data folder
    std::string after;                 // prefs.txt after the run ("-": none, or not a file)
  };
  const std::string good = "coin=4\nratecount=1\n";
  auto file = [](std::string text) { return [text](const test::ScratchDir& d) { d.write("data/prefs.txt", text); }; };
  const std::vector<Case> cases = {
      {"lone CR line ends", file("coin=4\rratecount=1\r"), {}, "coin=4\nratecount=2\n"},
      {"UTF-16 little-endian", file(utf16(good, false)), {}, "coin=4\nratecount=2\n"},
      {"UTF-16 big-endian", file(utf16("coin=4\r\nratecount=1\r\n", true)), {}, "coin=4\nratecount=2\n"},
      {"a first line over 64 KiB", file(std::string(70 * 1024, 'x') + "\n" + good),
       {"[0.000] warning: stored settings {D}/prefs.txt:1: longer than 4096 bytes: \"" + std::string(60, 'x') +
            "...\" (skipped)",
        "[3.017] warning: stored settings {D}/prefs.txt: kept the file as it was in {D}/prefs.txt.bad, since the lines it "
        "could not read are not written back"},
       "coin=4\nratecount=2\n"},
      {"a bad line", file("coin=4\ngarbage\nratecount=1\n"),
       {"[0.000] warning: stored settings {D}/prefs.txt:2: expected key=integer: \"garbage\" (skipped)",
        "[3.017] warning: stored settings {D}/prefs.txt: kept the file as it was in {D}/prefs.txt.bad, since the lines it "
        "could not read are not written back"},
       "coin=4\nratecount=2\n"},
      {"prefs.txt a folder", [](const test::ScratchDir& d) { fs::create_directories(d.path() / "data" / "prefs.txt"); },
       {"[0.000] warning: stored settings {D}/prefs.txt: is not a regular file; values are kept for this run only",
        "[3.017] warning: stored settings {D}/prefs.txt: cannot be written (it is not a regular file, and replacing it "
        "would lose what it holds)"},
       "-"},
      {"the data folder a file", [](const test::ScratchDir& d) { d.write("data", "not a folder"); },
       {"[0.000] warning: stored settings {D}/prefs.txt: its folder {D} is not a folder; values are kept for this run only",
        "[3.017] warning: stored settings {D}/prefs.txt: cannot be written ({D}: Not a directory)"},
       "-"},
      // A folder in the lock's place fails the write as a full disk would, even for root.
      {"a write that fails at the end",
       [](const test::ScratchDir& d) {
         d.write("data/prefs.txt", "ratecount=1\n");
         fs::create_directories(d.path() / "data" / "prefs.txt.lock");
       },
       {"[3.017] warning: stored settings {D}/prefs.txt: cannot be written ({D}/prefs.txt.lock: Is a directory)"},
       "ratecount=1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::ScratchDir dir("snack_prefs_run");
    c.make(dir);
    const test::GameRun run = test::runGame(kOneVisit, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string data = (dir.path() / "data").string();
    std::vector<std::string> expected;
    for (std::string line : c.printed) {
      for (auto at = line.find("{D}"); at != std::string::npos; at = line.find("{D}", at + data.size()))
        line.replace(at, 3, data);
      expected.push_back(line);
    }
    EXPECT_EQ(warningsOf(run), expected);
    const fs::path prefs = dir.path() / "data" / "prefs.txt";
    EXPECT_EQ(fs::is_regular_file(prefs) ? test::slurp(prefs) : "-", c.after);
  }
}

// Eight games started at once on one data folder each count their visit: none is lost, though
// each read the count before any of the others wrote it.
TEST(StoredIntsOfARun, GamesOnOneFolderEachCountTheirVisit) {
  constexpr int kGames = 8;
  test::ScratchDir shared("snack_prefs_shared");
  shared.write("data/prefs.txt", "ratecount=3\n");
  std::vector<test::GameRun> runs(kGames);
  {
    std::vector<std::unique_ptr<test::ScratchDir>> own;
    std::vector<std::thread> games;
    for (int g = 0; g < kGames; ++g) {
      own.push_back(std::make_unique<test::ScratchDir>("snack_prefs_game" + std::to_string(g)));
      std::vector<std::string> args = kOneVisit;
      args.insert(args.end(), {"--data-dir", (shared.path() / "data").string()});
      games.emplace_back([&runs, g, args, at = own.back()->path()] { runs[g] = test::runGame(args, at); });
    }
    for (std::thread& t : games) t.join();
  }
  for (const test::GameRun& run : runs) {
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(warningsOf(run).empty()) << run.out;
  }
  EXPECT_EQ(test::slurp(shared.path() / "data" / "prefs.txt"), "ratecount=" + std::to_string(3 + kGames) + "\n");
}

// A run set up as every run is (the window's, the page's and the headless one share it), on a
// data folder whose prefs.txt a grown-up's earlier choices wrote; what its sounds play at.
TEST(VolumesOfARun, TheStoredVolumesHoldFromTheFirstSound) {
  struct Case {
    const char* prefs;
    std::optional<float> music;  // the menu music's first play (none: it never plays)
    float tap;                   // the music control's tap sound
  };
  const Case cases[] = {
      {"", 0.6f, 0.7f},
      {"musicVolume=0\nsoundVolume=30\n", 0.0f, 0.21f},
      {"musicVolume=50\nsoundVolume=0\n", 0.3f, 0.0f},
      {"musicVolume=250\nsoundVolume=-4\n", 0.6f, 0.0f},  // held to the range
      {"music=0\nmusicVolume=80\n", std::nullopt, 0.7f},  // the child's control off: no music
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefs);
    test::ScratchDir dir("snack_volumes_run");
    dir.write("data/prefs.txt", c.prefs);
    const auto script = dir.write("tap.play", "wait 0.5\ntap music\nwait 0.2\n");
    Options options;
    options.headless = true;
    options.scene = "MainMenu";
    options.script = script;
    options.assets = SNACK_SOURCE_DIR "/assets";
    options.dataDir = dir.path() / "data";
    GameSetup setup;
    prepareGame(options, setup);
    RunEngine run(options);
    FileStoredInts prefs(dir.path() / "data" / "prefs.txt", [](const std::string& w) { ADD_FAILURE() << w; });
    test::RecordingAudio audio;
    Engine::Services services;
    services.prefs = &prefs;
    services.audio = &audio;
    Engine& engine = run.start(setup, services);
    StopRun stop{run};
    startGame(options, setup, engine);
    ScriptRunner runner(engine, std::move(*setup.script), options.frameTime(), [](const std::string&) {});
    ASSERT_TRUE(runner.stepFrame());
    if (c.music) {
      ASSERT_FALSE(audio.calls.empty());
      EXPECT_EQ(audio.calls.front().clip, "bg_music");  // the first sound of the run
      EXPECT_FLOAT_EQ(audio.calls.front().volume, *c.music);
    } else {
      EXPECT_FALSE(audio.volumeOf("bg_music"));
    }
    while (runner.stepFrame()) {
    }
    EXPECT_FLOAT_EQ(audio.volumeOf("tap").value_or(-1), c.tap);
  }
}

}  // namespace
}  // namespace snack
