// The whole game played as a child would, from the loading screen that opens the main menu to
// the main menu again: assets/plays/whole.play run by the real binary in a fresh data folder.
// SNACK_WRITE_PLAYS=1 writes the play anew: the stations from their own plays, the catch games
// recorded in the whole play's own context (their random numbers depend on everything before).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/script.hpp"
#include "minigame/child.hpp"
#include "minigame/harness.hpp"
#include "support/game_run.hpp"
#include "support/headless.hpp"
#include "support/play_order.hpp"

namespace snack {
namespace {

namespace fs = std::filesystem;
using test::Headless;

fs::path playsDir() { return fs::path(SNACK_SOURCE_DIR) / "assets" / "plays"; }
fs::path wholePlay() { return playsDir() / "whole.play"; }

// The writer stops at the first thing that does not go as the play needs.
void need(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error("whole.play cannot be written: " + what);
}

std::string slurpOrFail(const fs::path& file) {
  std::ifstream in(file);
  need(static_cast<bool>(in), "cannot read " + file.string());
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// --- the writer ----------------------------------------------------------------------------

// The game as the headless binary runs it with --seed 1: the fixture's engine starts with the
// same random numbers, and every frame is the binary's 1/60 s (a float).
class WholePlayWriter {
 public:
  WholePlayWriter() : e(h.engine()) {
    h.loadScene("Loading1");
    need(e.catalogue().nameAt(0) == "Loading1", "the binary starts elsewhere");
  }

  /// Plays script text and writes it down (its comment lines and dumps left out).
  void play(const std::string& text, const std::string& what) {
    ScriptRunner runner(e, parseScript(text, what), test::kBinaryFrame, [](const std::string&) {});
    while (runner.stepFrame()) {
    }
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      const auto first = line.find_first_not_of(" \t");
      if (first == std::string::npos || line[first] == '#' || line.compare(first, 4, "dump") == 0) continue;
      out_.push_back(line);
    }
  }
  /// A station's own play (assets/plays/<scene>.play) from the station's first frame.
  void station(const std::string& scene) {
    need(e.sceneName() == scene, "not in " + scene);
    comment(scene + ": assets/plays/" + scene + ".play");
    play(slurpOrFail(playsDir() / (scene + ".play")), scene + ".play");
  }
  /// Taps `control` and waits, written down as one wait, until `scene` has loaded.
  void lead(const std::string& control, const std::string& scene, double limit = 10) {
    play("tap " + quoted(control), scene);
    waitUntil([&] { return e.sceneName() == scene; }, limit, "no " + scene + " after " + control);
  }
  void dump() { out_.push_back("dump"); }
  void comment(const std::string& text) { out_.push_back("# " + text); }

  /// A catch game played to its pass panel by the simulated player of tests/minigame.
  void passCatchGame(int stage) {
    need(e.sceneName() == kCatchGame, "not in the catch game");
    comment("catch game, stage " + std::to_string(stage) + ": the simulated player of tests/minigame");
    test::SimPlayer player(e, 3.0f, 6);
    player.idle(30);
    player.begin();
    need(player.play(test::stageLimit(stage)), "the player fails stage " + std::to_string(stage) + " here");
    for (const auto& line : player.script()) out_.push_back(line);
    play("release", "catch game");
    dump();  // the pass panel
  }
  /// A catch game the child does not play: the basket is left alone until the time is up.
  void failCatchGame(int stage) {
    need(e.sceneName() == kCatchGame, "not in the catch game");
    comment("catch game, stage " + std::to_string(stage) + ": the basket left alone until the time is up");
    play("wait 0.5\ntap Ok", "catch game");
    waitUntil([&] { return h.obj("Adspanel1").activeSelf() || h.obj("Replay2").activeSelf(); },
              test::stageLimit(stage), "no panel ends stage " + std::to_string(stage));
    need(h.obj("Adspanel1").activeSelf(), "stage " + std::to_string(stage) + " was passed");
    play("wait 1", "catch game");
    dump();  // the fail panel, its video offered
  }

  /// Runs frames until `pred` holds; written down as one wait.
  void waitUntil(const std::function<bool()>& pred, double limit, const std::string& what) {
    int frames = 0;
    const int most = static_cast<int>(std::lround(limit * 60));
    while (!pred()) {
      need(frames < most, what);
      e.step(test::kBinaryFrame);
      ++frames;
    }
    if (frames == 0) return;
    char buf[48];
    std::snprintf(buf, sizeof buf, "wait %.6g", frames / 60.0);
    out_.push_back(buf);
  }

  void write(const fs::path& file) const {
    std::ofstream out(file);
    out << "# The whole game played as a child would: the loading screen opens the main menu, Play,\n"
           "# each station finished by its own play, the three catch games (stage 2 failed, the\n"
           "# basket left alone, and passed by the rewarded video), the final screen twice (on the\n"
           "# first visit a few bites and the back key to station 6, played again; on the second\n"
           "# the rating prompt closed, both glasses drunk, twelve bites), home to the main menu.\n"
           "# The catch games were recorded in this play, for the game's random numbers as they\n"
           "# stand then: it is for seed 1, the binary's default, and a fresh data folder:\n"
           "#   snackcart --headless --seed 1 --data-dir \"$(mktemp -d)\" --script assets/plays/whole.play\n"
           "# Written by SNACK_WRITE_PLAYS=1 snack_tests --gtest_filter='WholePlay.*'. The dumps show\n"
           "# how each catch game ended, the final screen's prompt on each visit, and the main menu.\n";
    for (const auto& line : out_) out << line << '\n';
  }

  Headless h;
  Engine& e;

 private:
  static std::string quoted(const std::string& name) {
    return name.find(' ') == std::string::npos ? name : "\"" + name + "\"";
  }
  std::vector<std::string> out_;
};

void writeWholePlay() {
  WholePlayWriter w;
  Engine& e = w.e;
  w.comment("The loading screen, then the main menu.");
  w.play("wait 4", "start");
  need(e.sceneName() == "MainMenu", "no main menu");
  // Each station by its own play; the catch games passed, but for stage 2, failed and passed
  // by the rewarded video.
  w.lead("Play", kFirstScene);
  for (std::size_t i = 0; i + 1 < kPlayOrder.size(); ++i) {
    const PlayStep& step = kPlayOrder[i];
    if (step.stage == 0) {
      w.station(step.scene);
    } else if (step.stage == 2) {
      w.failCatchGame(step.stage);
      w.comment("the fail panel's video: watched to the end, it opens the pass panel");
      w.play("tap Watch", "catch game");
      w.waitUntil([&] { return w.h.obj("Replay2").activeSelf(); }, 5, "no pass panel after the video");
      w.play("wait 0.5", "catch game");
    } else {
      w.passCatchGame(step.stage);
    }
    w.lead("NEXT", kPlayOrder[i + 1].scene);
  }
  const std::string lastStation = test::stationScenes().back();

  // A first visit counts one run of the rating routine: no prompt on an odd one.
  w.comment("LastScene, first visit: no rating prompt on an odd run; three bites, then back");
  w.play("wait 3.5\npress -1.6 -2.4\nrelease\nwait 0.4\npress 0.5 -2.6\nrelease\nwait 0.4\n"
         "press 1.5 -1.9\nrelease\nwait 1",
         "LastScene");
  need(!w.h.obj("CallOut").activeSelf(), "a rating prompt on the first visit");
  w.dump();
  w.play("back 0.3", "LastScene");
  w.waitUntil([&] { return e.sceneName() == lastStation; }, 5, "the back key does not lead to " + lastStation);
  w.station(lastStation);
  w.lead("NEXT", kFinalScreen);

  w.comment("LastScene, second visit: assets/plays/LastScene.play, the prompt closed, home");
  w.play("wait 3.5", "LastScene");
  need(w.h.obj("CallOut").activeSelf(), "no rating prompt on the second visit");
  w.dump();
  std::string last = slurpOrFail(playsDir() / "LastScene.play");
  const auto waitLine = last.find("wait 3.5");
  need(waitLine != std::string::npos, "LastScene.play does not wait for the prompt");
  last = last.substr(last.find('\n', waitLine) + 1);  // the prompt is up already
  w.play(last, "LastScene.play");
  need(e.sceneName() == "MainMenu", "the play does not end in the main menu");
  w.dump();
  w.write(wholePlay());
}

// --- the real binary with assets/plays/whole.play ------------------------------------------

struct Visit {
  std::string scene;
  std::vector<std::string> texts;  // what was printed there, without times
  std::vector<nlohmann::json> dumps;
};

std::map<std::string, nlohmann::json> objectsOf(const nlohmann::json& dump) {
  std::map<std::string, nlohmann::json> byName;
  for (const auto& o : dump["objects"]) byName.emplace(o["name"].get<std::string>(), o);
  return byName;
}

int count(const std::vector<std::string>& texts, const std::string& text) {
  return static_cast<int>(std::count(texts.begin(), texts.end(), text));
}

int startingWith(const std::vector<std::string>& texts, const std::string& start) {
  return static_cast<int>(
      std::count_if(texts.begin(), texts.end(), [&](const std::string& t) { return t.rfind(start, 0) == 0; }));
}

TEST(WholePlay, TheWholePlayRunsTheGameFromTheMainMenuToTheMainMenuAgain) {
  if (std::getenv("SNACK_WRITE_PLAYS")) writeWholePlay();
  ASSERT_TRUE(fs::exists(wholePlay()));

  // The play was recorded with the game's random numbers from seed 1.
  const test::ScratchDir dir("snack_whole");
  const test::GameRun run = test::runGame({"--headless", "--seed", "1", "--script", wholePlay().string()}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;

  std::vector<Visit> visits;
  std::vector<std::string> got;  // loads, interstitials and the loading screen's requests
  for (const std::string& line : run.lines()) {
    if (line.rfind("DUMP ", 0) == 0) {
      ASSERT_FALSE(visits.empty());
      visits.back().dumps.push_back(nlohmann::json::parse(line.substr(5)));
      continue;
    }
    const auto close = line.find("] ");
    ASSERT_NE(close, std::string::npos) << line;
    const std::string text = line.substr(close + 2);
    if (text.rfind("# load ", 0) == 0) {
      visits.push_back({text.substr(7), {}, {}});
      got.push_back(text.substr(2));
      continue;
    }
    ASSERT_FALSE(visits.empty()) << line;
    Visit& here = visits.back();
    here.texts.push_back(text);
    if (text.rfind("error: ", 0) == 0 &&
        !(here.scene == "Scene2" && text == std::string("error: ") + test::kGriddleRoutineInStation2))
      ADD_FAILURE() << line;
    if (text == "# ad interstitial") got.push_back(text.substr(2));
    if (text == "initialize called..." && here.scene == "Loading1" && line.rfind("[0.000]", 0) != 0)
      got.push_back("request");
  }

  // Where each scene leads, and where the loading screen asks for an advert.
  // The final screen's back key to the last station and on to the final screen again.
  std::vector<std::string> expected = test::loadsOfAPlay(true);
  const std::string final = "load " + std::string(kFinalScreen);
  expected.insert(std::find(expected.begin(), expected.end(), final) + 1,
                  {"load " + test::stationScenes().back(), final});
  ASSERT_EQ(got, expected);

  // Each station was played, not clicked through: station 2's pin rolled.
  int griddle = 0;
  for (const Visit& v : visits)
    if (v.scene == "Scene2") griddle += count(v.texts, std::string("error: ") + test::kGriddleRoutineInStation2);
  EXPECT_GT(griddle, 0);

  // The catch games: stages 1 and 3 passed by their catches, stage 2 failed and passed by the video.
  std::vector<const Visit*> catchGames;
  for (const Visit& v : visits)
    if (v.scene == kCatchGame) catchGames.push_back(&v);
  int stages = 0;
  for (const PlayStep& step : kPlayOrder) stages += step.stage != 0;
  ASSERT_EQ(catchGames.size(), static_cast<std::size_t>(stages));
  for (int stage = 1; stage <= stages; ++stage) {
    SCOPED_TRACE(stage);
    const Visit& v = *catchGames[static_cast<std::size_t>(stage - 1)];
    ASSERT_EQ(v.dumps.size(), 1u);
    auto objects = objectsOf(v.dumps.front());
    const int coins = std::stoi(objects["text"]["text"].get<std::string>());
    const int target = stage == 1 ? 15 : stage == 2 ? 30 : 45;
    EXPECT_EQ(count(v.texts, "collisionghose"), 0);
    EXPECT_EQ(count(v.texts, "collisiontoy"), coins);
    if (stage == 2) {
      EXPECT_TRUE(objects["Adspanel1"]["active"].get<bool>());
      EXPECT_FALSE(objects["Replay2"]["active"].get<bool>());
      EXPECT_LT(coins, target);
      EXPECT_EQ(startingWith(v.texts, "# ad rewarded"), 2);  // asked for, then watched to the end
      EXPECT_EQ(count(v.texts, "# ad rewarded finished"), 1);
    } else {
      EXPECT_TRUE(objects["Replay2"]["active"].get<bool>());
      EXPECT_FALSE(objects["Adspanel1"]["active"].get<bool>());
      EXPECT_GE(coins, target);
      EXPECT_EQ(startingWith(v.texts, "# ad rewarded"), 0);
    }
  }

  // The final screen: no prompt on the first visit, the prompt on the second, closed.
  std::vector<const Visit*> finals;
  for (const Visit& v : visits)
    if (v.scene == "LastScene") finals.push_back(&v);
  ASSERT_EQ(finals.size(), 2u);
  ASSERT_EQ(finals[0]->dumps.size(), 1u);
  EXPECT_FALSE(objectsOf(finals[0]->dumps[0])["CallOut"]["active"].get<bool>());
  ASSERT_EQ(finals[1]->dumps.size(), 1u);
  EXPECT_TRUE(objectsOf(finals[1]->dumps[0])["CallOut"]["active"].get<bool>());
  EXPECT_NE(test::slurp(dir.path() / "data" / "prefs.txt").find("ratecount=2"), std::string::npos);

  // Home: the play ends in the main menu, the prompt closed on the way.
  ASSERT_EQ(visits.back().scene, "MainMenu");
  ASSERT_EQ(visits.back().dumps.size(), 1u);
  const nlohmann::json& end = visits.back().dumps.back();
  EXPECT_EQ(end["scene"], "MainMenu");
  EXPECT_TRUE(end["state"]["b_isRateCall"].get<bool>());
}

}  // namespace
}  // namespace snack
